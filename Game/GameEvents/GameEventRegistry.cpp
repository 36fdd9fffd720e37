/*
 * Keeps the table that maps a type id to the maker of its event class, and sets up the event pool.
 * Startup registers one static maker per class and creates the pool last; after that, a lookup by
 * id yields a maker that creates empty events or clones templates. Makers and pool are shared by
 * the whole process.
 */
#include "Game/GameEvents/GameEventRegistry.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"

namespace kesk::vd {

std::map<int, GameEventMaker*> gameEventMakers;

namespace {

// One maker per event class, initialized at compile time, so the pointers kept in the table are
// valid whatever the order of static initialization.
template <class T>
constinit GameEventMakerMaker<T> g_maker;

// The id comes from the class's own `c_type`, the same constant `getType` returns, so table and
// events cannot disagree.
template <class T>
void registerMaker() {
    registerGameEventMaker(T::c_type, &g_maker<T>);
}

}  // namespace

// Called by a maker's `clone` before it casts, because a cast to the wrong class would copy
// foreign memory.
void reportForeignClone(GameEventType makerType, GameEventType eventType) {
    VD_LOG_FATAL << "cannot clone a game event of type " << int(eventType) << " with the maker of type "
                 << int(makerType);
}

bool registerGameEventMaker(int type, GameEventMaker* maker) {
    if (gameEventMakers.count(type) != 0) VD_LOG_FATAL << "attempting to register an already registred type";
    // `insert` leaves an existing entry alone, which is what keeps the first maker; assigning
    // through `[]` would replace it.
    gameEventMakers.insert({type, maker});
    return true;
}

GameEventMaker* findGameEventMaker(int type) {
    // Looked up with `find`, since `[]` would add a null entry for an unknown id.
    const auto it = gameEventMakers.find(type);
    return it == gameEventMakers.end() ? nullptr : it->second;
}

void initGameEventSystem() {
    // Every game server constructor calls this; the makers may only be registered once per process.
    static bool makersRegistered = false;
    // Later calls skip registration and create a pool only if none exists, so events still living
    // in the current pool stay valid.
    if (makersRegistered) {
        if (!gameEventPool) gameEventPool = orn2::createMemoryPool(c_gameEventBlockSize, c_gameEventPoolBytes, 0, 0);
        return;
    }
    makersRegistered = true;
    registerMaker<AckEvent>();
    registerMaker<DebugEvent>();
    registerMaker<SimulationEvent>();
    registerMaker<DestroyObjectEvent>();
    registerMaker<CreateObjectEvent>();
    registerMaker<CreateMultipleObjectsEvent>();
    registerMaker<CreatePlayerEvent>();
    registerMaker<SetDefaultVehicleEvent>();
    registerMaker<ExitVehicleEvent>();
    registerMaker<SetVehicleEvent>();
    registerMaker<SetTempCameraEvent>();
    registerMaker<DestroyPlayerEvent>();
    registerMaker<UpdateRateEvent>();
    registerMaker<ConnectionTypeEvent>();
    registerMaker<CreatePlayerAckEvent>();
    registerMaker<FlagHolderEvent>();
    registerMaker<HandlePickupEvent>();
    registerMaker<GameStatusEvent>();
    registerMaker<ControlPointCapturedEvent>();
    registerMaker<ScoreMsgEvent>();
    registerMaker<SpawnRequestEvent>();
    registerMaker<StatsKillsEvent>();
    registerMaker<StatsShotsEvent>();
    registerMaker<StatsHitsEvent>();
    registerMaker<SuicideEvent>();
    registerMaker<DataBaseCompleteEvent>();
    registerMaker<DatabaseCompleteAckEvent>();
    registerMaker<SetLevelEvent>();
    registerMaker<SetTeamEvent>();
    registerMaker<SessionIdEvent>();
    registerMaker<TriggerObjectSpawnerEvent>();
    registerMaker<HitFromPosEvent>();
    registerMaker<RemoteCommandEvent>();
    registerMaker<RadioMessageEvent>();
    registerMaker<VoteEvent>();
    registerMaker<MapEvent>();
    registerMaker<ChangeKitEvent>();
    registerMaker<ChallengeEvent>();
    registerMaker<ChallengeResponseEvent>();
    registerMaker<WelcomeMsgEvent>();
    registerMaker<GameRulesEvent>();
    registerMaker<SetPlayerNameEvent>();
    registerMaker<ResetMapEvent>();
    registerMaker<TimerSyncEvent>();
    registerMaker<ReqScoutCameraEvent>();
    registerMaker<SpecialGameEvent>();
    registerMaker<CheckSumEvent>();
    registerMaker<ServerInfoEvent>();
    registerMaker<ServerInfoEvent2>();
    registerMaker<ChatFragmentEvent>();
    // Until this line has run, creating any event with `new` yields null.
    gameEventPool = orn2::createMemoryPool(c_gameEventBlockSize, c_gameEventPoolBytes, 0, 0);
}

}  // namespace kesk::vd
