#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/IPlayer.h"

namespace kesk::orn2::world {
class ICameraObject;
}

namespace kesk::vd {

constexpr uint32_t CID_VDPlayer = 50154;
constexpr const char* c_vdPlayerClassName = "kesk.vd.VDPlayer";
// The name the player manager lists the class under, and "Player.create" takes.
constexpr const char* c_vdPlayerManagerClassName = "VDPlayer";

// One replicated state of a player. Every field is kept as a 32-bit value; the wire widths are the table's in
// VDPlayer.cpp.
struct VDPlayerRecord {
    float timeStamp = 0.0f;
    int32_t deaths = 0;
    int32_t kills = 0;
    int32_t captures = 0;
    int32_t defences = 0;
    int32_t objectives = 0;
    int32_t objectiveTKs = 0;
    int32_t attacks = 0;
    int32_t tks = 0;
    int32_t score = 0;
    int32_t team = 0;
    int32_t firstPlaces = 0;
    int32_t secondPlaces = 0;
    int32_t thirdPlaces = 0;
    int32_t viewMode = 0;
    int32_t spawnGroup = 0;
    int32_t flagCarrier = 0;
    int32_t firstByte = 0;
    int32_t secondByte = 0;
    int32_t thirdByte = 0;
    int32_t respawnSeconds = 0;
    int32_t value16 = 0;
    int32_t outOfAreaSeconds = 0;
    int32_t kit = 0;
    int32_t cameraByte = 0;

    bool operator==(const VDPlayerRecord&) const = default;
};

// The bits of a player's change mask.
enum VDPlayerStateBit : uint32_t {
    VPSpawnGroup = 0x2,
    VPFlagCarrier = 0x4,
    VPDeaths = 0x8,
    VPKills = 0x10,
    VPCaptures = 0x20,
    VPDefences = 0x40,
    VPObjectives = 0x80,
    VPObjectiveTKs = 0x100,
    VPAttacks = 0x200,
    VPTKs = 0x400,
    VPScore = 0x800,
    VPThirdByte = 0x1000,
    VPRespawn = 0x2000,
    VPFirstByte = 0x4000,
    VPSecondByte = 0x8000,
    VPValue16 = 0x10000,
    VPViewMode = 0x40000,
    VPOutOfArea = 0x80000,
    VPFirstPlaces = 0x100000,
    VPSecondPlaces = 0x200000,
    VPThirdPlaces = 0x400000,
    VPKit = 0x800000,
};

// A count per object-template id.
using TemplateTally = std::map<uint32_t, uint16_t>;

// The name without its control bytes: they would reach listings, logs and the other clients' screens.
std::string printablePlayerName(const std::string& name);

// The game's player: one per human on a connection and one per bot. Besides the engine's player data it keeps
// what the round rules need, the player's action buffer, the parts it controls and the state clients show on
// their scoreboards. One reference count serves every part; the player owns its action buffer and render view.
class VDPlayer final : public orn2::world::IPlayer,
                       public orn2::world::IPlayerGameState,
                       public IPlayer,
                       public orn2::world::IConsoleSaveable,
                       public orn2::world::NetworkableBase {
    VD_IMPLEMENT_REFCOUNT

public:
    static constexpr uint32_t c_maskBits = 24;
    static constexpr uint32_t c_minimumBits = 48;

    VDPlayer();

    orn2::IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_VDPlayer; }

    // The engine's player.
    // Control bytes and DEL are dropped; a name another player has (in any letter case) is refused.
    void setName(const std::string& name) override;
    const std::string& getName() const override { return m_name; }
    uint32_t setFlags(const orn2::world::PlayerFlag& flag) override;
    bool hasFlags(const orn2::world::PlayerFlag& flag) const override;
    void deliver(int32_t, int32_t) override {}
    int32_t getDeliveryKey() const override { return m_group; }
    void setDeliveryKey(int32_t key) override { m_group = key; }
    void handleInput(const PlayerInput& input) override;
    orn2::world::IObject* getDefaultVehicle() override { return m_defaultVehicle; }
    orn2::world::IObject* getVehicle() override { return m_vehicle; }
    orn2::world::ICameraObject* getCamera() override { return m_camera; }
    bool setVehicle(orn2::world::IObject* object, int32_t inputId) override;
    int32_t getVehicleInputId() const override { return m_vehicleInputId; }
    int32_t getId() const override { return m_id; }
    // Only the first id given is kept.
    void setId(int32_t id) override;
    void setNetwork(bool on) override { m_network = on; }
    bool isNetwork() const override { return m_network; }
    void setAi(bool on) override { m_ai = on; }
    bool isAi() const override { return m_ai; }
    orn2::world::IPlayerGameState* getGameState() override { return this; }

