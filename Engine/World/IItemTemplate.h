#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IItemTemplate = 50330;

// The template side of a carried item: the slot its items take and the type value they copy.
class IItemTemplate : public IBase {
public:
    virtual void setItemIndex(int32_t index) = 0;
    virtual int32_t getItemIndex() = 0;
    virtual void setItemType(int32_t type) = 0;
    virtual int32_t getItemType() = 0;

protected:
    ~IItemTemplate() override = default;
};

}  // namespace kesk::orn2::world
