#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Core/Mat4.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/Object/ScoreManagerTypes.h"
#include "Game/ClientConnection/ConnectionType.h"
#include "Game/ClientConnection/IClientEventHandler.h"
#include "Game/Game.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/Bans.h"
#include "Game/GameServer/Cameras.h"
#include "Game/GameServer/Campaign.h"
#include "Game/GameServer/Chat.h"
#include "Game/GameServer/ClientEventBudget.h"
#include "Game/GameServer/Combat/Combat.h"
#include "Game/GameServer/ClientGate.h"
#include "Game/GameServer/ConnectionBandwidth.h"
#include "Game/GameServer/GameRules.h"
#include "Game/GameServer/GhostRefresh.h"
#include "Game/GameServer/HostSettings.h"
#include "Game/GameServer/IAIGame.h"
#include "Game/GameServer/IGameServerOwner.h"
#include "Game/GameServer/JoinCheck.h"
#include "Game/GameServer/JoinHandshake.h"
#include "Game/GameServer/NetworkFigures.h"
#include "Game/GameServer/PacketPump.h"
#include "Game/GameServer/PickupRules.h"
#include "Game/GameServer/PlayerSpawner.h"
#include "Game/GameServer/ProjectileList.h"
#include "Game/GameServer/RoundFlow.h"
#include "Game/GameServer/RoundRules.h"
#include "Game/GameServer/Seats.h"
#include "Game/GameServer/SimpleObjectView.h"
#include "Game/GameServer/SpawnWaves.h"
#include "Game/GameServer/VoteSettings.h"
#include "Game/GameServer/Votes.h"
#include "Game/Ghosts/GhostRecords.h"

namespace kesk::orn2 {
class RenderView;
}
namespace kesk::orn2::io {
class INetServer;
}
namespace kesk::orn2::world {
class FreeCamera;
class IArmor;
class ICameraObject;
class IPlayerControlObject;
class IObject;
class IObjectTemplate;
class IPlayer;
}  // namespace kesk::orn2::world

namespace kesk::vd {

class CreatePlayerEvent;
class ChatFragmentEvent;
struct ChatRecord;
class ActionBuffer;
class GameEvent;
class GameRulesEvent;
class VDPlayer;
class GhostManager;
class IPlayer;

constexpr uint32_t CID_GameServer = 121002;
constexpr const char* c_gameServerClassName = "kesk.vd.gameServer";

// The dedicated server's game: the network server and its clients, the settings of the rounds that the game and
// admin commands read and write, and the round clock. The game, its hosting interface (the ghost refresh's) and
// the game as the bots reach it (IAIGame) count on this one object's reference count.
class GameServer : public Game, public IAIGame, public IClientEventHandler {
    VD_IMPLEMENT_REFCOUNT

public:
    static constexpr int32_t c_maxPlayersCap = 64;

    GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    orn2::IBase* queryInterface(uint32_t interfaceId) override;

    // Resets the round state; it runs at start-up and again at each map restart.
    bool init() override;
    bool loadLevel() override;
    bool shutdown() override;
    // One frame: the players' input into actions, the clients' traffic, the due simulation ticks (more than 9
    // run as one), the ban expiry, the clients' clocks and packets at their update rates, the trim of the
    // action buffers, and last the dead bots queued for removal.
    void update(int32_t dueTicks, float tickLength) override;
    // One tick of the world; always true.
    bool simulateFrame(float tickTime);
    // One buffered action of every player whose client has joined.
    void applyPlayerInputs(float tickTime);
    // Bookkeeping of the action buffer for any player; a game player's input also drives what it controls, or
    // its spectator camera outside the round.
    bool applyPlayerInput(IPlayer& player, float tickTime);
    // A player's action per tick from its raw input; an input list whose player has gone is dropped.
    void readPlayerInputs(int32_t ticks);
    // Every 10 seconds the clients' round clock and the choke; each connection's timers and delivery results.
    void syncTimeAndAcks(float frameTime);
    // A packet to each client whose send time has come.
    void sendToClients();
    // At most 4 actions wait between frames; the older ones count as applied.
    void trimActionBuffers();

