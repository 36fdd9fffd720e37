/*
 * Reports the io module's classes and singletons to the engine, and connects its commands, clock
 * and constants to the consoles and locks. The two getters only append to the caller's vector, so
 * entries already in it stay. init does the connecting, and shutdown takes back the commands
 * alone.
 */
#include "Engine/Io/Module.h"

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/Mutex.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/File/AsyncMultiStreamer.h"
#include "Engine/Io/File/FileChangeManager.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/INetworkableInfoManager.h"
#include "Engine/Io/Input/InputRecords.h"
#include "Engine/Io/IoConsoleObjects.h"
#include "Engine/Io/IoConstants.h"
#include "Engine/Io/NullManagers.h"

namespace kesk::orn2::io {

void Module::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back(controlMapClassInfo());
    classes.push_back(nullInputDeviceManagerClassInfo());
    classes.push_back({CID_NullResourceManager, c_nullResourceManagerClassName, createObject<NullResourceManager>});
    classes.push_back({CID_NullCacheManager, c_nullCacheManagerClassName, createObject<NullCacheManager>});
    classes.push_back(controlMapManagerClassInfo());
}

void Module::getSingletons(std::vector<SingletonInfo>& singletons) {
    singletons.push_back({"FileManager", holderOf(&fileManager), IID_IFileManager, CID_FileManager});
    singletons.push_back(
        {"FileChangeManager", holderOf(&fileChangeManager), IID_IFileChangeManager, CID_FileChangeManager});
    // The resource and cache managers name the Null classes that getClasses reports with their
    // factories.
    singletons.push_back(
        {"ResourceManager", holderOf(&resourceManager), IID_IResourceManager, CID_NullResourceManager});
    singletons.push_back({"CacheManager", holderOf(&cacheManager), IID_ICacheManager, CID_NullCacheManager});
    singletons.push_back(
        {"AsyncMultiStreamer", holderOf(&asyncMultiStreamer), IID_IAsyncMultiStreamer, CID_AsyncMultiStreamer});
    singletons.push_back(inputDeviceManagerSingletonInfo());
    singletons.push_back(controlMapManagerSingletonInfo());
    singletons.push_back({"NetworkableInfoManager", holderOf(&networkableInfoManager), IID_INetworkableInfoManager,
                          CID_NetworkableInfoManager});
}

bool Module::init() {
    consoleRegistry.registerConsoleObjects(ioCommandList());
    consoleRegistry.addTypeAlias("std::string", "string");
    // Has to run before setMutexClock hands getSystemTime to the locks, so that the timer is set
    // up by the time a lock deadline reads it.
    initSystemTimer();
    // The first start of the clock: from here on lock deadlines follow the engine's time.
    setMutexClock(getSystemTime);
    defineIoConsoleConstants();
    return true;
}

bool Module::shutdown() {
    // ioCommandList builds its list once, so this is the very list that init registered. The type
    // alias, the mutex clock and the constants are left in place.
    consoleRegistry.unregisterConsoleObjects(ioCommandList());
    return true;
}

}  // namespace kesk::orn2::io
