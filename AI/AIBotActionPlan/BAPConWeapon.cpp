/*
 * Answers yes-or-no questions about a bot's weapon and position for the plan that holds these
 * conditions. The weapon tests fetch the weapon from its plan variable on every call, and the
 * place tests start from the bot's own information. The heat test keeps a latch between calls, so
 * its answer depends on earlier ones. The reachability test also hands a result on, by writing the
 * sensed point into a plan variable. The line-of-fire tests share one exclusion list, so two of
 * them must not run at the same time.
 */
#include "AI/AIBotActionPlan/BAPConWeapon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/VDEnvironment.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bapconweapon {
namespace {

// The one list of objects a line-of-fire test leaves out, shared by every such condition: they are made with
// each plan, and a list of their own would cost each of them a heap call.
std::vector<AIObject*>& excludedFromLine() {
    static std::vector<AIObject*> excluded;
    return excluded;
}

}  // namespace
}  // namespace bapconweapon

// The latch selects which mark counts. With marks 0.8 and 0.3, a heat of 0.8 sets it and gives
// false, 0.5 on the way down is still false, and 0.3 clears it and gives true; 0.5 on the way up
// is true.
bool BAPConWeaponHeat::evaluate(Bot*) {
    Weapon* weapon = getWeapon();
    if (!weapon) return false;
    const float heat = weapon->getHeat();
    if (!m_cooling) {
        if (heat < m_upperHeat) return true;
        m_cooling = true;
        return false;
    }
    if (heat <= m_lowerHeat) {
        m_cooling = false;
        return true;
    }
    return false;
}

bool BAPConWeaponMagAmmo::evaluate(Bot*) {
    writeBreadcrumb("AIBotActionPlan/BAPConWeaponMagAmmo", 55);
    Weapon* weapon = getWeapon();
    if (!weapon || !m_countVariable) return false;
    const int32_t n = m_countVariable->value;
    const int32_t magazines = weapon->getMagazineCount();
    if (magazines < 0) return false;
    // A count of magazines above 0 with an empty list reads as out of rounds too, never past the list's end.
    const std::vector<int32_t>& list = weapon->getMagazines();
    // Out of rounds is treated as 0 rounds when m_differs is set: a count of 0 gives false, 3
    // gives true. Without m_differs the count does not matter.
    if (magazines == 0 || list.empty()) return m_differs ? n != 0 : true;
    const int32_t rounds = list.front();
    if (m_differs) return rounds != n;
    // With a count of 5, 5 rounds give true and 6 give false; a negative number of rounds never
    // passes.
    return rounds >= 0 && rounds <= n;
}

bool BAPConWeaponReadyToFire::evaluate(Bot*) {
    Weapon* weapon = getWeapon();
    return weapon && weapon->isReadyToFire();
}

bool BAPConWeaponTargetReachable::evaluate(Bot* bot) {
    Weapon* weapon = getWeapon();
    if (!weapon || !m_targetVariable) return false;
    const uint32_t handle = m_targetVariable->value;
    Information* target = planworld::resolve(handle);
    Information* own = planworld::ownInformation(bot);
    if (!target || !own) return false;
    Vec3 point = target->getPosition();
    if (IPIMobile* mobile = target->getMobile()) mobile->getCurrentPosition(point);
    const MemoryEntry* record = planworld::sensed(bot, handle);
    if (!record) return false;
    const WeaponTemplate& weaponTemplate = weapon->getTemplate();
    m_aimer->projectileSpeed = weapon->getProjectileSpeed();
    m_aimer->drag = weaponTemplate.m_drag;
    m_aimer->gravity = weapon->getGravityModifier() * planworld::gravity();
    // For a weapon that is not thrown, the sensed record found above is enough and no aim is
    // computed.
    if (weaponTemplate.isThrown()) {
        const Vec3 from = own->getPosition();
        const Vec3 relative = orn2::sub(point, from);
        const float time = planworld::now();
        // The same relative position goes in twice, 0.1 apart in time and with a zero vector, so
        // the two samples show a target at rest.
        m_aimer->update(relative, Vec3(), time - 0.1f);
        m_aimer->update(relative, Vec3(), time);
        Vec3 dir;
        Vec3 aimed;
        if (!m_aimer->computeAim(time, 0.5f, true, dir, aimed, nullptr)) return false;
        dir.normalize();
        const Vec3 velocity = orn2::scale(dir, m_aimer->projectileSpeed);
        const float t = m_aimer->getHalfFlightTime();
        m_apex = orn2::add(orn2::add(from, orn2::scale(velocity, t)),
                           Vec3(0.0f, 0.5f * planworld::gravity() * t * t, 0.0f));
    }
    // Written only after every check has passed; a false answer leaves the previous point in
    // place.
    if (m_positionVariable) m_positionVariable->value = record->worldPoint;
    return true;
}

