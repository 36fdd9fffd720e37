#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IBundleTemplate = 50021;

// The child list of a template whose objects are built from parts. An index is in range when it is at least 0 and
// below getNumberOfChilds; out of range, setters do nothing and getters answer an empty name or the identity.
class IBundleTemplate : public IBase {
public:
    // Appends an entry and makes it the active child; answers its index.
    virtual int32_t addTemplate(const std::string& name) = 0;
    virtual void removeTemplate(int32_t index) = 0;
    virtual int32_t getNumberOfChilds() = 0;
    virtual void setChildMatrix(const Mat4& matrix, int32_t index) = 0;
    virtual std::string getChildName(int32_t index) = 0;
    virtual const Mat4& getChildMatrix(int32_t index) = 0;

protected:
    ~IBundleTemplate() override = default;
};

}  // namespace kesk::orn2::world
