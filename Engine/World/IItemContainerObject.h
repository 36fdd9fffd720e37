#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObject;

constexpr uint32_t IID_IItemContainerTemplate = 50331;
constexpr uint32_t IID_IItemContainerObject = 50333;

// A carrier of items in numbered slots (the soldier), slot 0 never used. The container value is a number of the
// carrier's template that each carrier copies and keeps; nothing reads it.
class IItemContainerObject : public IBase {
public:
    virtual bool isAddItemOk(IObject* item, int32_t slot) = 0;
    // A slot outside the carrier's range takes the item's own slot.
    virtual void addItem(IObject* item, int32_t slot) = 0;
    virtual IObject* getItem(int32_t slot) = 0;
    virtual IObject* removeItem(int32_t slot) = 0;
    virtual IObject* removeItemByObject(IObject* item) = 0;
    virtual void setContainerValue(int32_t value) = 0;
    virtual int32_t getContainerValue() = 0;

protected:
    ~IItemContainerObject() override = default;
};

// The template side: the container value its carriers start with.
class IItemContainerTemplate : public IBase {
public:
    virtual void setContainerValue(int32_t value) = 0;
    virtual int32_t getContainerValue() = 0;

protected:
    ~IItemContainerTemplate() override = default;
};

}  // namespace kesk::orn2::world
