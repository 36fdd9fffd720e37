/*
 * Makes item templates and the items built from them, and gives the console access to some of the
 * template's fields. Class and interface queries answer for the item level first and then pass to
 * the bundle template, so a derived template can chain through them. The console fields are
 * file-scope objects that work through the active template.
 */
#include "Engine/World/Kits/ItemTemplate.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/Kits/Item.h"

namespace kesk::orn2::world {

IBase* ItemTemplate::create(uint32_t interfaceId, uint32_t outer) {
    // An outer object is refused: a template is made only to stand on its own.
    if (outer != 0) return nullptr;
    return answerOrRelease(new ItemTemplate(), interfaceId);
}

IBase* ItemTemplate::queryInterface(uint32_t iid) {
    if (iid == IID_IItemTemplate) return interfaceOf<IItemTemplate>(this);
    return BundleTemplate::queryInterface(iid);
}

IObjectTemplate* ItemTemplate::queryClass(uint32_t classId) {
    if (classId == CID_ItemTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* ItemTemplate::createObject() { return new Item(this); }

namespace itemtemplate {
namespace {

using T = ItemTemplate;

// Kits and flags are item templates too.
constexpr auto& item = activeTemplateOf<T, CID_ItemTemplate>;

ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFItem, row); }

ConsoleField<&T::m_itemType> s_itemType(at(1), "itemType", &item);
ConsoleField<&T::m_yawSpeed> s_yawSpeed(at(2), "yawSpeed", &item);
ConsoleField<&T::m_team> s_team(at(3), "team", &item);
ConsoleField<&T::m_teamChange> s_teamChange(at(4), "teamChange", &item);

}  // namespace
}  // namespace itemtemplate

}  // namespace kesk::orn2::world
