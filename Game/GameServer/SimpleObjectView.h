#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "Engine/World/SimpleObjectGame.h"

namespace kesk::vd {

class GameServer;

// What the world's simple objects ask of the game server: whether the level has bots, taking an object out of the
// game, seating a player in or out of what it controls, and the round goals' score events, round status and
// objective time. It answers them while it lives.
//
// Seam: the game's collision rules for contacts and projectile hits come with the hits work; until then a contact
// reaches no rule here, as without a holder.
class SimpleObjectView final : public orn2::world::ISimpleObjectGame {
public:
    explicit SimpleObjectView(GameServer& server);
    ~SimpleObjectView() override;
    SimpleObjectView(const SimpleObjectView&) = delete;
    SimpleObjectView& operator=(const SimpleObjectView&) = delete;

    bool isAiLevel() override;
    bool isNetworked() override { return true; }
    void destroyObject(orn2::world::IObject* object) override;
    void handleCollision(orn2::world::IObject*, orn2::world::IObject*, const orn2::Vec3&, const orn2::Vec3&,
                         const orn2::Vec3&, int32_t, int32_t) override {}
    void handleProjectileCollision(orn2::world::IObject*, orn2::world::IObject*, const orn2::Vec3&,
                                   const orn2::Vec3&, const orn2::Vec3&, int32_t, int32_t) override {}
    // A player the game does not hold is refused.
    bool enterVehicle(orn2::world::IPlayer* player, orn2::IBase* vehicle, bool isDefault, bool isFake) override;
    bool exitVehicle(orn2::world::IPlayer* player, bool isFake) override;

    void handleScoreEvent(orn2::world::IPlayer* player, orn2::world::ScoreEventType type,
                          orn2::world::IPlayer* victim, int32_t weaponId, int32_t extra) override;
    void setGameStatus(int32_t status) override;
    float getObjectiveTicketFactor() override;
    double getGameTime() override;
    void sendSpecialGameEvent(int32_t kind, orn2::world::IPlayer* player) override;
    const std::map<int32_t, std::string>* getKitTable() override;

private:
    GameServer& m_server;
};

}  // namespace kesk::vd
