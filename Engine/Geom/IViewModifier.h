#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IViewModifier = 0xF0E2BBFA;

// A geometry drawn differently by view (first person, third person...).
class IViewModifier : public IBase {
public:
    virtual void setViewModifier(uint32_t value) = 0;

protected:
    ~IViewModifier() override = default;
};

}  // namespace kesk::orn2::geom
