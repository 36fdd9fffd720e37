// What the soldier's motion, frame update and pose ask of the active kit parts it took from its kit: their count,
// input, pushes, air-movement flag and animation overrides, walked in the order the parts were taken.
#include <string>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/World/Kits/ActiveKitPart.h"
#include "Engine/World/Soldier/SoldierMotion.h"
#include "Engine/World/Soldier/VDSoldier.h"

namespace kesk::orn2::world {

namespace vdsoldierkitparts {
namespace {

// Only active parts join the list (`attachKitPart`); a part of another class answers nothing.
ActiveKitPart* activePartOf(IObject* part) { return dynamic_cast<ActiveKitPart*>(part); }

// Folds two cases into one null: a part that is not active, and an active part whose
// getActiveTemplate gives null. Callers need one test before they read the template.
const ActiveKitPartTemplate* activeTemplateOf(IObject* part) {
    ActiveKitPart* active = activePartOf(part);
    return active ? active->getActiveTemplate() : nullptr;
}

}  // namespace
}  // namespace vdsoldierkitparts

using namespace vdsoldierkitparts;

// Looks at the front of the list and no further. With two parts taken, the state and effect
// queries below speak for the one taken first.
ActiveKitPart* VDSoldier::firstActiveKitPart() const {
    return m_motion->activeKitParts.empty() ? nullptr : activePartOf(m_motion->activeKitParts.front());
}

bool VDSoldier::hasActiveKitPart() { return firstActiveKitPart() != nullptr; }

// The 0 returned without a part looks the same as a part whose state is 0; hasActiveKitPart tells
// them apart.
int32_t VDSoldier::getActiveKitPartState() {
    ActiveKitPart* part = firstActiveKitPart();
    return part ? part->getState() : 0;
}

void VDSoldier::setActiveKitPartState(int32_t state) {
    if (ActiveKitPart* part = firstActiveKitPart()) part->setState(state);
}

bool VDSoldier::getActiveKitPartFlag() {
    ActiveKitPart* part = firstActiveKitPart();
    return part && part->isEffectOn();
}

int32_t VDSoldier::getActiveKitPartCount() { return static_cast<int32_t>(m_motion->activeKitParts.size()); }

// Parts run in list order on the same input. handleInput passes the player's input as it arrived,
// not its edited working copy, together with flags whose jumping bit it has rebuilt.
void VDSoldier::updateActiveKitParts(const vd::PlayerInput& input, uint32_t flags) {
    for (IObject* part : m_motion->activeKitParts)
        if (ActiveKitPart* active = activePartOf(part)) active->update(input, flags, m_player);
}

// The vector is in the soldier's own axes: pushBody scales the body's right, up and forward rows
// by x, y and z. A bad index gives a default Vec3 and not an error.
Vec3 VDSoldier::getActiveKitPartAcceleration(int32_t index) {
    const std::vector<IObject*>& parts = m_motion->activeKitParts;
    if (index < 0 || index >= static_cast<int32_t>(parts.size())) return Vec3();
    ActiveKitPart* active = activePartOf(parts[static_cast<size_t>(index)]);
    return active ? active->getAcceleration() : Vec3();
}

// One part with the flag is enough. enterFreeFall asks this so that an unseated soldier with such
// a part does not drop into the free-fall state.
bool VDSoldier::overridesAirMovement() {
    for (IObject* part : m_motion->activeKitParts)
        if (const ActiveKitPartTemplate* t = activeTemplateOf(part); t && t->m_overrideAirMovementInhibitations)
            return true;
    return false;
}

// The first part with a non-zero answer wins and later parts are not asked. In the result, bit 1
// means lower was chosen and bit 2 means upper, which is how applyKitPartAnims reads it.
uint32_t VDSoldier::getKitPartAnims(uint32_t flags, uint16_t stateBits, std::string& lower, std::string& upper) {
    for (IObject* part : m_motion->activeKitParts) {
        const ActiveKitPartTemplate* t = activeTemplateOf(part);
        if (!t) continue;
        if (const int32_t found = t->getAnims(lower, upper, flags, stateBits); found != 0)
            return static_cast<uint32_t>(found);
    }
    return 0;
}

// Succeeds with the first offered name that the animation machine knows. On false, name keeps what
// the caller put in it.
bool VDSoldier::getKitPartFallbackUpperState(uint32_t flags, uint16_t stateBits, std::string& name) {
    animationTools::AnimationStateMachine* machine = getAnimationStateMachine();
    if (!machine) return false;
    for (IObject* part : m_motion->activeKitParts) {
        const ActiveKitPartTemplate* t = activeTemplateOf(part);
        // A fresh string for each part keeps a rejected offer out of the next attempt and out of
        // name.
        std::string offered;
        if (t && t->getFallbackAnim(offered, flags, stateBits) && machine->getStateIndex(offered) >= 0) {
            name = offered;
            return true;
        }
    }
    return false;
}

}  // namespace kesk::orn2::world