    // Chat, radio and the server's messages (Chat.h); the game's own chat operation hands its lines there.
    void handleChatMessage(const ChatRecord& record) override { m_chat.handleChatMessage(record); }
    Chat& getChat() { return m_chat; }

    // Operations on single players.
    //
    // A soldier's request for another kit of its team: a new kit is made and handed over, and the old one goes.
    // Anything else, a kit the level has no template for, or one that cannot be made, is refused.
    void changePlayerKit(orn2::world::IPlayer* player, uint8_t kitType);
    // Items changing holder: flags and kits are logged and told to the admitted clients (PickupRules).
    void handlePickup(orn2::world::IObject* item, orn2::world::IPlayer* player, orn2::world::IObject* carrier) override;
    void handleDrop(orn2::world::IObject* item, orn2::world::IPlayer* player, orn2::world::IObject* carrier) override;
    PickupRules& getPickupRules() { return m_pickups; }
    // Moves the machine's own player to the team; false, and nothing done, without one.
    bool setTeam(int32_t team);
    // The player of that id dies; false when there is none.
    bool killPlayer(int32_t playerId) override;
    // A living player of that id (-1 the machine's own) kills itself, which counts as a team kill; only while
    // playing.
    void suicide(int32_t playerId);
    // The bots that died out of a team too big, each waiting to be removed once it is dead at the end of a frame.
    const std::vector<int32_t>& getBotRemovalQueue() const { return m_botRemovalQueue; }
    // Queues the bot once.
    void queueBotRemoval(int32_t playerId);
    // Kind 0 is the player's special signal, kind 1 its hit indication; other kinds do nothing.
    void sendSpecialGameEvent(int32_t kind, orn2::world::IPlayer* player);
    // Every admitted client triggers its object spawner of that index.
    void triggerObjectSpawner(uint32_t index);

    void onPacketDue(ClientConnection& connection) override { m_ghostRefresh.onPacketDue(connection); }
    // What changed in the replicated objects and what each client ghosts, and the hosting interface that the
    // network manager and the clients' acknowledgements reach (GhostRefresh.h).
    GhostRefresh& getGhostRefresh() { return m_ghostRefresh; }
    // Every connection's ghosts, or only the admitted connections'.
    void forEachGhostManager(bool admittedOnly, const std::function<void(GhostManager&)>& visit);

    // Creates the network server through the class manager and starts hosting; false when one runs already or
    // either step fails.
    bool startServer(const std::string& address, int32_t port, const std::string& password,
                     int32_t scriptMode);
    // Stops and drops the network server; the game goes on without one.
    void disconnect();
    // The network server's password, reserved slots and address, the port and the reconnect slots (HostSettings.h).
    HostSettings& getHostSettings() { return m_host; }
    bool isHosting() const { return m_netServer != nullptr; }
    orn2::io::INetServer* getNetServer() const { return m_netServer; }
    PacketPump* getPacketPump() const { return m_packetPump.get(); }
    // What clients may ask of the server; its limits are the owner's, read every frame, when the owner has them.
    ClientGate& getClientGate() { return m_clientGate; }
    // What each kind of a client's requests may cost the others, and each client's spending; its limits are the
    // owner's too.
    ClientEventBudget& getEventBudget() { return m_eventBudget; }
    // Queues the event on every connection, or only on those that have their world; nothing while not hosting.
    void sendEventToClients(const GameEvent& event, bool admittedOnly);

    // The network server's figures; 0 without one (NetworkFigures.h).
    NetworkFigures& getNetworkFigures() { return m_networkFigures; }
    // Each client's connection type and the choke (ConnectionBandwidth.h).
    ConnectionBandwidth& getConnectionBandwidth() { return m_bandwidth; }

