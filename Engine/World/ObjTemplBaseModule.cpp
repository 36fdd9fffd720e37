#include "Engine/World/ObjTemplBaseModule.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/Camera.h"
#include "Engine/World/EntryPoint.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "Engine/World/RotationalBundle.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/SpawnPoint.h"

namespace kesk::orn2::world {

namespace {

struct BaseTemplateTypeName {
    uint32_t classId;
    const char* name;
};

constexpr BaseTemplateTypeName c_baseTemplateTypeNames[] = {
    {CID_BundleTemplate, "Bundle"},
    {CID_CameraTemplate, "Camera"},
    {CID_EntryPointTemplate, "EntryPoint"},
    {CID_RotationalBundleTemplate, "RotationalBundle"},
    {CID_SimpleObjectTemplate, "SimpleObject"},
    {CID_SpawnPointTemplate, "SpawnPoint"},
    {CID_FreeCameraTemplate, "FreeCamera"},
};


}  // namespace

ConsoleObjectList& objTemplBaseConsoleObjects() {
    static ConsoleObjectList commands;
    return commands;
}

namespace {

// The module's commands follow their markers, in this order.
ConsoleCategory s_gameCategory("Game", c_endUserAccess);
ConsoleField<&FreeCamera::m_enableFreeCamera> s_enableFreeCamera(objTemplBaseConsoleObjects(), "EnableFreeCamera");
ConsoleField<&FreeCamera::m_baseSpeed> s_freeCameraBaseSpeed(objTemplBaseConsoleObjects(), "freeCameraBaseSpeed");
ConsoleField<&FreeCamera::m_slowSpeed> s_freeCameraSlowSpeed(objTemplBaseConsoleObjects(), "freeCameraSlowSpeed");
ConsoleField<&FreeCamera::m_fastSpeed> s_freeCameraFastSpeed(objTemplBaseConsoleObjects(), "freeCameraFastSpeed");
ConsoleCategory s_soundCategory("Sound", c_fullAccess);
ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);

}  // namespace

void ObjTemplBaseModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_ObjectTemplateManager, "kesk.orn2.world.ObjectTemplateManager.Standard",
                       &createObject<ObjectTemplateManager>});
    classes.push_back({CID_BundleTemplate, "kesk.orn2.world.ObjectTemplate.Bundle", &BundleTemplate::create});
    classes.push_back({CID_CameraTemplate, "kesk.orn2.world.ObjectTemplate.Camera", &CameraTemplate::create});
    classes.push_back(
        {CID_EntryPointTemplate, "kesk.orn2.world.ObjectTemplate.EntryPoint", &EntryPointTemplate::create});
    classes.push_back({CID_RotationalBundleTemplate, "kesk.orn2.world.ObjectTemplate.RotationalBundle",
                       &RotationalBundleTemplate::create});
    classes.push_back(
        {CID_SimpleObjectTemplate, "kesk.orn2.world.ObjectTemplate.SimpleObject", &SimpleObjectTemplate::create});
    classes.push_back(
        {CID_SpawnPointTemplate, "kesk.orn2.world.ObjectTemplate.SpawnPoint", &SpawnPointTemplate::create});
    classes.push_back(
        {CID_FreeCameraTemplate, "kesk.orn2.world.ObjectTemplate.FreeCamera", &FreeCameraTemplate::create});
}

bool ObjTemplBaseModule::init() {
    consoleRegistry.registerConsoleObjects(objTemplBaseConsoleObjects());
    if (objectTemplateManager)
        for (const BaseTemplateTypeName& type : c_baseTemplateTypeNames)
            objectTemplateManager->registerTemplateType(type.classId, type.name);
    return true;
}

bool ObjTemplBaseModule::shutdown() {
    consoleRegistry.unregisterConsoleObjects(objTemplBaseConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::world