bool BAPConPosition::evaluate(Bot* bot) {
    Information* own = planworld::ownInformation(bot);
    if (!own) {
        writeBreadcrumb("AIBotActionPlan/BAPConPosition", 91);
        return true;
    }
    const Vec3 p = own->getPosition();
    const float dx = p.x - m_point.x;
    const float dz = p.z - m_point.z;
    // Leaving out the height makes the ground form a cylinder. For point (10, 0, 10) and radius 5,
    // a bot at (13, 40, 14) gives 9 + 16 = 25 and passes; in 3-D the height adds 1600 and it
    // fails.
    const float dy = m_threeD ? p.y - m_point.y : 0.0f;
    return dx * dx + dy * dy + dz * dz <= m_radiusSquared;
}

bool BAPConInsideBattleZone::evaluate(Bot* bot) {
    Information* own = planworld::ownInformation(bot);
    if (!own || !aiSettings) return false;
    const Vec3 p = own->getPosition();
    // With a margin of 50 on a map 1000 wide, 50 passes and 950 does not. A map no wider than
    // twice the margin has no passing position.
    return m_margin <= p.x && p.x < aiSettings->getWorldMapSizeX() - m_margin && m_margin <= p.z &&
           p.z < aiSettings->getWorldMapSizeZ() - m_margin;
}

bool BAPConLineOfFire::evaluate(Bot* bot) {
    Information* own = planworld::ownInformation(bot);
    AIObject* object = own ? own->getObject() : nullptr;
    if (!object || !vdEnvironment) return false;
    Vec3 start;
    if (m_fromEye) {
        AIPlayerRef* player = bot->getPlayerRef();
        if (!player) return false;
        start = player->getViewMatrix().row(3);
    } else {
        start = orn2::transformPoint(object->getPoseOffset(m_pose), own->getTransform());
    }
    std::vector<AIObject*>& excluded = bapconweapon::excludedFromLine();
    // Replaces what the previous evaluation left, which may be another bot's object, and reuses
    // the list's storage.
    excluded.assign(1, object);
    return !vdEnvironment->isLineBlocked(start, m_target, excluded, bot->getLodLevel() != BLLFull, 0.75f, 1);
}

// The angle is in radians. The clamp keeps an infinite angle from turning the cosine into a NaN,
// which would fail every comparison.
BAPConPointAt::BAPConPointAt(uint32_t handle, const Vec3& offset, float angle)
    : m_handle(handle), m_offset(offset), m_minCosine(std::cos(std::clamp(angle, -1000.0f, 1000.0f))) {}

bool BAPConPointAt::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConPointAt", 63);
    Information* target = planworld::resolve(m_handle);
    // Tested before the bot's own information, so a gone target gives true even for a bot that has
    // none.
    if (!target) return true;
    Information* own = planworld::ownInformation(bot);
    if (!own) return false;
    Vec3 direction = orn2::sub(orn2::add(target->getPosition(), m_offset), own->getPosition());
    if (direction.normalize() != orn2::c_mathOk) return false;
    // A larger cosine means a smaller angle: for 0.5 radians the limit is about 0.878, so a dot
    // product of 0.9 passes.
    return m_minCosine <= orn2::dot(direction, own->getForward());
}

}  // namespace kesk::vd::ai
