#pragma once
#include <cstdint>

#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

// What the ground moves and their steering ask of the AI's records and the path-finding maps.
namespace kesk::vd::ai::bapmove {

inline Information* resolve(uint32_t handle) { return resolveInformation(handle); }

// The path-finding vehicle the record's object moves as: its mobile template's; -1 for none.
inline int32_t searchTypeOf(const Information* info) {
    const AIObject* object = info ? info->getObject() : nullptr;
    const AIObjectMobile* mobile = object ? object->getMobile() : nullptr;
    return mobile ? mobile->getTemplate().m_vehicleNumber : -1;
}

inline orn2::Vec2 ground(const orn2::Vec3& v) { return orn2::Vec2(v.x, v.z); }

// A vehicle without a map passes everywhere, and is not looked up.
inline bool isPassable(int32_t type, const orn2::Vec2& point) {
    if (type == -1) return true;
    return aiPathfinding && aiPathfinding->isPositionValid(type, point);
}

}  // namespace kesk::vd::ai::bapmove
