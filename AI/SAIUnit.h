#pragma once
// What the strategic AI keeps of one bot: where the unit stands (the strategic object whose present units hold
// it), which object it is ordered to and when. Every change of role or order is one of the operations below; each
// keeps the sets of the side's strategic AI and of the objects in step (a unit holds at most one role, and only in
// its location; it is in an object's assigned units exactly while it is ordered there).
#include <cstdint>

#include "AI/ISAI.h"

namespace kesk::vd::ai {

class AIStrategicObject;
class Bot;
class SAI;

class SAIUnit {
public:
    using UnitIterator = ISAI::UnitIterator;

    explicit SAIUnit(Bot* of) : bot(of) {}

    void placeAt(AIStrategicObject& object, SAI& sai);
    void moveTo(AIStrategicObject& from, AIStrategicObject& to, SAI& sai);
    // `at` points into from's present units.
    void transfer(UnitIterator at, AIStrategicObject& from, AIStrategicObject& to, SAI& sai);
    // `at` points into the available attackers (attack) or defenders of the location and moves on.
    void assign(UnitIterator& at, AIStrategicObject& target, bool attack, SAI& sai);
    // `at` points into the object's assigned units and moves on.
    void endOrder(AIStrategicObject& object, UnitIterator& at, SAI& sai);
    void dropOrder(AIStrategicObject& object, SAI& sai);
    // `at` points into the side's units to distribute and moves on.
    void giveRole(UnitIterator& at, bool attack, SAI& sai);
    void unassign(bool removeRole, SAI& sai);
    // `at` points into the object's available attackers (wasAttacker) or defenders and moves on.
    void unassignAt(AIStrategicObject& object, bool wasAttacker, UnitIterator& at, SAI& sai);
    void release(SAI& sai);
    void clearPlacement();
    int32_t reportPresent(int32_t objectId);

    Bot* bot;
    int32_t target = -1;
    int32_t assignedArea = -1;
    int32_t location = -1;
    float timer = 0.0f;
    float orderTime = 0.0f;
};

}  // namespace kesk::vd::ai
