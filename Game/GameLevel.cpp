// The game's level loading: the scripts that build a level's world, in their fixed order, and the
// pre-creation of the objects that later creation should find cheap.
#include "Game/GameLevel.h"

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Profiler.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Core/TextBank.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/System.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Objectives/ObjectiveManager.h"
#include "Game/Game.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// Level scripts name their files from the archive root, whatever script started the load.
bool runLevelScript(const std::string& path, const std::string& firstArgument = std::string()) {
    std::string arguments[8];
    arguments[0] = firstArgument;
    const std::string savedWorkingPath = io::mainConsole.getWorkingPath();
    io::mainConsole.setWorkingPath(std::string());
    std::string result;
    const bool ran = io::mainConsole.runFile(path, arguments, result);
    io::mainConsole.setWorkingPath(savedWorkingPath);
    // A missing or broken script is the console's to report; the load goes on.
    if (!ran) io::mainConsole.print(result);
    return ran;
}

}  // namespace

bool isAiScriptPath(const std::string& lowerCasePath) {
    return lowerCasePath.find("/ai/") != std::string::npos || lowerCasePath.find("\\ai\\") != std::string::npos;
}

std::set<std::string> selectObjectScripts(const std::string& folder, const std::list<io::FileInfo>& listing,
                                          bool aiLevel) {
    std::set<std::string> scripts;
    for (const io::FileInfo& entry : listing) {
        if (entry.isDirectory || entry.size == 0 || entry.path.find(".con") == std::string::npos) continue;
        const std::string name = toLowerCase(entry.path);
        // A folder right below the listed one has no separator before it in the listing's relative name.
        if (!aiLevel && (isAiScriptPath("/" + name) || isAiScriptPath("\\" + name))) continue;
        scripts.insert(folder + name);
    }
    return scripts;
}

void Game::runObjectScripts(const std::string& folder) {
    if (!io::fileManager) return;
    io::fileManager->setArchivesOnly(true);
    std::list<io::FileInfo> listing;
    io::fileManager->listDirectory(folder, true, listing);
    for (const std::string& script : selectObjectScripts(folder, listing, isAiLevel())) runLevelScript(script);
    io::fileManager->setArchivesOnly(false);
}

void Game::preCacheLevelObjects() {
    if (!world::objectTemplateManager) return;
    for (int32_t team = 1; team <= 2; ++team) {
        world::IObjectTemplate* skin = world::objectTemplateManager->getTemplate(getTeamSkin(team));
        if (!skin) continue;
        for (int i = 0; i < 3; ++i) {
            if (world::IObject* object = skin->createObject()) {
                object->init();
                object->kill();
            }
        }
    }
    for (const auto& [key, name] : m_kitTemplates)
        if (world::IObjectTemplate* kit = world::objectTemplateManager->getTemplate(name)) kit->preCache();
    if (world::objectManager)
        for (world::IObjectTemplate* spawned : world::objectManager->getSpawnerList())
            if (spawned) spawned->preCache();
}

bool Game::writePrecache() {
    if (!io::fileManager) return false;
    io::INonlinearStream* stream =
        io::fileManager->open(getGameLevelPath() + "PreCache.con", io::FDCreateAlways, io::FAWrite, 0);
    if (!stream) return false;
    std::string text = "Rem\nRem PreCache Objects\nRem\n\nObject.active __VD_NONE__\n";
    if (io::networkManager && world::objectTemplateManager) {
        // The map is keyed by template id, so the script creates them in id order.
        for (const auto& [id, used] : io::networkManager->getPrecacheTemplates()) {
            world::IObjectTemplate* replicated =
                id < 0 ? nullptr : world::objectTemplateManager->getTemplateById(static_cast<uint32_t>(id));
            if (!replicated) continue;
            text += "Object.create " + replicated->getName() + "\nObject.delete\n";
        }
    }
    text += "Object.active __VD_NONE__\n";
    const bool written = stream->write(text.data(), static_cast<uint32_t>(text.size())) == text.size();
    stream->release();
    return written;
}

bool Game::loadLevel(const std::string& levelPath, const std::string& gameModeScript, const std::string& argument) {
    // The level's scripts fill a fresh objective manager; the previous level's goes.
    if (m_gamePlayMode == GPM_OBJECTIVEMODE) world::ObjectiveManager::startNew();
    const bool profiling = profiler && profiler->isEnabled();
    if (profiler) profiler->enable(true);
    m_levelLoadStartTime = io::getSystemTime();
    if (world::spawnPointManager) world::spawnPointManager->clear();
    runLevelScript("vd2740/Game/GlobalSpawnGroups.con");
    if (world::objectTemplateManager) world::objectTemplateManager->removeAllTemplates();

    const std::string initScript = levelPath + "Init.con";
    if (!io::fileManager || !io::fileManager->fileExists(initScript)) {
        // The level comes from the map list, which the host writes: a missing one is refused, not fatal, and
        // the server goes on without a world. The host reads why in the text log.
        VD_LOG(c_DTLog) << "Level init.con file not found: " << initScript
                        << "\n\nThis is usually caused by a missing map."
                        << "\n\nPlease make sure the level exists and is spelled correctly in maplist.con."
                        << "\nFor Linux servers also make sure all paths are lower-case.";
        if (profiler) profiler->enable(profiling);
        return true;
    }
    io::fileManager->addSearchRoot(levelPath);
    if (io::fileManager->fileExists(levelPath + "lexiconAll.dat"))
        textBank.addTable(levelPath + "lexiconAll.dat", true, true);
    runLevelScript(initScript);
    runLevelScript("Animations/AnimationStates.con");
    // The listing does not look through the search roots, so the level's own folder is named.
    runObjectScripts(levelPath + "objects/");
    if (world::objectTemplateManager) world::objectTemplateManager->preCacheTemplates();
    runLevelScript(levelPath + gameModeScript, argument);
    preCacheLevelObjects();
    if (world::objectManager) world::objectManager->deleteKilledObjects();
    if (io::networkManager) io::networkManager->clear();
    runLevelScript(levelPath + "StaticObjects.con");
    runLevelScript("Vd2740/Game/MaterialManagerSettings.con");
    switch (m_gamePlayMode) {
        case GPM_TDM:
            if (!runLevelScript("Vd2740/Game/ScoreManagerSettingsTDM.con"))
                runLevelScript("Vd2740/Game/ScoreManagerSettings.con");
            break;
        case GPM_CTF:
            if (!runLevelScript("Vd2740/Game/ScoreManagerSettingsCTF.con"))
                runLevelScript("Vd2740/Game/ScoreManagerSettings.con");
            break;
        default:
            runLevelScript("Vd2740/Game/ScoreManagerSettings.con");
            break;
    }
    if (profiler) profiler->enable(profiling);
    if (world::objectManager)
        for (const auto& [id, object] : world::objectManager->getAllObjects()) object->updateGeometryTransform();

    const uint32_t history = io::mainConsole.getMaxHistorySize();
    io::mainConsole.setMaxHistorySize(0);
    io::mainConsole.setMaxHistorySize(history);
    for (int i = 0; i < 30; ++i) io::mainConsole.print(" ");
    return true;
}

}  // namespace kesk::vd
