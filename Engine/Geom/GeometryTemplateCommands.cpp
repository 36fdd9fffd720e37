#include "Engine/Geom/GeometryTemplateCommands.h"

#include <string>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/GeometryTemplateConsoleValue.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/ScriptFiles.h"
#include "Engine/Io/File/ServerPath.h"
#include "Engine/Object/IObjectManager.h"

namespace kesk::orn2::geom {

ConsoleObjectList& geometryCoreConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

namespace geometrytemplatecommands {
namespace {

world::IObjectManager* const* objectManagerHolder = nullptr;

// The path comes from console text, which also arrives from the remote console: it must stay inside the server's
// folder. The script is made in memory and written under a temporary name that then replaces the file, so a
// failed write never leaves half a script.
bool saveAll(const std::string& path) {
    std::string target;
    if (!io::resolveServerRelativePath(path, target)) {
        VD_LOG(c_DTWarning) << "GeometryTemplate.saveAll: refused \"" << path
                            << "\": only paths inside the server folder are allowed";
        return false;
    }
    if (!geometryTemplateManager) return false;
    // A manager that cannot save itself still leaves an empty file.
    auto* saveable = queryAs<world::IConsoleSaveable>(geometryTemplateManager, world::IID_IConsoleSaveable);
    if (!saveable) return io::replaceFileWith(target, nullptr, 0);
    return io::saveScriptFile(target, saveable);
}

IGeometryTemplate* create(const std::string& type, const std::string& name) {
    uint32_t classId = 0;
    if (!classManager || !classManager->getClassId(c_geometryTemplateClassPrefix + type, classId)) {
        // Outside a script run from a folder a mistyped word is only refused; inside, the level data is broken.
        const std::string& workingPath = io::mainConsole.getWorkingPath();
        if (!workingPath.empty())
            VD_LOG_FATAL << "GeometryTemplate type:" << type << " not found. File that fails:" << workingPath;
        return nullptr;
    }
    return geometryTemplateManager ? geometryTemplateManager->createTemplate(classId, name) : nullptr;
}

std::string printScript() {
    IGeometryTemplate* active = geometryTemplateManager ? geometryTemplateManager->getActiveTemplate() : nullptr;
    return io::scriptTextOf(queryAs<world::IConsoleSaveable>(active, world::IID_IConsoleSaveable));
}

IGeometryTemplateManager* manager() { return geometryTemplateManager; }

IGeometryTemplate* activeTemplate() {
    IGeometryTemplate* active = geometryTemplateManager ? geometryTemplateManager->getActiveTemplate() : nullptr;
    return queryAs<IGeometryTemplate>(active, IID_IGeometryTemplate);
}

IGeometry* activeObjectGeometry() { return static_cast<IGeometry*>(activeObjectGeometryAs(IID_IGeometry)); }

using Manager = IGeometryTemplateManager;
ConsoleObjectList& list = geometryCoreConsoleObjects();

ConsoleCategory s_geometryTemplateCategory("GeometryTemplate", c_fullAccess);
ConsoleMethod<&saveAll> s_saveAll(list, "saveAll", "GeometryTemplates.con");
ConsoleMethod<&create> s_create(list, "create");
ConsoleMethod<&printScript> s_printScript(list, "printScript");
ConsoleMethod<&Manager::deleteAll> s_deleteAll(list, "deleteAll", &manager);
ConsoleProperty<&Manager::getActiveTemplate, &Manager::setActiveTemplate> s_active(list, "active", &manager);
ConsoleReadOnlyProperty<&IGeometryTemplate::getName> s_name(list, "name", &activeTemplate);

ConsoleCategory s_objectCategory("Object", c_fullAccess);
ConsoleReadOnlyProperty<&IGeometry::getTemplate> s_geometryTemplate(list, "geometry.template",
                                                                       &activeObjectGeometry);

}  // namespace
}  // namespace geometrytemplatecommands

void setObjectManagerHolder(world::IObjectManager* const* holder) {
    geometrytemplatecommands::objectManagerHolder = holder;
}

IBase* activeObjectGeometryAs(uint32_t interfaceId) {
    world::IObjectManager* const* holder = geometrytemplatecommands::objectManagerHolder;
    world::IObjectManager* objects = holder ? *holder : nullptr;
    world::IObject* object = objects ? objects->getActiveObject() : nullptr;
    return object ? static_cast<IBase*>(object->getComponent(IID_IGeometry, interfaceId)) : nullptr;
}

}  // namespace kesk::orn2::geom