    // What the world's rules read.
    int32_t getTeam() const override { return m_team; }
    bool isAlive() const override { return m_alive; }
    orn2::world::ScoreCounters& getRoundStats() override { return m_roundStats; }
    orn2::world::ScoreCounters& getTotalStats() override { return m_totalStats; }
    bool isConnected() const override { return m_joined; }
    double getConnectionTime() const override { return m_joinedTime; }
    bool isFlagCarrier() const override { return m_flagCarrier; }
    orn2::RenderView* getRenderView() override { return m_renderView.get(); }

    // The connection's view.
    bool isRemote() const override { return m_network; }
    void setRemote(bool remote) override { m_network = remote; }
    int32_t getPing() const override { return m_ping; }
    void setPing(int32_t milliseconds) override { m_ping = milliseconds; }
    ActionBuffer& getActionBuffer() override { return m_actionBuffer; }

    // Console script: "VDPlayer.create", then the AI and network flags that are set.
    bool saveAsScript(orn2::io::IStream* out) override;

    // Replication.
    bool init(orn2::world::IObject*) override { return initNetworkState(); }
    void snapshot(uint32_t& mask) override { takeSnapshot(mask); }
    bool write(orn2::io::BitStream& stream, orn2::world::StateBuffer*, uint32_t mask, int32_t, bool) override {
        return writeState(stream, mask);
    }
    void read(orn2::io::BitStream& stream, float timeStamp, bool reset, orn2::world::StateBuffer*, bool) override {
        readState(stream, timeStamp, reset);
    }
    uint32_t minimumBits() override { return c_minimumBits; }

    // Fills the newest record from the player, the team too.
    bool initNetworkState();
    // Records the state, each value brought into its wire range, and ORs in the bits of what changed.
    void takeSnapshot(uint32_t& mask);
    bool writeState(orn2::io::BitStream& stream, uint32_t mask);
    // The receiving side: a bad stream is reported and its record not applied.
    void readState(orn2::io::BitStream& stream, float timeStamp, bool reset);
    // The part the network manager and the ghosts hold; its network id is the player's.
    orn2::world::NetworkableBase* getNetworkable() { return this; }
    const VDPlayerRecord& getNewestRecord() const { return m_ring[m_newest]; }
    // Bits of every player's state written and read since the start.
    static uint64_t getReplicatedBits() { return s_replicatedBits; }
    static uint64_t getReceivedBits() { return s_receivedBits; }