    static constexpr uint32_t c_gameVersion = 1600;
    static constexpr int32_t c_statusPlaying = 1;
    static constexpr int32_t c_statusRoundOver = 2;
    static constexpr int32_t c_statusPreGame = 3;
    static constexpr int32_t c_statusPaused = 4;
    static constexpr int32_t c_statusRestarting = 5;
    // The reason a client is dropped with when the server restarts for the next map.
    static constexpr uint32_t c_serverRestartReason = 25;
    // The connection's game-server flags: its world has been sent, so broadcasts reach it; it has acknowledged
    // that world.
    static constexpr uint32_t c_admittedFlag = 0;
    static bool isAdmitted(const ClientConnection& connection);
    static constexpr uint32_t c_joinedFlag = 1;
    // Set until a map reset is sent, and again when the client acknowledges it.
    static constexpr uint32_t c_mapResetAcknowledgedFlag = 2;
    // Seconds between two scopings of a client's ghosts; the scope reaches this far beyond the view distance,
    // and an object created in a client's view this far.
    static constexpr float c_ghostScopePeriod = 0.1f;
    static constexpr float c_scopeRangeMargin = 20.0f;
    static constexpr float c_creationRangeMargin = 50.0f;
    // The priority that keeps a team-mate's vehicle in scope.
    static constexpr float c_teamVehiclePriority = 0.03f;

    // The clients' side of the join. A new connection is greeted with the server's identity and a challenge.
    void onConnectionCreated(ClientConnection& connection) override;
    std::string onConnectionDropping(int32_t connectionId) override {
        return removeConnectionPlayer(connectionId, true);
    }
    // The events a client sent, in the order sent. Until the challenge is answered only the events of the join
    // are acted on, and nothing of a connection queued for a drop; what every client hears of keeps to the
    // client's paces. Always true.
    bool handleClientEvent(int32_t connectionId, GameEvent* event) override;
    // Sends the client what it needs to load the level and join the round; the connection is then admitted.
    // Nothing for an unknown connection.
    void admitPlayer(int32_t connectionId);
    // Wrong passwords a client may send with remote commands before it is dropped.
    static constexpr int32_t c_maxRefusedCommands = 3;

    // What a joining client is checked against, and what it is handed with the level (JoinCheck.h).
    JoinCheck& getJoinCheck() { return m_joinCheck; }
    const JoinCheck& getJoinCheck() const { return m_joinCheck; }

    // The level and its mode's script; an empty level path means there is no level.
    const std::string& getGameLevelPath() const override { return m_gameLevelPath; }
    void setGameLevelPath(const std::string& path) { m_gameLevelPath = path; }
    const std::string& getGameModeScript() const { return m_gameModeScript; }
    void setGameModeScript(const std::string& fileName) { m_gameModeScript = fileName; }

    // The game status from tick to tick, the round clock and the rounds left (RoundFlow.h).
    RoundFlow& getRoundFlow() { return m_roundFlow; }
    const RoundFlow& getRoundFlow() const { return m_roundFlow; }
    int32_t getTickCounter() const { return m_tickCounter; }
    // The tick counter in seconds.
    double getGameTime() const { return m_tickCounter / 30.0; }

    // The round rules, read here; a rule is written through `setRule`.
    const GameRules& getRules() const { return m_rules; }
    // Writes one round rule, held to its bounds, and carries out what its change asks of the round or the clients
    // (GameRules.h); a refused value changes nothing.
    template <auto Rule>
    void setRule(RuleValue<Rule> value) {
        if (ruleRefuses<Rule>(value)) return;
        m_rules.*Rule = heldRule<Rule>(value);
        if constexpr (ruleEffect<Rule>() != RuleEffect::None) applyRuleEffect(ruleEffect<Rule>());
    }
    // The rules every client is told of; each of these setters tells the admitted ones.
    void setRules(uint32_t timeLimit, uint32_t scoreLimit, uint32_t value, int32_t maxPlayers);
    void setTimeLimit(uint32_t seconds) override;

    // The spawn waves and the pace of the spawn passes (SpawnWaves.h).
    const SpawnWaves& getSpawnWaves() const { return m_waves; }

    // Players: the maximum is the count times the factor, never above 64, and the network server takes it.
    void setMaxNrOfPlayers(int32_t count) override;
    void setMinNrOfPlayers(uint32_t count) { m_minNrOfPlayers = count; }
    void setEnoughPlayers(bool on) { m_minNrOfPlayersReached = on; }

    // The owner clamps its own name-tag distances again.
    void setMaxNameTagDistance(float distance, float scope);

    // Administration.
    // The tagged player counts as a flag carrier; -1 tags nobody. The id is kept even when nobody has it.
    void setTagPlayerId(int32_t id);
    int32_t getTagPlayerId() const { return m_tagPlayerId; }

