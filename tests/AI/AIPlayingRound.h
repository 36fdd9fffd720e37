#pragma once
// A playing round of a real game server with the AI: its handle table and template manager, an initialised AI
// main object (with its environment and bot manager) and the game as the AI's global game, and an AI template
// "seatAI" of a physical plug-in for the round's seats. Bot players are the game's unspawned AI players.
#include <cstdint>
#include <memory>

#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/Players/VDPlayer.h"
#include "support/RestoreGlobal.h"

namespace vdtest {

class AIPlayingRound : public PlayingRound {
protected:
    void SetUp() override {
        PlayingRound::SetUp();
        m_main = std::make_unique<kesk::vd::ai::AIMain>();
        m_main->init(0);
        m_keepGame = std::make_unique<RestoreGlobal<kesk::orn2::IBase*>>(
            kesk::vd::game, static_cast<kesk::orn2::IBase*>(static_cast<kesk::vd::IGame*>(game.get())));
        m_templates.create("seatAI");
        m_templates.findTemplate("seatAI")->addPlugIn(std::make_shared<kesk::vd::ai::AITemplatePhysical>());
    }
    void TearDown() override {
        // The seats, and the AI objects they carry, go while the AI does.
        PlayingRound::TearDown();
        m_keepGame.reset();
        m_main.reset();
    }

    kesk::vd::VDPlayer* bot(int32_t team) {
        const int32_t id = game->createUnspawnedAIPlayer("bot", team);
        return kesk::vd::toVDPlayer(kesk::orn2::world::playerManager->getPlayer(id));
    }

    RestoreGlobal<kesk::vd::ai::AIHandleTable*> m_keepTable{kesk::vd::ai::aiHandleTable, &m_table};
    RestoreGlobal<kesk::vd::ai::AITemplateManager*> m_keepTemplates{kesk::vd::ai::aiTemplateManager, &m_templates};
    kesk::vd::ai::AIHandleTable m_table;
    kesk::vd::ai::AITemplateManager m_templates;
    std::unique_ptr<kesk::vd::ai::AIMain> m_main;
    std::unique_ptr<RestoreGlobal<kesk::orn2::IBase*>> m_keepGame;
};

}  // namespace vdtest
