#pragma once
// A game server of its own in a player world with a score manager, under a class registry of its own: what the
// round's tests play in. Everything goes again in reverse order.
#include <cstdint>
#include <memory>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayerWorld.h"

namespace vdtest {

class RoundWorld {
public:
    explicit RoundWorld(kesk::vd::IGameServerOwner& owner, bool realCullers = false) {
        using namespace kesk::orn2;
        m_savedClassManager = classManager;
        classManager = static_cast<IClassManager*>(new ClassManager());
        world = std::make_unique<PlayerWorld>(true, realCullers);
        scores = static_cast<world::ScoreManager*>(static_cast<world::IScoreManager*>(
            createObject<world::ScoreManager>(world::IID_IScoreManager, 0)));
        m_savedScores = world::scoreManager;
        world::scoreManager = scores;
        game = RefPtr<kesk::vd::GameServer>::adopt(new kesk::vd::GameServer());
        game->setOwner(&owner);
        game->init();
        game->setMaxNrOfPlayers(16);
    }
    // A fixture that holds the game server too lets go of it first.
    ~RoundWorld() {
        using namespace kesk::orn2;
        game = nullptr;
        world::scoreManager = m_savedScores;
        scores->release();
        world.reset();
        classManager->release();
        classManager = m_savedClassManager;
    }
    RoundWorld(const RoundWorld&) = delete;
    RoundWorld& operator=(const RoundWorld&) = delete;

    // Game status ticks of the length.
    void ticks(int32_t count, float dt) {
        for (int32_t i = 0; i < count; ++i) game->getRoundFlow().update(dt);
    }
    // Ticks until the status is reached; false when it is not within the count.
    bool tickUntil(int32_t status, int32_t count, float dt) {
        for (int32_t i = 0; i < count && game->getGameStatus() != status; ++i) game->getRoundFlow().update(dt);
        return game->getGameStatus() == status;
    }

    std::unique_ptr<PlayerWorld> world;
    kesk::orn2::world::ScoreManager* scores = nullptr;
    kesk::orn2::RefPtr<kesk::vd::GameServer> game;

private:
    kesk::orn2::IClassManager* m_savedClassManager = nullptr;
    kesk::orn2::world::IScoreManager* m_savedScores = nullptr;
};

}  // namespace vdtest
