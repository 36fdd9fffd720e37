/*
 * Keeps a queue of prepared places for each of two sides and turns the oldest place of a side into
 * a bot by running a console script. addPlacement fills a queue; spawnBot takes its front entry,
 * hands it to the script as text and then asks the bot manager which bot was added last, because
 * the script run itself does not return the bot. The name is drawn before the run and set on the
 * bot afterwards.
 */
#include "AI/BotPlacements.h"

#include <cstdio>

#include "AI/AIMain.h"
#include "AI/AIPlayerRef.h"
#include "AI/Bot.h"
#include "AI/BotManager.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/IAIGame.h"

namespace kesk::vd::ai {

BotPlacements botPlacements;

namespace botplacements {
namespace {

// Six significant digits at most are kept per part: (10, 2.5, -3) becomes "10/2.5/-3" and
// 1234.5678 becomes 1234.57. Three such parts fit the buffer easily.
std::string joined(const orn2::Vec3& v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g/%g/%g", double(v.x), double(v.y), double(v.z));
    return text;
}

BotManager* manager() {
    AIMain* main = AIMain::getInstance();
    return main ? main->getBotManager() : nullptr;
}

// The callback reports whether a player already bears a name. Without a player manager no name
// counts as taken; without a game the result is empty, and spawnBot then leaves the bot's name
// alone.
std::string randomNameForTeam(int32_t team) {
    IAIGame* server = aiGame();
    if (!server) return {};
    orn2::world::IPlayerManager* players = orn2::world::playerManager;
    return server->getRandomNameForTeam(team, [players](const std::string& name) {
        return players && players->findPlayerByName(name) != nullptr;
    });
}

}  // namespace
}  // namespace botplacements

std::list<BotPlacement>* BotPlacements::listOf(int32_t side) {
    return side == 1 || side == 2 ? &m_placements[side - 1] : nullptr;
}

const std::list<BotPlacement>* BotPlacements::getPlacements(int32_t side) const {
    return side == 1 || side == 2 ? &m_placements[side - 1] : nullptr;
}

bool BotPlacements::addPlacement(const std::string& name, const orn2::Vec3& position, const orn2::Vec3& rotation,
                                 const std::string& scriptArg4, int32_t side, const std::string& scriptArg7) {
    std::list<BotPlacement>* list = listOf(side);
    if (!list) return false;
    list->push_back({name, position, rotation, scriptArg4, scriptArg7});
    return true;
}

bool BotPlacements::spawnBot(int32_t side) {
    std::list<BotPlacement>* list = listOf(side);
    if (!list || list->empty()) return false;
    const std::string name = botplacements::randomNameForTeam(side);
    // Copied, because pop_front destroys the entry. It is gone before the script runs, so a failed
    // run uses it up too.
    const BotPlacement placement = list->front();
    list->pop_front();
    BotManager* bots = botplacements::manager();
    // A script that adds nobody must not rename the bot added before it.
    if (bots) bots->clearLastAddedBot();
    const std::string arguments[8] = {placement.name,
                                      botplacements::joined(placement.position),
                                      botplacements::joined(placement.rotation),
                                      placement.scriptArg4,
                                      std::to_string(side),
                                      std::to_string(bots ? bots->getBotCount() : 0u),
                                      placement.scriptArg7,
                                      std::string()};
    // Named from the root, as the game's own scripts are, whichever script asked for the spawn.
    const std::string workingPath = orn2::io::mainConsole.getWorkingPath();
    orn2::io::mainConsole.setWorkingPath(std::string());
    const bool ran = orn2::io::mainConsole.runFile(c_spawnScript, arguments, orn2::io::consoleScratchResult);
    orn2::io::mainConsole.setWorkingPath(workingPath);
    // A missing or broken script is the console's to report.
    if (!ran) orn2::io::mainConsole.print(orn2::io::consoleScratchResult);
    // The script may have ended the AI.
    bots = botplacements::manager();
    Bot* added = bots ? bots->getLastAddedBot() : nullptr;
    // A bot added by a script that then failed is still named below, though the answer is false.
    if (!added) return false;
    if (!name.empty()) added->setName(name);
    return ran;
}

}  // namespace kesk::vd::ai