    void setCamera(orn2::world::ICameraObject* camera) { m_camera = camera; }
    // A new team clears the chosen spawn group.
    void setTeam(int32_t team);
    void setDefaultVehicle(orn2::world::IObject* object) { m_defaultVehicle = object; }
    // Enters the camera's player-control object first, when it has one.
    void setFreeCamera(orn2::world::IObject* object);
    orn2::world::IObject* getFreeCamera() const { return m_freeCamera; }
    // Joining also stamps the time.
    void setJoined(bool joined);
    bool isJoined() const { return m_joined; }
    void setIdentity(const std::string& identity) { m_identity = identity; }
    const std::string& getIdentity() const { return m_identity; }
    void setKickReason(const std::string& reason) { m_kickReason = reason; }
    const std::string& getKickReason() const { return m_kickReason; }
    void setRenderView(std::unique_ptr<orn2::RenderView> view) { m_renderView = std::move(view); }
    void setAlive(bool alive) { m_alive = alive; }
    void setRespawnCountdown(float seconds) { m_respawnCountdown = seconds; }
    float getRespawnCountdown() const { return m_respawnCountdown; }
    void setSpawnGroup(int32_t group) { m_spawnGroup = group; }
    int32_t getSpawnGroup() const { return m_spawnGroup; }
    void setKit(int32_t kit) { m_kit = kit; }
    int32_t getKit() const { return m_kit; }
    void setSoldierTemplateName(std::string name) { m_soldierTemplateName = std::move(name); }
    const std::string& getSoldierTemplateName() const { return m_soldierTemplateName; }
    void setInputApplied(bool applied) { m_inputApplied = applied; }
    bool isInputApplied() const { return m_inputApplied; }
    void setFlagCarrier(bool on) override { m_flagCarrier = on; }
    void setReEntryId(int32_t id) { m_reEntryId = id; }
    int32_t getReEntryId() const { return m_reEntryId; }
    void setLastKitPickupTime(double seconds) { m_lastKitPickupTime = seconds; }
    double getLastKitPickupTime() const { return m_lastKitPickupTime; }
    void setLastVehicleUseTime(float seconds) { m_lastVehicleUseTime = seconds; }
    float getLastVehicleUseTime() const { return m_lastVehicleUseTime; }
    void setScoreboardShown(bool on) { m_scoreboardShown = on; }
    bool isScoreboardShown() const { return m_scoreboardShown; }
    void setFireHeld(bool on) { m_fireHeld = on; }
    bool isFireHeld() const { return m_fireHeld; }
    void setAltFireHeld(bool on) { m_altFireHeld = on; }
    bool isAltFireHeld() const { return m_altFireHeld; }
    void setMissedInputCount(int32_t count) { m_missedInputCount = count; }
    int32_t getMissedInputCount() const { return m_missedInputCount; }
    void setOutOfAreaTime(float seconds) { m_outOfAreaTime = seconds; }
    float getOutOfAreaTime() const { return m_outOfAreaTime; }
    void setHitIndicationTime(float seconds) { m_hitIndicationTime = seconds; }
    float getHitIndicationTime() const { return m_hitIndicationTime; }
    // The team killer's id in the low byte, with this mark while the kill still counts among the killer's team
    // kills since its last death; -1 for none.
    static constexpr int32_t c_markCountedSinceDeath = 0x100;
    void setTeamKillPunishMarker(int32_t marker) { m_teamKillPunishMarker = marker; }
    int32_t getTeamKillPunishMarker() const { return m_teamKillPunishMarker; }
    void setTotalTeamKills(int32_t count) { m_totalTeamKills = count; }
    int32_t getTotalTeamKills() const { return m_totalTeamKills; }
    void setTeamKillsSinceDeath(int32_t count) { m_teamKillsSinceDeath = count; }
    int32_t getTeamKillsSinceDeath() const { return m_teamKillsSinceDeath; }
    // Vote kinds 0 to 2; the clock time the player last started one, not above 0 for never.
    void setVoteClock(uint32_t kind, float time) {
        if (kind < m_voteClocks.size()) m_voteClocks[kind] = time;
    }
    float getVoteClock(uint32_t kind) const { return kind < m_voteClocks.size() ? m_voteClocks[kind] : 0.0f; }
    void setPlaceCount(uint32_t place, int32_t count) {
        if (place < m_placeCounts.size()) m_placeCounts[place] = count;
    }
    int32_t getPlaceCount(uint32_t place) const { return place < m_placeCounts.size() ? m_placeCounts[place] : 0; }
    void setReplicatedValue(int32_t value) { m_replicatedValue = value; }
    int32_t getReplicatedValue() const { return m_replicatedValue; }
    void setReplicatedBytes(bool first, bool second, bool third) {
        m_fireHeld = first;
        m_altFireHeld = second;
        m_firstMark.on = third;
    }
    bool getThirdReplicatedByte() const { return m_firstMark.on; }
    const std::vector<orn2::world::IObject*>& getControlledParts() const { return m_controlledParts; }

    // The hit indication, counted down to 0.
    void tickCountdown(float dt);
    // What a new round starts again from; the lasting tallies and total statistics stay.
    void resetRoundStatistics();
    void countVehicleDestroyed(uint32_t templateId);
    void countBulletFired(uint32_t templateId);
    void countBulletGivingDamage(uint32_t templateId);
    // A weapon's shot of the template (a weapon's, or the vehicle's it fired from).
    void countShot(int32_t templateId) { countBulletFired(static_cast<uint32_t>(templateId)); }
    // The player launched itself as a vehicle fired from the weapon whose root object is `rootId`.
    void noteVehicleLaunch(double gameTime, int32_t rootId) {
        m_vehicleLaunchTime = gameTime;
        m_vehicleLaunchRootId = rootId;
    }
    double getVehicleLaunchTime() const { return m_vehicleLaunchTime; }
    int32_t getVehicleLaunchRootId() const { return m_vehicleLaunchRootId; }
    void setVehicleDestroyed(uint32_t templateId, uint16_t count) { m_roundVehiclesDestroyed[templateId] = count; }
    void setBulletsFired(uint32_t templateId, uint16_t count) { m_roundBulletsFired[templateId] = count; }
    void setBulletsGivingDamage(uint32_t templateId, uint16_t count) { m_roundBulletsGivingDamage[templateId] = count; }
    void setTotalVehicleDestroyed(uint32_t templateId, uint16_t count) { m_totalVehiclesDestroyed[templateId] = count; }
    void setTotalBulletsFired(uint32_t templateId, uint16_t count) { m_totalBulletsFired[templateId] = count; }
    void setTotalBulletsGivingDamage(uint32_t templateId, uint16_t count) {
        m_totalBulletsGivingDamage[templateId] = count;
    }
    const TemplateTally& getVehiclesDestroyed() const { return m_roundVehiclesDestroyed; }
    const TemplateTally& getBulletsFired() const { return m_roundBulletsFired; }
    const TemplateTally& getBulletsGivingDamage() const { return m_roundBulletsGivingDamage; }
    const TemplateTally& getTotalVehiclesDestroyed() const { return m_totalVehiclesDestroyed; }
    const TemplateTally& getTotalBulletsFired() const { return m_totalBulletsFired; }
    const TemplateTally& getTotalBulletsGivingDamage() const { return m_totalBulletsGivingDamage; }

