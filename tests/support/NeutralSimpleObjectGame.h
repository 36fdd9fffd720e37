#pragma once
// A game holder for world tests that only need the world's objects to find one: no bots, an object taken out of
// the game destroys itself, and every rule, seat and round goal answers as no game would. A test overrides what
// it looks at.
#include <cstdint>

#include "Engine/Object/IObject.h"
#include "Engine/Object/SimpleObjectGame.h"

namespace testsupport {

class NeutralSimpleObjectGame : public kesk::orn2::world::ISimpleObjectGame {
public:
    using IBase = kesk::orn2::IBase;
    using IObject = kesk::orn2::world::IObject;
    using IPlayer = kesk::orn2::world::IPlayer;
    using Vec3 = kesk::orn2::Vec3;

    bool isAiLevel() override { return false; }
    void destroyObject(IObject* object) override { object->destroy(); }
    void handleCollision(IObject*, IObject*, const Vec3&, const Vec3&, const Vec3&, int32_t, int32_t) override {}
    void handleProjectileCollision(IObject*, IObject*, const Vec3&, const Vec3&, const Vec3&, int32_t,
                                   int32_t) override {}
    bool enterVehicle(IPlayer*, IBase*, bool, bool) override { return false; }
    bool exitVehicle(IPlayer*, bool) override { return false; }
    void handleScoreEvent(IPlayer*, kesk::orn2::world::ScoreEventType, IPlayer*, int32_t, int32_t) override {}
    void setGameStatus(int32_t) override {}
    float getObjectiveTicketFactor() override { return 1.0f; }
};

}  // namespace testsupport