    // Players. A new player gets a name no other has (cut to 23 characters, then with "_" and its id, then "_0",
    // "_1" and so on), a team, its respawn countdown and a spectator camera it sits in until it spawns. Null, or
    // -1, when the server is full or the id is taken.
    VDPlayer* createRemotePlayer(const std::string& name, int32_t team, int32_t id, const orn2::Vec3& position,
                                 const orn2::Vec3& rotation, bool isAi);
    // A player of no connection: a bot, under the highest id no player or connection has.
    int32_t createPlayer(const std::string& name, int32_t team, std::unique_ptr<orn2::RenderView> renderView,
                         const orn2::Vec3& position, bool isAi);
    int32_t createAIPlayer(const std::string& name, int32_t team, int32_t kitType, const orn2::Vec3& position);
    int32_t createUnspawnedAIPlayer(const std::string& name, int32_t team);
    int32_t updateAI(float tickTime);
    // Everybody is told the old and the new name; a name in use gets the first free "_%d" suffix.
    bool changePlayerName(uint8_t playerId, const std::string& newName);
    // Team 0, or autobalance, lets the player manager choose; a living player that changes team dies.
    void setPlayerTeam(orn2::world::IPlayer* player, int32_t team);
    // Takes the player out of the game and deletes it; false for null.
    bool destroyPlayer(orn2::world::IPlayer* player) override;
    // The bots' names come from the game's name lists.
    std::string getRandomNameForTeam(int32_t team,
                                     const std::function<bool(const std::string&)>& isTaken) const override {
        return Game::getRandomNameForTeam(team, isTaken);
    }
    // One line per player: "Id:%d - ", the name, where it plays from, and whether it is a bot.
    std::string listPlayers() const;
    int32_t getHumanPlayerCount() const { return m_humanPlayerCount; }
    int32_t getPlayerCount() const { return m_playerCount; }
    // The players of a client's world: its own, the others and their teams and vehicles.
    void sendPlayersSnapshot(ClientConnection& connection);
    static CreatePlayerEvent makeCreatePlayerEvent(VDPlayer& player, bool remote);

    // Kept for the life of the process, so a new game server after a restart paces on from the old one.
    struct FrameTiming {
        double lastFrameTime = 0.0;
        float timeSyncCountdown = 0.0f;
    };
    static FrameTiming& frameTiming();

    // Networked objects: everything made at run time that clients must see, and the client-facing queries.
    //
    // Made from the template, placed, given network ids and announced. Null when the template makes nothing, or
    // for a land vehicle or an aircraft (but the one of tool-tip type 36) asked for closer than 2 units to a living
    // human's soldier. With all six values 0 the object keeps its template's placement. With `admittedOnly` a
    // client whose world is still to be sent hears of it only with that world; network id 0 takes free ids.
    orn2::world::IObject* createNetworkedObject(orn2::world::IObjectTemplate* objectTemplate, float x, float y,
                                                float z, float yaw, float pitch, float roll, bool admittedOnly,
                                                uint32_t networkId);
    // Tells the clients what the player controls; nothing while that is its own soldier or nothing replicated.
    // Connection id -1 means every admitted client; false for a connection that does not exist.
    bool sendSetVehicle(orn2::world::IPlayer* player, int32_t connectionId);
    // Starts or stops a client's simulation; -1 means every connection, admitted or not.
    bool sendSimulationEvent(int32_t connectionId, bool running);
    // "bot", "" for an unknown id, "localhost" for a player without a network address, and otherwise the
    // address with its four numbers in the order the clients' reports use.
    std::string getPlayerAddressText(int32_t playerId) const;
    // Whether the player's client has acknowledged its world.
    bool isPlayerJoined(int32_t playerId) const;
    // The template by name, then `createObjectAt`; false for an unknown name or a refused creation.
    bool spawnObjectAt(const std::string& templateName, const orn2::Vec3& position, const orn2::Vec3& rotation);
    // Announced to admitted clients only; the others get it with their world.
    orn2::world::IObject* createObjectAt(orn2::world::IObjectTemplate* objectTemplate, float x, float y, float z,
                                         float yaw, float pitch, float roll);
    // At the camera of the first player that is not a network player; false without one.
    bool spawnObject(const std::string& templateName);
    // `count` objects of the template, each replicated, announced in batches to admitted clients. An object
    // without a networkable is reported and left out. The vector is refilled by every call.
    std::vector<orn2::world::IObject*>& createMultipleObjects(orn2::world::IObjectTemplate* objectTemplate,
                                                              int32_t count);
    // Takes a soldier out of what it drives, tells the clients and kills the object; false when it is dead already.
    bool destroyObject(orn2::world::IObject* object);
    bool destroyObjectByNetworkId(uint16_t networkId);

