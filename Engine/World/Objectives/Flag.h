#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Vec3.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/Kits/Item.h"
#include "Engine/World/Kits/ItemTemplate.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

class FlagBase;
class IPlayer;

// The item slot a carried flag takes in its carrier's container.
constexpr int32_t c_flagItemIndex = 7;

// A team's flag: an item in the slot of flags, with the reach at which players touch it while it lies away from
// home and the time it may lie there before it goes home by itself. Its item settings are not written back.
class FlagTemplate final : public ItemTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_FlagTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;

    // Left to the scripts; no reach until they set one.
    float m_radius = 0.0f;
    float m_timeToReSpawn = -1.0f;

private:
    FlagTemplate() { m_itemIndex = c_flagItemIndex; }
    ~FlagTemplate() override = default;
};

// A flag is at home at its base, carried by a player of another team, or lying where its carrier died. Lying,
// it counts down the time it may stay away (the count goes on from where it was when it was last taken) and goes
// home when the count falls below 0 or a team mate touches it; an enemy who touches it takes it.
class Flag final : public Item {
public:
    explicit Flag(FlagTemplate* objectTemplate);

    // Joins the object manager's flags for good.
    void init() override;
    void update(float dt, uint32_t updateFlags) override;
    // Taken only by a living player: the base no longer holds it, the player carries it and scores an attack.
    bool attachTo(IPlayer* player, IObject* carrier) override;
    // A living carrier letting go captures it (it goes home); a dead one lets it fall where he lies.
    bool detach(IPlayer* player, IObject* carrier) override;

    // Back at its base, its count restarted and enabled.
    void returnHome();
    void setFlagBase(FlagBase* base) { m_flagBase = base; }
    FlagBase* getFlagBase() const { return m_flagBase; }
    float getRespawnCountdown() const { return m_respawnCountdown; }
    FlagTemplate* getFlagTemplate() const;

private:
    ~Flag() override = default;

    void layOnGround(IPlayer* player);

    float m_respawnCountdown;
    FlagBase* m_flagBase = nullptr;
};

static_assert(sizeof(Flag) <= c_objectPoolElementSize, "Flag does not fit objectPool");

// A team's flag base: where its flag is made and kept, the flag's home offset and rotation (in world axes, not
// turned with the base), and the reach at which enemies take the flag and carriers of the team capture.
class FlagBaseTemplate final : public SimpleObjectTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_FlagBaseTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;

    void setFlagLocation(const Vec3& location, const Vec3& rotation) {
        m_flagLocation = location;
        m_flagRotation = rotation;
    }

    Vec3 m_flagLocation;
    Vec3 m_flagRotation;
    // Left to the scripts, as the reach is.
    int32_t m_team = 0;
    float m_radius = 0.0f;
    std::string m_flagTemplate;

private:
    FlagBaseTemplate() = default;
    ~FlagBaseTemplate() override = default;
};

// Makes its flag at its first update on the server and runs the rules at home once a tick: a carrier of its team
// within reach captures while the flag is home, and the nearest enemy soldier within reach takes it. Only soldiers
// count: a player in a vehicle never does.
class FlagBase final : public SimpleObject {
public:
    explicit FlagBase(FlagBaseTemplate* objectTemplate);

    // A flag at home moves along.
    void setPosition(const Vec3& position) override;
    void update(float dt, uint32_t updateFlags) override;

    // The flag at the home spot with the home rotation.
    void placeFlagAtHome();
    bool isFlagAtHome() const { return m_flagAtHome; }
    void setFlagAtHome(bool atHome) { m_flagAtHome = atHome; }
    Flag* getFlag() const { return m_flag; }
    FlagBaseTemplate* getFlagBaseTemplate() const;

private:
    ~FlagBase() override = default;

    // Fatal on broken mod data: the base names no flag template, or the flag cannot be made.
    void createFlag();
    void moveFlagHome();
    void captureByCarriers();
    void pickUpByNearestEnemy();

    bool m_flagAtHome = true;
    Flag* m_flag = nullptr;
};

static_assert(sizeof(FlagBase) <= c_objectPoolElementSize, "FlagBase does not fit objectPool");

// The soldier the player controls, null when what he controls is not one (a vehicle, nothing).
IObject* controlledSoldierOf(IPlayer* player);

}  // namespace kesk::orn2::world
