// A player's round statistics as a "playerStats" script under the mod's save folder.

#include <string>

#include "Engine/Core/StreamHolder.h"
#include "Engine/Io/File/ServerPath.h"
#include "Engine/World/IGameNetworked.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/Game.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

namespace {

void appendLine(std::string& text, const char* command, const std::string& value) {
    text += command;
    text += ' ';
    text += value;
    text += '\n';
}

// Writes one line per template in the form "command name count". A count of 3 for a template named
// Tank, for instance, gives "playerStats.setVehicleDestroyed Tank 3". Without a template manager
// no name can be looked up, so the whole tally is left out.
void appendTally(std::string& text, const char* command, const TemplateTally& tally) {
    if (!orn2::world::objectTemplateManager) return;
    for (const auto& [templateId, count] : tally) {
        // A template deleted since the count has no name to write.
        orn2::world::IObjectTemplate* found = orn2::world::objectTemplateManager->getTemplateById(templateId);
        if (found) appendLine(text, command, found->getName() + " " + std::to_string(count));
    }
}

}  // namespace

// Returns true only when the whole text has been written. It gives up before touching the disk if
// the game is not a Game, has no owner, or the path is refused.
bool VDPlayer::saveStats(const std::string& folder, int32_t number, const std::string& file) {
    auto* running = dynamic_cast<Game*>(orn2::queryAs<IGame>(game, IID_IGame));
    IGameServerOwner* owner = running ? running->getOwner() : nullptr;
    if (!owner) return false;
    std::string relative;
    // The names become folders: none may climb out of the save folder.
    if (!orn2::io::resolveServerRelativePath("save/" + folder + "/" + std::to_string(number) + "/" + file + ".con",
                                             relative))
        return false;
    // The file is opened before any text is gathered, so a failed open ends the call early.
    orn2::io::StreamHolder out(owner->getModPath() + "/" + relative, orn2::io::FDCreateAlways, orn2::io::FAWrite, 0);
    if (!out.isOpen()) return false;

    std::string text;
    // Level and outcome lines are written only for a networked game. Any other game's file starts
    // directly with the counters.
    if (orn2::queryAs<IGameNetworked>(game, IID_IGameNetworked)) {
        // Null when the running game is not a GameServer. The lines below then write 0 as the
        // campaign score and -1 as the mission number.
        const auto* server = dynamic_cast<const GameServer*>(running);
        const orn2::world::IScoreManager* scores = orn2::world::scoreManager;
        appendLine(text, "playerStats.setCurrentLevel", owner->getCurrentLevelName());
        appendLine(text, "playerStats.setCampaignScores",
                   std::to_string(server ? server->getRules().campaignScore : 0));
        appendLine(text, "playerStats.setMissionNr", std::to_string(server ? server->getRules().missionNumber : -1));
        appendLine(text, "playerStats.setVictoryType", std::to_string(scores ? scores->getVictoryType() : 0));
        appendLine(text, "playerStats.setWinner", std::to_string(scores ? scores->getWinner() : 0));
    }
    // The order of this table is the order of the lines in the file. A new counter needs only a
    // new row here.
    const struct {
        const char* command;
        orn2::world::ScoreCounter counter;
    } counters[] = {
        {"playerStats.setDeaths", orn2::world::SCDeaths},
        {"playerStats.setKills", orn2::world::SCKills},
        {"playerStats.setCaptures", orn2::world::SCCaptures},
        {"playerStats.setDefences", orn2::world::SCDefences},
        {"playerStats.setObjectives", orn2::world::SCObjectives},
        {"playerStats.setObjectiveTKs", orn2::world::SCObjectiveTKs},
        {"playerStats.setAttacks", orn2::world::SCAttacks},
        {"playerStats.setTKs", orn2::world::SCTKs},
        {"playerStats.setScore", orn2::world::SCScore},
    };
    // The counter value is used directly as an index, so m_roundStats must have a slot for each
    // counter in the table.
    for (const auto& counter : counters)
        appendLine(text, counter.command, std::to_string(m_roundStats[counter.counter]));
    appendTally(text, "playerStats.setVehicleDestroyed", m_roundVehiclesDestroyed);
    appendTally(text, "playerStats.setBulletsFired", m_roundBulletsFired);
    appendTally(text, "playerStats.setBulletsGivingDamage", m_roundBulletsGivingDamage);
    // Comparing the written length with the full length makes a short write count as a failure.
    const auto length = static_cast<uint32_t>(text.size());
    return out.write(text.data(), length) == length;
}

}  // namespace kesk::vd
