/*
 * Raises and lowers landing gear by itself from the height above the surface and the throttle of
 * the engine it hangs under. Each update decides whether the gear is retracted, turns that into a
 * full input on all three axes and lets the rotational base do the moving. The decision is
 * remembered between updates, so the gear holds its course while neither condition is met.
 */
#include "Engine/World/VehicleParts/LandingGear.h"

#include <sstream>

#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/Physics/PhysicsEngine.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/VehicleParts/Engine.h"
#include "Engine/World/VehicleParts/VehiclePartLines.h"

namespace kesk::orn2::world {

// ---- the template

IBase* LandingGearTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new LandingGearTemplate(), interfaceId);
}

IObjectTemplate* LandingGearTemplate::queryClass(uint32_t classId) {
    if (classId == CID_LandingGearTemplate) return this;
    return RotationalBundleTemplate::queryClass(classId);
}

IObject* LandingGearTemplate::createObject() { return new LandingGear(this); }

bool LandingGearTemplate::saveAsScript(io::IStream* out) {
    if (!RotationalBundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    vehicleparts::numberLine(text, "setGearDownHeight", m_gearDownHeight, 30.0f);
    vehicleparts::numberLine(text, "setGearUpHeight", m_gearUpHeight, 20.0f);
    vehicleparts::numberLine(text, "setGearDownEngineInput", m_gearDownEngineInput, 0.65f);
    vehicleparts::numberLine(text, "setGearUpEngineInput", m_gearUpEngineInput, 0.85f);
    return writeScript(out, text.str());
}

// ---- the part

LandingGear::LandingGear(LandingGearTemplate* objectTemplate) : RotationalBundle(objectTemplate) {
    // No part has a sound on the server, so there is none to stop here.
    m_lastRotation = m_rotation;
}

LandingGearTemplate* LandingGear::getGearTemplate() const {
    // The constructor takes nothing else.
    return static_cast<LandingGearTemplate*>(getRotationalTemplate());
}

// The nearer of ground and water counts: at y 50 over ground at 10 and water at 20 the result is
// 30. Without a terrain the plain y is used.
float LandingGear::heightAboveSurface() {
    const Vec3& p = getPosition();
    geom::ITerrain* ground = geom::terrain;
    if (!ground) return p.y;
    const float h = p.y - ground->getHeight(p.x, p.z);
    const float overWater = p.y - ground->getWaterHeight(p.x, p.z);
    return overWater < h ? overWater : h;
}

float LandingGear::engineThrottle() {
    LandingGearTemplate* t = getGearTemplate();
    // Stands for the throttle when no engine or node is found. It meets the lowering condition
    // exactly and, with the defaults, stays below the 0.85 needed to retract, so such gear can
    // come down but not go up.
    const float none = t ? t->m_gearDownEngineInput : 0.65f;
    // Starts at the gear itself and climbs the parents; the first part with an engine template
    // decides, even if it has no node.
    for (IObject* up = this; up; up = up->m_parent) {
        if (!up->m_template || up->m_template->getClassId() != CID_EngineTemplate) continue;
        auto* engine = dynamic_cast<Engine*>(up);
        PhysicsEngine* node = engine ? engine->getEngineNode() : nullptr;
        return node ? node->getSideThrottle(0.0f) : none;
    }
    return none;
}

bool LandingGear::nextRetracted(bool retracted, float height, float throttle, const LandingGearTemplate& t) {
    // By default the heights overlap between 20 and 30, where the throttle decides: at 25, 0.5
    // lowers, 0.9 raises and 0.75 keeps the present state. Raising is tested last, so it wins if
    // the settings let both hold.
    if (height < t.m_gearDownHeight && throttle <= t.m_gearDownEngineInput) retracted = false;
    if (height > t.m_gearUpHeight && throttle >= t.m_gearUpEngineInput) retracted = true;
    return retracted;
}

void LandingGear::update(float dt, uint32_t updateFlags) {
    if (LandingGearTemplate* t = getGearTemplate())
        m_retracted = nextRetracted(m_retracted, heightAboveSurface(), engineThrottle(), *t);
    // Replaces any earlier input, and has to be set before the base update for the new decision to
    // count in this one.
    const float toward = m_retracted ? 1.0f : -1.0f;
    m_input = Vec3(toward, toward, toward);
    RotationalBundle::update(dt, updateFlags);
    updateGearSound();
}

void LandingGear::updateGearSound() {
    // Seam: with a sound and its sub-sound list, the raising (0) and lowering (1) sounds would start and stop
    // here by m_retracted and whether m_rotation moved; the server makes no sound, so only the rotation is kept.
    m_lastRotation = m_rotation;
}

}  // namespace kesk::orn2::world
