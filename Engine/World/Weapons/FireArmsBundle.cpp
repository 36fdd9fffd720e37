/*
 * Lets several weapons mounted as direct parts of one vehicle group answer a single trigger.
 * Messages enter handleMessage, which drops fire and reload while either group timer is above
 * zero; otherwise it picks the weapons, restarts a timer, and update counts that timer down again.
 * The walk over the children is shared by the message, query and setter methods, so they agree on
 * which parts count and in what order. The template supplies the rate, reload time and firing
 * mode, set through the console fields at the end and written back by saveAsScript.
 */
#include "Engine/World/Weapons/FireArmsBundle.h"

#include <limits>
#include <sstream>
#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Input/PlayerInputNames.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/Weapons/FireArms.h"

namespace kesk::orn2::world {

namespace firearmsbundle {
namespace {

// These two must equal the initialisers of m_inputFire and m_inputReload, because saveAsScript
// leaves out a value that matches them.
constexpr int32_t c_bundleDefaultInputFire = 8;
constexpr int32_t c_bundleDefaultInputReload = 9;

// A fire arms of the group: a part whose template is a fire-arms template exactly.
FireArms* groupFireArms(IObject* part) {
    // The class id is tested before the cast because the cast alone would also accept classes
    // derived from FireArms.
    if (!part || !part->m_template || part->m_template->getClassId() != CID_FireArmsTemplate) return nullptr;
    return dynamic_cast<FireArms*>(part);
}

io::PlayerInputMap bundleInputName(int32_t id) {
    return static_cast<io::PlayerInputMap>(static_cast<uint32_t>(id));
}

}  // namespace
}  // namespace firearmsbundle

using namespace firearmsbundle;

IBase* FireArmsBundleTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new FireArmsBundleTemplate(), interfaceId);
}

