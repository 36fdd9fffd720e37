#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IObjectPriorityCalculator = 50046;
constexpr uint32_t CID_ObjectPriorityCalculator = 50047;
// Asked of an object's geometry component: the priority it is given.
constexpr uint32_t IID_IGeometryPriority = 0x499309FE;

class IGeometryPriority : public IBase {
public:
    virtual void setPriority(float priority) = 0;

protected:
    ~IGeometryPriority() override = default;
};

class IObjectPriorityCalculator : public IBase {
public:
    virtual void calculate() = 0;

protected:
    ~IObjectPriorityCalculator() override = default;
};

// Gives the geometry of every object near the current render view a priority that grows as it comes closer:
// R / d, with R twice the view distance. The server makes none.
class ObjectPriorityCalculator final : public IObjectPriorityCalculator {
public:
    ObjectPriorityCalculator() = default;
    ObjectPriorityCalculator(const ObjectPriorityCalculator&) = delete;
    ObjectPriorityCalculator& operator=(const ObjectPriorityCalculator&) = delete;

    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void calculate() override;

private:
    ~ObjectPriorityCalculator() override = default;

    uint32_t m_refCount = 1;
};

}  // namespace kesk::orn2::world
