/*
 * Runs a weapon carried in the hands: joining and leaving a carrier's items, being drawn and put
 * away, and spreading its shots by what the soldier does. attachTo and detach set the owner and
 * the place in the container, while enable and disable switch the selected state and reset timers
 * and latches around it. The time noted by disable is what the next enable uses to refill a weapon
 * of magazine type 1. updateDeviation draws on the soldier's stance and input, and without a
 * soldier leaves the work to FireArms.
 */
#include "Engine/World/Weapons/HandFireArms.h"

#include <cmath>
#include <vector>

#include "Engine/Io/File/System.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Soldier/IFiringSoldier.h"
#include "Engine/World/Weapons/HandFireArmsTemplate.h"

namespace kesk::orn2::world {

namespace handfirearms {
namespace {

// The special game event that tells a player his weapon's ammunition rose.
constexpr int32_t c_handAmmunitionRoseEvent = 0;
// A drawn weapon is ready this long after.
constexpr float c_handReadyDelay = 0.1f;
// An input counts for the spread only beyond this, in either direction.
constexpr float c_handInputThreshold = 0.01f;

// One accumulator's step: an addition grows it towards its bound, the decrease sinks it; one above its bound (after
// the stance changed) sinks to the bound while input goes on. By value, so the three steps of an update run in
// registers rather than through the weapon's fields.
float accumulate(float acc, float addition, float decrease, float maximum, float factor, float inverse) {
    // A smaller factor lowers the bound and speeds the decrease: with a maximum of 4, a decrease
    // of 0.1 and a factor of 0.5, the bound is 2 and each step takes off 0.2.
    const float bound = maximum * factor;
    if (addition == 0.0f) {
        acc -= decrease * inverse;
        if (acc < 0.0f) acc = 0.0f;
    } else if (acc >= bound) {
        // Stops at the bound, not at 0: from 3 with a bound of 2 and a step of 0.2 it goes to 2.8,
        // and from 2.1 to 2.
        acc -= decrease * inverse;
        if (acc < bound) acc = bound;
    } else {
        acc = acc + addition * factor - decrease * inverse;
        if (acc > bound)
            acc = bound;
        else if (acc < 0.0f)
            acc = 0.0f;
    }
    return acc;
}

// The size of an input the spread reads: 0 when the record does not carry it.
float inputSize(const vd::PlayerInput& input, uint32_t id) {
    return input.isInputSet(id) ? std::fabs(input.m_values[id]) : 0.0f;
}

}  // namespace
}  // namespace handfirearms

using namespace handfirearms;

// Constructor, enable and disable call through this pointer without a test, so a replacement must
// never be null, and must count seconds on one scale.
double (*HandFireArms::s_clock)() = &io::getSystemTime;

// Starting the deselect time at the present means the first draw is credited only with the time
// since construction, not with the clock's whole reading.
HandFireArms::HandFireArms(HandFireArmsTemplate* objectTemplate)
    : FireArms(objectTemplate), m_itemType(objectTemplate->m_itemType), m_deselectTime(s_clock()) {
    m_waitingForReady = true;
}

IBase* HandFireArms::queryInterface(uint32_t iid) {
    if (iid == IID_IItemObject) return interfaceOf<IItemObject>(this);
    return FireArms::queryInterface(iid);
}

HandFireArmsTemplate* HandFireArms::getHandTemplate() const {
    // The constructor takes nothing else.
    return static_cast<HandFireArmsTemplate*>(getFireArmsTemplate());
}

int32_t HandFireArms::getItemIndex() { return getHandTemplate()->m_itemIndex; }

float HandFireArms::getStanceFactor(int32_t stance) { return getHandTemplate()->devModOf(stance); }

// Root, its template and the soldier found under it are stored together, and a null root or a
// missing soldier is stored as well, so the three fields describe the same lookup.
IFiringSoldier* HandFireArms::findCarrierSoldier(IObject* top) {
    m_soldierRoot = top;
    m_soldierRootTemplate = top ? top->m_template : nullptr;
    m_soldier = firingSoldierOf(top);
    return m_soldier;
}

float HandFireArms::getDeviationModifier() {
    IFiringSoldier* soldier = carrierSoldier();
    return soldier ? getHandTemplate()->devModOf(soldier->getWeaponStance()) : 1.0f;
}

void HandFireArms::updateDeviation(bool fired) {
    IFiringSoldier* soldier = carrierSoldier();
    if (!soldier) {
        FireArms::updateDeviation(fired);
        return;
    }
    const HandFireArmsTemplate& t = *getHandTemplate();
    const float m = t.devModOf(soldier->getWeaponStance());
    float speedDev = 0.0f, turnDev = 0.0f, miscDev = 0.0f;
    float fireDev = m_fireDeviation;
    // Written as a negation so that a NaN factor lands here too. The three accumulators restart
    // from 0 and the fire deviation recovers unscaled.
    if (!(m > 0.0f)) {
        // A stance that gives no spread at all: nothing to divide the decreases by.
        fireDev = std::fmax(fireDev - t.m_fireDevRecovery, 0.0f);
    } else {
        float yaw = 0.0f, throttle = 0.0f, lookX = 0.0f, lookY = 0.0f;
        // Without an input record all sizes stay 0, and the movement and turning parts simply
        // sink.
        if (const vd::PlayerInput* input = soldier->getWeaponInput()) {
            yaw = inputSize(*input, io::c_PIYaw);
            throttle = inputSize(*input, io::c_PIThrottle);
            lookX = inputSize(*input, io::c_PIMouseLookX);
            lookY = inputSize(*input, io::c_PIMouseLookY);
        }
        const float inverse = 1.0f / m;
        float speed = 0.0f;
        // Throttle and yaw act as switches: 0.2 and 1.0 add the same amount. The look inputs below
        // count by size, so 0.5 adds half of what 1.0 does.
        if (throttle > c_handInputThreshold) speed += t.m_speedDevThrottle * m;
        if (yaw > c_handInputThreshold) speed += t.m_speedDevYaw * m;
        float turn = 0.0f;
        if (lookY > c_handInputThreshold) turn += lookY * t.m_turnDevLookY * m;
        if (lookX > c_handInputThreshold) turn += lookX * t.m_turnDevLookX * m;
        const float firing = fired ? t.m_miscDevAdd * m : 0.0f;
        speedDev = accumulate(m_speedDev, speed, t.m_speedDevDecrease, t.m_speedDevMax, m, inverse);
        turnDev = accumulate(m_turnDev, turn, t.m_turnDevDecrease, t.m_turnDevMax, m, inverse);
        miscDev = accumulate(m_miscDev, firing, t.m_miscDevDecrease, t.m_miscDevMax, m, inverse);
        // This method only lowers the fire deviation. At a factor of 0.5 it recovers twice as
        // fast.
        fireDev -= inverse * t.m_fireDevRecovery;
        if (fireDev < 0.0f) fireDev = 0.0f;
    }
    m_speedDev = speedDev;
    m_turnDev = turnDev;
    m_miscDev = miscDev;
    m_fireDeviation = fireDev;
    // m_miscDeviation goes into the sum before it is cleared, so whatever was put there counts for
    // one update only.
    m_deviation = fireDev + t.m_minDev + speedDev + turnDev + miscDev + m_miscDeviation;
    m_miscDeviation = 0.0f;
}

// Only a rise is acted on, and a fall leaves the count alone: with a count of 60, a total of 40
// changes nothing, while 90 is announced and stored. The count moves even when no event can be
// sent.
void HandFireArms::notifyAmmoChange() {
    const int32_t total = getTotalAmmo();
    if (total <= m_ammunitionCount) return;
    IPlayer* owner = playerManager ? playerManager->getPlayer(m_ownerId) : nullptr;
    if (owner && simpleObjectGame && simpleObjectGame->isNetworked())
        simpleObjectGame->sendSpecialGameEvent(c_handAmmunitionRoseEvent, owner);
    m_ammunitionCount = total;
}

// The owner is set before the container is looked for, so it stays set when this returns false.
// Success is judged by finding the weapon in its slot after addItem.
bool HandFireArms::attachTo(IPlayer* player, IObject* carrier) {
    if (player) setOwnerId(player->getId());
    auto* container = queryAs<IItemContainerObject>(carrier, IID_IItemContainerObject);
    if (!container) return false;
    container->addItem(this, -1);
    return container->getItem(getItemIndex()) == this;
}

bool HandFireArms::detach(IPlayer*, IObject* carrier) {
    getReloadTimer() = 0.0f;
    // A round still under way is finished while the owner is still known; setOwnerId(-1) has to
    // come after it.
    if (getFireTimer() > 0.0f) roundFinished();
    setOwnerId(-1);
    auto* container = queryAs<IItemContainerObject>(carrier, IID_IItemContainerObject);
    return container && container->removeItemByObject(this) != nullptr;
}

bool HandFireArms::enable() {
    if (m_selected) return false;
    const HandFireArmsTemplate& t = *getHandTemplate();
    // Refuses before any state has changed, so the weapon stays put away exactly as it was.
    if (t.m_cantSelectWhenNoAmmo && getTotalAmmo() == 0) return false;
    if (t.m_altFireOnce) {
        m_altFireLatch = true;
        m_altFirePressTime = m_clock;
    }
    if (t.m_fireOnce) {
        m_fireLatch = true;
        m_firePressTime = m_clock;
    }
    if (t.m_velocityDependentOnHeat) m_heat = 0.0f;
    m_selected = true;
    setTriggerMark(false);
    m_delayedFirePending = false;
    // A draw can come while the child is still hidden from firing. Stopping the timer alone would
    // leave it hidden, so it is shown here.
    if (m_hideTimer > 0.0f) {
        m_hideTimer = 0.0f;
        if (IObject* shown = getFirstChild()) shown->setFlags(0, disabled);
    }
    m_fireDelayTimer = t.m_fireDelay;
    setFlags(0, disabled | hasUpdate);
    m_keepUpdatingTimer = 0.0f;
    if (t.m_magType == 1) {
        std::vector<int32_t>& magazines = getMagazines();
        if (!magazines.empty()) {
            // Capped before the conversion: a weapon away for hours must not overflow the count.
            const float refill = static_cast<float>(s_clock() - m_deselectTime) * t.m_reloadTime * 30.0f;
            const auto most = static_cast<float>(t.m_magSize);
            // A clock that went backwards gives no rounds, and a negative magazine size counts as
            // 0. Half a second away at a reload time of 1 gives 15 rounds; on top of 20 that makes
            // 35, cut to 30 for a magazine of 30.
            const int32_t rounds = refill > 0.0f ? static_cast<int32_t>(std::fmin(refill, std::fmax(most, 0.0f))) : 0;
            int32_t& current = magazines.front();
            current += rounds;
            if (current > t.m_magSize) current = t.m_magSize;
        }
    }
    m_waitingForReady = true;
    // The flag above is set whether or not there is an object manager to post the message.
    if (objectManager) objectManager->postMessage(static_cast<IObject*>(this), c_fireArmsReadyMessage, c_handReadyDelay);
    return true;
}

void HandFireArms::disable() {
    // A second call must not get past this line, or it would move m_deselectTime forward and lose
    // refill time.
    if (!m_selected) return;
    if (getHandTemplate()->m_velocityDependentOnHeat) m_heat = 0.0f;
    m_selected = false;
    setFlags(disabled, hasUpdate);
    m_waitingForReady = true;
    m_keepUpdatingTimer = 0.0f;
    getReloadTimer() = 0.0f;
    getFireTimer() = 0.0f;
    zoom(false);
    m_deselectTime = s_clock();
}

}  // namespace kesk::orn2::world