IObjectTemplate* FireArmsBundleTemplate::queryClass(uint32_t classId) {
    if (classId == CID_FireArmsBundleTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* FireArmsBundleTemplate::createObject() { return new FireArmsBundle(this); }

bool FireArmsBundleTemplate::saveAsScript(io::IStream* out) {
    if (!BundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    // The literals compared here and below repeat the header's initialisers. If a default changes
    // in one place only, a saved script silently loses or gains a line.
    if (m_numOfMag != 3) text << "ObjectTemplate.numOfMag " << m_numOfMag << '\n';
    if (m_inputFire != c_bundleDefaultInputFire)
        text << "ObjectTemplate.inputFire " << bundleInputName(m_inputFire) << '\n';
    if (m_inputReload != c_bundleDefaultInputReload)
        text << "ObjectTemplate.inputReload " << bundleInputName(m_inputReload) << '\n';
    if (m_reloadTime != 1.0f) text << "ObjectTemplate.reloadTime " << m_reloadTime << '\n';
    if (m_roundOfFire != 10.0f) text << "ObjectTemplate.roundOfFire " << m_roundOfFire << '\n';
    if (m_fireAllAtOnce) text << "ObjectTemplate.fireAllAtOnce 1\n";
    return writeScript(out, text.str());
}

FireArmsBundle::FireArmsBundle(FireArmsBundleTemplate* objectTemplate) : Bundle(objectTemplate) {
    setFlags(hasUpdate, 0);
}

FireArmsBundleTemplate* FireArmsBundle::getFireArmsBundleTemplate() const {
    // The constructor takes nothing else.
    return static_cast<FireArmsBundleTemplate*>(getSimpleTemplate());
}

// The walk cannot be stopped early, and a weapon's position is its rank among matching parts, not
// among all children.
template <typename F>
void FireArmsBundle::forEachFireArms(F&& f) {
    for (IObject* part = getFirstChild(); part;) {
        // A part's message may change what follows it.
        IObject* next = part->m_nextSibling;
        if (FireArms* weapon = groupFireArms(part)) f(*weapon);
        part = next;
    }
}

int32_t FireArmsBundle::countFireArms() {
    int32_t n = 0;
    forEachFireArms([&n](FireArms&) { ++n; });
    return n;
}

FireArms* FireArmsBundle::fireArmsAt(int32_t position) {
    FireArms* found = nullptr;
    int32_t at = 0;
    forEachFireArms([&](FireArms& weapon) {
        // The counter is compared before it advances, so position 0 is the first weapon; a
        // negative position matches none and gives null.
        if (at++ == position) found = &weapon;
    });
    return found;
}

void FireArmsBundle::update(float dt, uint32_t updateFlags) {
    if (updateFlags & c_physicsOnlyUpdate) return;
    // A timer may end slightly below zero, which isHeld treats as expired.
    if (m_groupReloadTimer > 0.0f) m_groupReloadTimer -= dt;
    if (m_groupFireTimer > 0.0f) m_groupFireTimer -= dt;
}

void FireArmsBundle::handleMessage(uint32_t message, uint32_t argument) {
    const FireArmsBundleTemplate& t = *getFireArmsBundleTemplate();
    if (message == c_fireMessage || message == c_altFireMessage) {
        // A message that arrives during the hold is dropped, not queued.
        if (isHeld()) return;
        const int32_t n = countFireArms();
        const int32_t turn = m_fireIndex;
        // The turn is saved, then the index moves on: three weapons fire 0, 1, 2, 0. Primary and
        // alternative fire share this index and the timer.
        m_fireIndex = turn + 1 < n ? turn + 1 : 0;
        int32_t at = 0;
        forEachFireArms([&](FireArms& weapon) {
            if (at++ == turn || t.m_fireAllAtOnce) weapon.handleMessage(message, argument);
        });
        // A rate of 0 holds the group for good rather than dividing by it.
        m_groupFireTimer = t.m_roundOfFire != 0.0f ? 1.0f / t.m_roundOfFire : std::numeric_limits<float>::infinity();
        // Returning here keeps the base class from passing the fire message on to the parts whose
        // turn it is not.
        return;
    }
    if (message == c_reloadMessage) {
        if (isHeld()) return;
        // The hold starts whether or not a weapon accepts the reload, since handleMessage reports
        // nothing back.
        m_groupReloadTimer = t.m_reloadTime;
        m_fireIndex = 0;
    }
    Bundle::handleMessage(message, argument);
}

int32_t FireArmsBundle::getTotalAmmo() {
    int32_t total = 0;
    bool unlimited = false;
    forEachFireArms([&](FireArms& weapon) {
        const int32_t rounds = weapon.getTotalAmmo();
        // The flag keeps the -1 marker out of the sum: 30 and 20 give 50, but 30, -1 and 20 give
        // -1.
        if (rounds == -1) unlimited = true;
        if (!unlimited) total += rounds;
    });
    return unlimited ? -1 : total;
}

std::vector<int32_t>& FireArmsBundle::getMagazines() {
    // Clearing on each call discards whatever a caller put in through the returned reference.
    m_magazineList.clear();
    return m_magazineList;
}

IObjectTemplate* FireArmsBundle::getProjectileTemplate() {
    FireArms* first = fireArmsAt(0);
    return first ? first->getProjectileTemplate() : nullptr;
}

void FireArmsBundle::addFireCallback(FireArmsCallback* callback) {
    // Each weapon stores the bare pointer, so the callback must outlive them, and one volley can
    // call it once per weapon.
    forEachFireArms([callback](FireArms& weapon) { weapon.addFireCallback(callback); });
}

void FireArmsBundle::setNoProjectiles(bool on) {
    forEachFireArms([on](FireArms& weapon) { weapon.setNoProjectiles(on); });
}

void FireArmsBundle::setMiscDeviationAndUpdate(float deviation) {
    forEachFireArms([deviation](FireArms& weapon) { weapon.setMiscDeviationAndUpdate(deviation); });
}

namespace firearmsbundletemplate {
namespace {

using T = FireArmsBundleTemplate;

constexpr auto c_bundleTarget = &activeTemplateOf<FireArmsBundleTemplate, CID_FireArmsBundleTemplate>;

ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFFireArmsBundle, row); }

// These names must match the ones saveAsScript writes, or a saved script could not be read back.
ConsoleField<&T::m_numOfMag> s_numOfMag(at(1), "numOfMag", c_bundleTarget);
ConsoleField<&T::m_inputFire> s_inputFire(at(2), "inputFire", c_bundleTarget);
ConsoleField<&T::m_inputReload> s_inputReload(at(3), "inputReload", c_bundleTarget);
ConsoleField<&T::m_reloadTime> s_reloadTime(at(4), "reloadTime", c_bundleTarget);
ConsoleField<&T::m_roundOfFire> s_roundOfFire(at(5), "roundOfFire", c_bundleTarget);
ConsoleField<&T::m_fireAllAtOnce> s_fireAllAtOnce(at(6), "fireAllAtOnce", c_bundleTarget);

}  // namespace
}  // namespace firearmsbundletemplate

}  // namespace kesk::orn2::world
