/*
 * Binds console commands to the level-of-detail selector templates, to one renderer factor and to
 * the selector name of an object template. The file-scope objects near the end are built with one
 * shared list and, where they work on an object, with a function that finds it. Editing goes
 * through the manager's active template: create or active chooses it and the commands after that
 * change it, so the order of lines in a script matters. Saving and printing both use the
 * templates' own script output.
 */
#include "Engine/World/Lod/LodSelectorTemplateCommands.h"

#include <cstdint>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/File/ScriptFiles.h"
#include "Engine/Io/File/ServerPath.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Lod/LodObjectTemplate.h"

namespace kesk::orn2::world {

// The list is a local static, so it is built on first use and exists before the file-scope objects
// below are constructed with it.
ConsoleObjectList& lodConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

bool saveAllLodSelectorTemplates(const std::string& path) {
    // The name comes from console text, which also arrives from the remote console.
    std::string target;
    // The path is checked before anything is saved, and from here on the resolved target is used
    // instead of the typed text.
    if (!io::resolveServerRelativePath(path, target)) {
        VD_LOG(c_DTWarning) << "LodSelectorTemplate.saveAll: refused \"" << path
                            << "\": only paths inside the server folder are allowed";
        return false;
    }
    return io::saveScriptFile(target, queryAs<IConsoleSaveable>(lodSelectorTemplateManager, IID_IConsoleSaveable));
}

std::string printActiveLodSelectorTemplate() {
    // The pointer is borrowed: the manager keeps the reference, so nothing is released here.
    ILodSelectorTemplate* active = lodSelectorTemplateManager ? lodSelectorTemplateManager->getActiveTemplate() : nullptr;
    return io::scriptTextOf(queryAs<IConsoleSaveable>(active, IID_IConsoleSaveable));
}

namespace lodselectortemplatecommands {
namespace {

// The kind is appended to the class prefix, so "DistanceSelector" looks up
// "kesk.orn2.world.LodSelectorTemplate.DistanceSelector". An unknown kind returns before the
// manager is asked and leaves the active template as it was, while a name already taken reaches
// createTemplate, which clears it.
ILodSelectorTemplate* create(const std::string& kind, const std::string& name) {
    uint32_t classId = 0;
    if (!classManager || !classManager->getClassId(c_lodSelectorTemplateClassPrefix + kind, classId)) return nullptr;
    return lodSelectorTemplateManager ? lodSelectorTemplateManager->createTemplate(classId, name) : nullptr;
}

// A function, not the pointer's value, is handed to the commands, because the manager is still
// null when these file-scope objects are constructed.
ILodSelectorTemplateManager* manager() { return lodSelectorTemplateManager; }

// The active template while it is of the kind the interface names; the kind's commands are active only then.
template <typename I, uint32_t Iid>
I* activeAs() {
    ILodSelectorTemplate* active = lodSelectorTemplateManager ? lodSelectorTemplateManager->getActiveTemplate() : nullptr;
    return queryAs<I>(active, Iid);
}

// This goes by the active object template, which is separate from the active selector template
// used by the other finders.
ILodObjectTemplate* activeLodObjectTemplate() {
    IObjectTemplate* active = objectTemplateManager ? objectTemplateManager->getActiveTemplate() : nullptr;
    return queryAs<ILodObjectTemplate>(active, IID_ILodObjectTemplate);
}

using Manager = ILodSelectorTemplateManager;
using Dist = IDistLodSelectorTemplate;
using Compare = ICompareLodSelectorTemplate;
using DistCompare = IDistCompareLodSelectorTemplate;
using DistCompare2 = IDistCompareLodSelectorTemplate2;
// Each reference gives one instantiation a short name, and taking its address yields an ordinary
// function pointer for the commands below.
constexpr auto& activeDist = activeAs<Dist, IID_IDistLodSelectorTemplate>;
constexpr auto& activeCompare = activeAs<Compare, IID_ICompareLodSelectorTemplate>;
constexpr auto& activeDistCompare = activeAs<DistCompare, IID_IDistCompareLodSelectorTemplate>;
constexpr auto& activeDistCompare2 = activeAs<DistCompare2, IID_IDistCompareLodSelectorTemplate2>;
constexpr auto& activeSelectorTemplate = activeAs<ILodSelectorTemplate, IID_ILodSelectorTemplate>;
constexpr auto& activePathTemplate = activeAs<IPathLodSelectorTemplate, IID_IPathLodSelectorTemplate>;

// This must stay above the objects below, since file-scope objects in one file are constructed
// from top to bottom and they use the reference.
ConsoleObjectList& list = lodConsoleObjects();

ConsoleCategory s_rendererCategory("Renderer", c_fullAccess);
ConsoleField<&lodObjectDistanceLodFactor> s_distanceLodFactor(list, "lodObjectDistanceLodFactor");

// A category covers the commands declared after it, so moving a command across one of these lines
// changes the name it is called by.
ConsoleCategory s_selectorCategory("LodSelectorTemplate", c_fullAccess);
ConsoleMethod<&saveAllLodSelectorTemplates> s_saveAll(list, "saveAll", "LodSelectorTemplates.con");
ConsoleMethod<&create> s_create(list, "create");
ConsoleMethod<&printActiveLodSelectorTemplate> s_printScript(list, "printScript");
ConsoleMethod<&Manager::removeAllTemplates> s_deleteAll(list, "deleteAll", &manager);
// Text is turned into a template by getTemplate, so a kind name without a template makes one here,
// and an unknown word clears the active template.
ConsoleProperty<&Manager::getActiveTemplate, &Manager::setActiveTemplate> s_active(list, "active", &manager);
ConsoleReadOnlyProperty<&ILodSelectorTemplate::getName> s_name(list, "name", &activeSelectorTemplate);
ConsoleProperty<&IPathLodSelectorTemplate::getPath, &IPathLodSelectorTemplate::setPath> s_path(list, "path",
                                                                                               &activePathTemplate);

// The same command names recur for several kinds. A template answers just its own kind's interface
// id, so at most one of the four finders gives an object for a given active template.
ConsoleMethod<&Dist::addLodDistance> s_distAddDistance(list, "addLodDistance", &activeDist);
ConsoleMethod<&Dist::getLodDistance> s_distGetDistance(list, "getLodDistance", &activeDist);
ConsoleMethod<&Dist::getLodLevelCount> s_distLevelCount(list, "getLodLevelCount", &activeDist);

ConsoleMethod<&Compare::addLodComparison> s_compareAddComparison(list, "addLodComparison", &activeCompare);
ConsoleMethod<&Compare::getLodComparison> s_compareGetComparison(list, "getLodComparison", &activeCompare);
ConsoleMethod<&Compare::getLodLevelCount> s_compareLevelCount(list, "getLodLevelCount", &activeCompare);

ConsoleMethod<&DistCompare::addLodComparison> s_dcAddComparison(list, "addLodComparison", &activeDistCompare);
// For this kind a second call replaces the single limit, while addLodComparison keeps adding
// values.
ConsoleMethod<&DistCompare::addLodDistance> s_dcAddDistance(list, "addLodDistance", &activeDistCompare);
ConsoleMethod<&DistCompare::getLodComparison> s_dcGetComparison(list, "getLodComparison", &activeDistCompare);
ConsoleMethod<&DistCompare::getLodLevelCount> s_dcLevelCount(list, "getLodLevelCount", &activeDistCompare);

// Here the roles are swapped: the comparison is a single value that is replaced, and the distances
// are the growing list.
ConsoleMethod<&DistCompare2::addLodComparison> s_dc2AddComparison(list, "addLodComparison", &activeDistCompare2);
ConsoleMethod<&DistCompare2::addLodDistance> s_dc2AddDistance(list, "addLodDistance", &activeDistCompare2);
ConsoleMethod<&DistCompare2::getLodDistance> s_dc2GetDistance(list, "getLodDistance", &activeDistCompare2);
ConsoleMethod<&DistCompare2::getLodLevelCount> s_dc2LevelCount(list, "getLodLevelCount", &activeDistCompare2);
ConsoleProperty<&DistCompare2::hasDestroyedLod, &DistCompare2::setHasDestroyedLod> s_dc2HasDestroyedLod(
    list, "hasDestroyedLod", &activeDistCompare2);

ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);
// Just the name is stored, so the selector template need not exist yet when this line of a script
// runs.
ConsoleProperty<&ILodObjectTemplate::getLodSelectorName, &ILodObjectTemplate::setLodSelectorName> s_lodSelector(
    list, "lodSelector", &activeLodObjectTemplate);

}  // namespace
}  // namespace lodselectortemplatecommands

}  // namespace kesk::orn2::world