    // The buttons of an applied action that the game itself acts on, before the input reaches what the player
    // controls: use, fire and alternate fire, the kit pick-up, reload, the scoreboard, the item and seat keys, the
    // vehicle's next camera and, while external views are allowed, the view-mode keys. A seat is asked for only by
    // the keys, never by a number a client names.
    void handlePlayerActions(VDPlayer* player, const PlayerInput& input);

    // The wreck's camera and the follow of an object (Cameras.h).
    Cameras& getCameras() { return m_cameras; }
    // Every permanently replicated networkable to the connection's ghosts.
    void addAllGhosts(ClientConnection& connection);

    // An entry of the event log, through the owner; nothing while its log is closed.
    void logEvent(const std::string& name, int32_t playerId, const std::vector<GameLogParam>& params);
    // Entering and leaving what a player controls, the game's own operations, are the seats' (Seats.h).
    bool enterVehicle(VDPlayer* player, orn2::IBase* vehicle, bool isDefault, bool isFake) override {
        return m_seats.enterVehicle(player, vehicle, isDefault, isFake);
    }
    bool exitVehicle(VDPlayer* player, bool isFake) override { return m_seats.exitVehicle(player, isFake); }
    Seats& getSeats() { return m_seats; }
    // The rules of a fight.
    Combat& getCombat() { return m_combat; }
    const Combat& getCombat() const { return m_combat; }
    // The playing step's upkeep, once per playing tick: bots, respawn countdowns, spawns and waves, then the
    // round's damage; the tickets follow.
    void updatePlayerUpkeep(float dt);
    // Puts a waiting player into the round at its spawn group (the spawner's work); true once its soldier lives
    // with its kit. A human spawns only while playing, and a player at the team-kill limit is kicked instead.
    bool performSpawn(VDPlayer* player) override;
    // The spawn of a connection's player; false only when no connection has the id (a bot's).
    bool spawnPlayer(int32_t playerId) override;
    // A living player's soldier to a point of its chosen group; true when moved.
    bool respawnPlayer(VDPlayer* player);

    // The projectiles in play, which the world lists and unlists through its one road up.
    ProjectileList& getProjectiles() { return m_projectiles; }

    // Kicks, bans and the ban lists (Bans.h).
    Bans& getBans() { return m_bans; }
    // The player of a connection goes with it; the answer is the text its peer is told. Only a connection the
    // receive reports `dropped` is logged as a disconnect: a kick or the end of hosting is the server's own doing.
    std::string removeConnectionPlayer(int32_t connectionId, bool dropped);
    // The player of a connection, once it has one.
    VDPlayer* playerOfConnection(int32_t connectionId) const;
    static VDPlayer* playerOf(const ClientConnection& connection);

    // The players' votes (Votes.h).
    Votes& getVotes() { return m_votes; }

    // Every connection is told; the change to round over closes the round in the event log.
    void setGameStatus(int32_t status) override;
    bool isEnoughPlayers() const { return m_minNrOfPlayersReached; }
    // Bots join while the server has room and the AI wants more; before a round the level's bot placements are
    // tried first.
    void fillBots(bool usePlacements);
    // The rules to every admitted client.
    void broadcastRules();
    // The single-player campaign's score across the rounds (Campaign.h).
    const Campaign& getCampaign() const { return m_campaign; }

private:
    std::vector<orn2::world::IObject*> m_multipleObjects;

protected:
    ~GameServer() override;

private:
    static int32_t& liveServers();
    void answerChallenge(ClientConnection& connection, const GameEvent& event);
    void runRemoteCommand(ClientConnection& connection, const GameEvent& event);
    void sendMapList(ClientConnection& connection);
    void sendWorldSnapshot(ClientConnection& connection);
    // Queues a drop that happens at the end of the receive under way.
    void queueDrop(int32_t connectionId, uint32_t reason);

