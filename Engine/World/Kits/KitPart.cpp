/*
 * Makes kit part templates and the parts built from them. Scripts fill the active template with a
 * bone name, a link count and team geometries; createObject then hands the template to a new part,
 * which looks its settings up there. A part given a team asks the template for a geometry and puts
 * it on itself.
 */
#include "Engine/World/Kits/KitPart.h"

#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/ObjectLookups.h"

namespace kesk::orn2::world {

// An outer object is refused before anything is allocated.
IBase* KitPartTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new KitPartTemplate(), interfaceId);
}

IObjectTemplate* KitPartTemplate::queryClass(uint32_t classId) {
    if (classId == CID_KitPartTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* KitPartTemplate::createObject() { return new KitPart(this); }

void KitPartTemplate::setBoneName(const std::string& name) {
    m_boneId = static_cast<uint16_t>(animationTools::BoneNameTable::getInstance()->addBone(name));
}

std::string KitPartTemplate::getBoneName() {
    // The id goes back to a signed 16-bit value, so an unset bone, 0xFFFF, is looked up as -1.
    return animationTools::BoneNameTable::getInstance()->getBoneName(static_cast<int16_t>(m_boneId));
}

// Team 0 is the default: with entries for 0 and 2, team 1 gets entry 0 and team 2 its own. The
// pointer leads into the map and must not outlive the template.
const std::string* KitPartTemplate::findTeamGeometry(int32_t team) const {
    auto found = m_teamGeometry.find(team);
    if (found == m_teamGeometry.end()) found = m_teamGeometry.find(0);
    return found == m_teamGeometry.end() ? nullptr : &found->second;
}

KitPartTemplate* KitPart::getKitPartTemplate() const {
    // The constructor takes nothing else.
    return static_cast<KitPartTemplate*>(getSimpleTemplate());
}

void KitPart::setTeam(int32_t team) {
    m_team = team;
    if (const std::string* geometry = getKitPartTemplate()->findTeamGeometry(team))
        setGeometryFromTemplate(this, *geometry);
}

namespace kitpart {
namespace {

using T = KitPartTemplate;

// Active kit part templates too.
constexpr auto& kitPart = activeTemplateOf<T, CID_KitPartTemplate>;

ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFKitPart, row); }

ConsoleProperty<&T::getBoneName, &T::setBoneName> s_boneName(at(1), "boneName", &kitPart);
ConsoleProperty<&T::getCopyLinksCount, &T::setCopyLinksCount> s_copyLinksCount(at(2), "copyLinksCount", &kitPart);
ConsoleMethod<&T::setTeamGeometry> s_setTeamGeometry(at(3), "setTeamGeometry", &kitPart);

}  // namespace
}  // namespace kitpart

}  // namespace kesk::orn2::world
