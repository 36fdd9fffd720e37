/*
 * Makes kits from script data and tests that data while a level loads. Console commands set the
 * fields, icons and names of the active kit template, and createObject gives each new kit this
 * template. The trial run in preCache uses the same createObject, so it meets the same data as a
 * kit made in play.
 */
#include "Engine/World/Kits/KitTemplate.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/Kits/Kit.h"

namespace kesk::orn2::world {

IBase* KitTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new KitTemplate(), interfaceId);
}

IObjectTemplate* KitTemplate::queryClass(uint32_t classId) {
    if (classId == CID_KitTemplate) return this;
    return ItemTemplate::queryClass(classId);
}

IObject* KitTemplate::createObject() { return new Kit(this); }

void KitTemplate::preCache() {
    // A template already marked as used gets no trial kit.
    if (getFlags() & templateHasBeenUsed) return;
    auto* kit = static_cast<Kit*>(createObject());
    if (!kit) return;
    kit->init();
    // The report has to be read before kill, which ends the trial kit; the pointer is not touched
    // afterwards.
    if (kit->isBroken()) VD_LOG_FATAL << kit->getFaultReport();
    kit->kill();
}

const std::string& KitTemplate::lookUp(const std::map<int32_t, std::string>& entries, int32_t team) {
    // The getters return references, so a miss needs a string that outlives the call; one static
    // serves them all.
    static const std::string none;
    const auto found = entries.find(team);
    return found == entries.end() ? none : found->second;
}

namespace kittemplate {
namespace {

using T = KitTemplate;

constexpr auto& kit = activeTemplateOf<T, CID_KitTemplate>;

ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFKit, row); }

ConsoleField<&T::m_timeToLiveAftherDeath> s_timeToLiveAftherDeath(at(1), "timeToLiveAftherDeath", &kit);
ConsoleField<&T::m_type> s_type(at(2), "type", &kit);
ConsoleField<&T::m_kitTeam> s_kitTeam(at(3), "kitTeam", &kit);
ConsoleField<&T::m_healthBarIcon> s_healthBarIcon(at(4), "healthBarIcon", &kit);
ConsoleField<&T::m_healthBarFullIcon> s_healthBarFullIcon(at(5), "healthBarFullIcon", &kit);
ConsoleMethod<&T::addWeaponIcon> s_addWeaponIcon(at(6), "addWeaponIcon", &kit);
ConsoleMethod<&T::setKitIcon> s_setKitIcon(at(7), "setKitIcon", &kit);
ConsoleMethod<&T::setKitName> s_setKitName(at(8), "setKitName", &kit);
ConsoleMethod<&T::setKitActiveName> s_setKitActiveName(at(9), "setKitActiveName", &kit);

}  // namespace
}  // namespace kittemplate

}  // namespace kesk::orn2::world