    void createPlayerForConnection(ClientConnection& connection, const CreatePlayerEvent& event);
    // Once per player, when the server holds both the player and the identity its client answered with.
    void logPlayerKeyHash(const VDPlayer& player);
    // Bots queued for removal that are dead go, with their spectator cameras.
    void removeQueuedBots();
    int32_t findFreePlayerId() const;
    static std::unique_ptr<orn2::RenderView> makePlayerRenderView(float viewDistance);
    // The action buffer of the game's player of that id; null without one.
    ActionBuffer* actionBufferOf(int32_t playerId) const;
    // Outside the round a player's input and the tick move its spectator camera.
    void spectatorInput(VDPlayer& player, const PlayerInput& input, float tickTime);
    void updateSpectatorCamera(VDPlayer& player, float tickTime);
    // Frees every game player still listed; nothing is sent.
    void releaseAllPlayers();
    // The parts of the action buttons (PlayerButtons.cpp).
    void pickUpKit(VDPlayer& player);
    void pressMenuKeys(VDPlayer& player, const PlayerInput& input);
    void pressViewKeys(VDPlayer& player, const PlayerInput& input);
    // The camera's next view mode it accepts after its present one, each offered once.
    static void cycleViewMode(orn2::world::ICameraObject& camera);
    void applyControlledUpdate(orn2::world::IObject* object, float tickTime);
    void applyControlledPhysics(orn2::world::IObject* object, float tickTime);
    void applyControlledResponse(orn2::world::IObject* object, float tickTime);

    // The level's objects that replicate, from both object maps, take their network ids.
    void registerLevelObjects();
    // On an AI level, the level's bot or skirmish script; whether one ran.
    bool runSinglePlayerScripts(int32_t scriptMode);
    // Waits, at most 2 seconds, for the priority daemon to change this process's priority.
    void waitForPriorityDaemon();

    void applyRuleEffect(RuleEffect effect);
    // The rules as a client is told them: the mode value stands for the ticket ratio, the objective factor or the
    // score limit, as the caller decides.
    GameRulesEvent makeRules(float modeValue, uint32_t gameTime) const;
    // Tells the client that the simulation runs.
    void sendRunning(ClientConnection& connection);

    orn2::io::INetServer* m_netServer = nullptr;
    std::unique_ptr<PacketPump> m_packetPump;
    ClientGate m_clientGate;
    ClientEventBudget m_eventBudget;
    HostSettings m_host{*this};
    JoinCheck m_joinCheck;
    std::string m_gameLevelPath;
    std::string m_gameModeScript;
    int32_t m_tickCounter = 0;
    Campaign m_campaign;

    // The spawn waves' window and the pace of the spawn passes.
    SpawnWaves m_waves;
    int32_t m_tagPlayerId = -1;
    GameRules m_rules;
    RoundFlow m_roundFlow{*this, m_rules, m_waves, m_campaign};
    Votes m_votes{*this};
    // Kicks, bans and the ban lists.
    Bans m_bans{*this};
    // The one road up from the world: what its objects, armours, spawn points and cameras ask of the game.
    SimpleObjectView m_simpleObjectView{*this};
    ProjectileList m_projectiles;

    // The playing step's spawn pass: one spawn, of the first player that can, when the pass is due.
    void runSpawnPass();

    // The wreck's camera and the one camera follow of the game.
    Cameras m_cameras{*this};
    // Puts players into the round at their spawn groups.
    PlayerSpawner m_spawner{*this};
    // Flags and kits changing holder.
    PickupRules m_pickups{*this};
    // The rules of a fight: hits, blasts, damage, deaths, score and tickets.
    Combat m_combat{*this};
    // Who sits where.
    Seats m_seats{*this};
    GhostRefresh m_ghostRefresh{*this};
    Chat m_chat{*this};
    NetworkFigures m_networkFigures{*this};
    ConnectionBandwidth m_bandwidth{*this};
    // Player ids, so a bot that goes some other way leaves nothing dangling.
    std::vector<int32_t> m_botRemovalQueue;
};

}  // namespace kesk::vd
