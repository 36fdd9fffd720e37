#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IControlPoint = 50320;

// What the round rules read of a control point of the object manager's list, through the point's queryInterface
// (the control points of Objectives/ControlPoint.h answer it).
class IControlPoint : public IBase {
public:
    // The owning team; 0 while neutral.
    virtual int32_t getTeam() = 0;
    // Fully under its owner's control: the owner has the point's spawns.
    virtual bool isHeld() = 0;
    // The template's strategic values of the point for each team.
    virtual uint32_t getAreaValueTeam1() = 0;
    virtual uint32_t getAreaValueTeam2() = 0;
    // The spawn group its template hands the owner; -1 for none.
    virtual int32_t getSpawnGroupId() = 0;

protected:
    ~IControlPoint() override = default;
};

}  // namespace kesk::orn2::world
