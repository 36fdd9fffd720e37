/*
 * Switches weapons by writing to the bot's player input, one step at a time. The constructor looks
 * the weapon up once and turns its activation input into the resource mask; each step then checks
 * that lookup against the current armament before it touches any input. A valid step releases the
 * firing and reload inputs and presses at most one input: activation while another weapon is
 * current, or reload while the chosen one is empty and not ready.
 */
#include "AI/AIBotActionPlan/BAPAChangeWeapon.h"

#include "AI/AIHandleTable.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

namespace bapachangeweapon {
namespace {

// A null bot, a missing handle table and an unresolved handle all end as null, so callers need a
// single test.
IPIArmament* armamentOf(Bot* bot) {
    Information* own = bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    return own ? own->getArmament() : nullptr;
}

}  // namespace
}  // namespace bapachangeweapon

BAPAChangeWeapon::BAPAChangeWeapon(Bot* bot, int32_t weaponIndex, int32_t behaviourId)
    : BAPAction(0, 0, behaviourId), m_bot(bot), m_weaponIndex(weaponIndex) {
    IPIArmament* armament = bapachangeweapon::armamentOf(bot);
    m_weapon = armament ? armament->getWeapon(weaponIndex) : nullptr;
    // An input of 64 or more has no bit.
    if (m_weapon) m_resourceMask = resourceBit(static_cast<uint32_t>(m_weapon->getTemplate().m_weaponActivate.id));
}

bool BAPAChangeWeapon::execute(Bot* bot, bool* ok, bool* finished) {
    IPIArmament* armament = bapachangeweapon::armamentOf(bot);
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    // The weapon must still be the one listed at its index: a list made again may have let it go.
    if (!armament || !input || !m_weapon || armament->getWeapon(m_weaponIndex) != m_weapon) {
        *ok = false;
        *finished = true;
        // True even on failure, unlike the look and move statements; the outcome travels in ok and
        // finished.
        return true;
    }
    namespace io = orn2::io;
    const uint32_t activate = static_cast<uint32_t>(m_weapon->getTemplate().m_weaponActivate.id);
    const bool selected = armament->getCurrentWeaponIndex() == m_weaponIndex;
    // Activation is released once the weapon is current; before that the branch below holds it at
    // 1.
    if (selected) setInput(*input, activate, 0.0f);
    setInput(*input, io::c_PIFire, 0.0f);
    setInput(*input, io::c_PIAltFire, 0.0f);
    setInput(*input, io::c_PIReload, 0.0f);
    *ok = true;
    if (!selected) {
        setInput(*input, activate, 1.0f);
        *finished = false;
        return true;
    }
    *finished = m_weapon->isReadyToFire();
    const std::vector<int32_t>& magazines = m_weapon->getMagazines();
    // The empty test must come first, because front() on an empty vector is undefined. Magazines
    // of {0, 30} press reload, {5, 30} do not.
    if (!*finished && !magazines.empty() && magazines.front() == 0) setInput(*input, io::c_PIReload, 1.0f);
    return true;
}

}  // namespace kesk::vd::ai