    // The hit points of the vehicle's armour; -1 without a vehicle or armour.
    void setVehicleHp(float hitPoints);
    float getVehicleHp();
    void debugStats();
    // Writes "save/<folder>/<number>/<file>.con" under the running mod's folder; false when nothing was written.
    bool saveStats(const std::string& folder, int32_t number, const std::string& file);

protected:
    ~VDPlayer() override = default;

private:
    struct Mark {
        bool on = false;
        double time = -1.0;
    };

    void fillRecord(VDPlayerRecord& record) const;
    void applyRecord(const VDPlayerRecord& record, uint32_t mask);
    void clearControlledParts();
    void collectControlledParts(orn2::world::IObject* object);

    static uint64_t s_replicatedBits;
    static uint64_t s_receivedBits;

    uint32_t m_flags = 0;
    std::string m_name;
    orn2::world::IObject* m_vehicle = nullptr;
    orn2::world::ICameraObject* m_camera = nullptr;
    int32_t m_vehicleInputId = -1;
    int32_t m_id = -1;
    int32_t m_group = 0;
    std::string m_soldierTemplateName;
    std::unique_ptr<orn2::RenderView> m_renderView;
    orn2::world::IObject* m_defaultVehicle = nullptr;
    int32_t m_reEntryId = -1;
    orn2::world::IObject* m_freeCamera = nullptr;
    bool m_ai = false;
    bool m_alive = false;
    int32_t m_team = -1;
    int32_t m_kit = 0;
    double m_lastKitPickupTime = -99999.0;
    float m_respawnCountdown = -1.0f;
    int32_t m_spawnGroup = 0;
    int32_t m_replicatedValue = 0;
    float m_lastVehicleUseTime = -99999.0f;
    bool m_scoreboardShown = false;
    orn2::world::ScoreCounters m_roundStats;
    TemplateTally m_roundVehiclesDestroyed;
    TemplateTally m_roundBulletsFired;
    TemplateTally m_roundBulletsGivingDamage;
    std::array<int32_t, 3> m_placeCounts{};
    orn2::world::ScoreCounters m_totalStats;
    TemplateTally m_totalVehiclesDestroyed;
    TemplateTally m_totalBulletsFired;
    TemplateTally m_totalBulletsGivingDamage;
    bool m_flagCarrier = false;
    std::vector<orn2::world::IObject*> m_controlledParts;
    ActionBuffer m_actionBuffer;
    bool m_fireHeld = false;
    bool m_altFireHeld = false;
    bool m_network = false;
    bool m_inputApplied = false;
    // The first mark's byte is the third replicated byte; the third mark is the joined one.
    Mark m_firstMark;
    Mark m_secondMark;
    bool m_joined = false;
    double m_joinedTime = -1.0;
    std::array<VDPlayerRecord, c_ringSize> m_ring{};
    int32_t m_missedInputCount = 0;
    float m_outOfAreaTime = 0.0f;
    std::array<int32_t, 2> m_areaValues{};
    float m_hitIndicationTime = 0.0f;
    int32_t m_teamKillPunishMarker = -1;
    int32_t m_totalTeamKills = 0;
    int32_t m_teamKillsSinceDeath = 0;
    std::string m_identity;
    std::string m_kickReason;
    std::array<float, 3> m_voteClocks{};
    int32_t m_ping = 0;
    bool m_renaming = false;
    double m_vehicleLaunchTime = -1.0;
    int32_t m_vehicleLaunchRootId = -1;
};

// The game's player behind an engine player; null for none and for a player of another class.
VDPlayer* toVDPlayer(orn2::world::IPlayer* player);
// The same from a connection's player.
VDPlayer* toVDPlayer(IPlayer* player);
inline VDPlayer* toVDPlayer(std::nullptr_t) { return nullptr; }
// The game's player of that id in the player manager; null without one.
VDPlayer* findVDPlayer(int32_t id);
// The machine's own player: none on a dedicated server.
orn2::world::IPlayer* findLocalPlayer();

}  // namespace kesk::vd
