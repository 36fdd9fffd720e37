/*
 * Steps that pass results between statements through shared plan variables, or replace the
 * finished flag of a child. Each reports its outcome in the ok and finished flags and returns true
 * even when the step failed.
 */
#include "AI/AIBotActionPlan/BAPWrapper.h"

#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/Information.h"
#include "AI/Weapon.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

using orn2::Vec3;

bool BAPWrapperAiming::execute(Bot* bot, bool* ok, bool* finished) {
    Information* shooter = planworld::resolve(m_shooterHandle);
    // The control plug-in is checked before the current weapon is asked for. Each failed lookup
    // leaves the next one null, so the single target test below covers them all.
    Weapon* weapon = shooter && shooter->getPlugIn(InformationPlugInType::ControlInfo)
                         ? planworld::currentWeapon(shooter)
                         : nullptr;
    Information* target = weapon ? planworld::resolve(m_targetHandle) : nullptr;
    if (!target) {
        *ok = false;
        *finished = true;
        return true;
    }
    Vec3 direction;
    // Finding no solution is still a good step: ok stays true and only the valid variable tells.
    // The direction is written either way, so readers must check that variable first.
    const bool valid = planworld::solveAimAt(m_aimer, bot, *shooter, *weapon, *target, m_targetHandle, direction);
    *finished = !m_continuous;
    *ok = true;
    if (m_directionVariable) m_directionVariable->value = direction;
    if (m_validVariable) m_validVariable->value = valid;
    return true;
}

BAPWrapperFinished::BAPWrapperFinished(BAPStatement* child, bool finishedValue)
    : m_child(child), m_finishedValue(finishedValue) {
    if (m_child) m_child->setOwner(this);
}

BAPWrapperFinished::~BAPWrapperFinished() { delete m_child; }

bool BAPWrapperFinished::execute(Bot* bot, bool* ok, bool* finished) {
    // The child runs first because it writes both flags; finished is then overwritten. With a
    // fixed value of false, even a failed child reports ok false and finished false. Without a
    // child, ok keeps the caller's value.
    if (m_child) runStatement(m_child, bot, ok, finished);
    *finished = m_finishedValue;
    return true;
}

BAPWrapperWeapon::BAPWrapperWeapon(int32_t valueId, BAPVariable<int32_t>* intVariable,
                                   BAPVariable<Weapon*>* weaponVariable, bool continuous)
    : m_valueId(valueId), m_intVariable(intVariable), m_weaponVariable(weaponVariable), m_continuous(continuous) {
    if (valueId != c_magazineRounds) VD_LOG(orn2::c_DTWarning) << "Unknown integer valueId";
}

BAPWrapperWeapon::BAPWrapperWeapon(int32_t valueId, BAPVariable<float>* floatVariable,
                                   BAPVariable<Weapon*>* weaponVariable, bool continuous)
    : m_valueId(valueId), m_floatVariable(floatVariable), m_weaponVariable(weaponVariable), m_continuous(continuous) {
    // The statement is still built. Id 0 given with a float variable leaves the integer one null,
    // so each step ends in the warning branch.
    if (valueId != c_heat) VD_LOG(orn2::c_DTWarning) << "Unknown float valueId";
}

bool BAPWrapperWeapon::execute(Bot*, bool* ok, bool* finished) {
    Weapon* weapon = m_weaponVariable ? m_weaponVariable->value : nullptr;
    if (m_valueId == c_magazineRounds && m_intVariable) {
        // The emptiness test must come first, as front() on an empty list is undefined.
        if (weapon && !weapon->getMagazines().empty()) m_intVariable->value = weapon->getMagazines().front();
    } else if (m_valueId == c_heat && m_floatVariable) {
        if (weapon) m_floatVariable->value = weapon->getHeat();
    } else {
        VD_LOG(orn2::c_DTWarning) << "Unknown valueId";
    }
    *ok = true;
    *finished = !m_continuous;
    return true;
}

}  // namespace kesk::vd::ai
