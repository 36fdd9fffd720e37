/*
 * Builds the template for hand-carried fire arms and ties it to scripts both ways. Console
 * commands fill the active template's fields or call its setters, createObject hands the finished
 * template to each new weapon, and saveAsScript writes the settings back as commands. Interface
 * and class queries answer for the item side here and pass the rest to the fire-arms base.
 */
#include "Engine/World/Weapons/HandFireArmsTemplate.h"

#include <sstream>
#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/Weapons/HandFireArms.h"

namespace kesk::orn2::world {

HandFireArmsTemplate::HandFireArmsTemplate() {
    setFlags(createNotInGrid, 0);
    m_delayToUse = 0.5f;
}

IBase* HandFireArmsTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new HandFireArmsTemplate(), interfaceId);
}

// IItemTemplate is a second base with its own place in the object, so the pointer must be
// converted to that base and not just returned as this.
IBase* HandFireArmsTemplate::queryInterface(uint32_t iid) {
    if (iid == IID_IItemTemplate) return interfaceOf<IItemTemplate>(this);
    return FireArmsTemplate::queryInterface(iid);
}

// Answering for the base classes too is what lets commands meant for plain fire arms accept this
// template.
IObjectTemplate* HandFireArmsTemplate::queryClass(uint32_t classId) {
    if (classId == CID_HandFireArmsTemplate) return this;
    return FireArmsTemplate::queryClass(classId);
}

IObject* HandFireArmsTemplate::createObject() { return new HandFireArms(this); }

bool HandFireArmsTemplate::saveAsScript(io::IStream* out) {
    if (!FireArmsTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    if (m_itemType != -1) text << "ObjectTemplate.itemType " << m_itemType << '\n';
    if (m_itemIndex != -1) text << "ObjectTemplate.itemIndex " << m_itemIndex << '\n';
    // The numbers are positional, so their order must stay that of setTurnDev, maximum first:
    // setTurnDev(3, 0.1, 0.2, 0.5) is written as "3 0.1 0.2 0.5". The four spread lines are
    // written even at their defaults.
    text << "ObjectTemplate.setTurnDev " << m_turnDevMax << ' ' << m_turnDevLookY << ' ' << m_turnDevLookX << ' '
         << m_turnDevDecrease << '\n';
    text << "ObjectTemplate.setSpeedDev " << m_speedDevMax << ' ' << m_speedDevThrottle << ' ' << m_speedDevYaw << ' '
         << m_speedDevDecrease << '\n';
    text << "ObjectTemplate.setMiscDev " << m_miscDevMax << ' ' << m_miscDevAdd << ' ' << m_miscDevDecrease << '\n';
    text << "ObjectTemplate.setDevMod " << m_devModStand << ' ' << m_devModCrouch << ' ' << m_devModLie << '\n';
    return writeScript(out, text.str());
}

namespace handfirearmstemplate {
namespace {

using T = HandFireArmsTemplate;

constexpr auto c_target = &activeTemplateOf<HandFireArmsTemplate, CID_HandFireArmsTemplate>;

ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFHandFireArms, row); }

// These objects are built during static initialisation, and each takes a row of its own.
ConsoleField<&T::m_itemIndex> s_itemIndex(at(1), "itemIndex", c_target);
ConsoleField<&T::m_itemType> s_itemType(at(2), "itemType", c_target);
ConsoleField<&T::m_cantSelectWhenNoAmmo> s_cantSelectWhenNoAmmo(at(3), "cantSelectWhenNoAmmo", c_target);
ConsoleMethod<&T::setTurnDev> s_setTurnDev(at(4), "setTurnDev", c_target);
ConsoleMethod<&T::setSpeedDev> s_setSpeedDev(at(5), "setSpeedDev", c_target);
ConsoleMethod<&T::setMiscDev> s_setMiscDev(at(6), "setMiscDev", c_target);
ConsoleMethod<&T::setDevMod> s_setDevMod(at(7), "setDevMod", c_target);

}  // namespace
}  // namespace handfirearmstemplate

}  // namespace kesk::orn2::world
