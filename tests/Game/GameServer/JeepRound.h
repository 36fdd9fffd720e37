/*
 * Drives the real game server against fake seats, cameras, kits and a bot manager, and records
 * what the server asked of them. The fakes append short texts to one shared log, so a test can
 * check both what happened and in which order; the cameras keep their own lists instead. The
 * player must first be put in the soldier, because a seat takes the player's current vehicle as
 * the body to hand back on exit. Setting up and seating clear the log at their end, which leaves a
 * test only the entries it causes itself. The fakes ignore reference counts and are owned by the
 * fixture, whose teardown unhooks the players before destroying them.
 */
#pragma once
// A playing round with one jeep of three positions (driver, gunner, rear), a soldier the player sits in, and their
// cameras, which log what reaches them: the round of the player's buttons and of the cameras the server moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/Vec2.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/Armor.h"
#include "Engine/World/Camera.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/World/IItemObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerControlObjectTemplate.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/VehicleFinder.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"
#include "Game/GameServer/IdNetworkable.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/Players/PlayerFakes.h"
#include "support/RestoreGlobal.h"


namespace kesk::vd::jeepround {

namespace world = orn2::world;
namespace io = orn2::io;
using orn2::Mat4;
using orn2::Vec3;
using Log = std::vector<std::string>;

// A template of a class that answers its class as the rules ask for it, with the settings of a vehicle position.
class KindTemplate final : public playertest::ClassTemplate {
public:
    // The settings come from the engine's own factory with one reference, which the destructor
    // gives back.
    KindTemplate(std::string name, uint32_t classId)
        : ClassTemplate(std::move(name), classId),
          settings(dynamic_cast<world::PlayerControlObjectTemplate*>(
              world::PlayerControlObjectTemplate::create(world::IID_IObjectTemplate, 0))) {}
    ~KindTemplate() override { settings->release(); }
    // Not copyable: two copies would share the settings and release the same reference twice.
    KindTemplate(const KindTemplate&) = delete;
    KindTemplate& operator=(const KindTemplate&) = delete;
    orn2::IBase* queryInterface(uint32_t iid) override {
        // The caller gets the settings object here, not this template, so values a test writes
        // into settings are the ones the rules read.
        if (iid == world::IID_IPlayerControlObjectTemplate) return settings->queryInterface(iid);
        return ClassTemplate::queryInterface(iid);
    }
    world::IObjectTemplate* queryClass(uint32_t classId) override {
        // The jeep template answers its own class id; it answers CID_SimpleObjectTemplate as well
        // only while takesDamage is true. Any other id gives null.
        return classId == getClassId() || (classId == world::CID_SimpleObjectTemplate && takesDamage) ? this : nullptr;
    }

    world::PlayerControlObjectTemplate* settings;
    // A simple object's kind: its objects take damage.
    bool takesDamage = false;
};

// A view camera that takes only the modes it is given, noting every mode offered.
class ViewCamera final : public world::ICameraObject {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        // Once view is set, a query for the world object leads to that other object. With view
        // null it falls through to the next line and gives null.
        if (iid == world::IID_IObject && view) return orn2::interfaceOf<world::IObject>(view);
        return iid == orn2::IID_IBase || iid == world::IID_ICameraObject ? this : nullptr;
    }
    bool updateCamera(float, Mat4&) override { return false; }
    bool setViewMode(int32_t mode, int32_t, bool useHudOffset) override {
        // Noted before the check, so refused modes are listed too. Offering 5 and then 12 with the
        // default accepts leaves offered as 5, 12 and viewMode as 12.
        offered.push_back(mode);
        // A refusal leaves both the mode and the nose setting as they were.
        if (!accepts.count(mode)) return false;
        viewMode = mode;
        nose = useHudOffset;
        return true;
    }
    int32_t getViewMode() override { return viewMode; }
    bool getUseHudOffset() override { return nose; }
    void setUseHudOffset(bool on) override { nose = on; }
    bool getCameraFlag() override { return false; }
    void setCameraFlag(bool) override {}
    int32_t getCameraId() override { return 0; }
    void restorePreviousViewMode() override {}
    void setTargetObjectId(int32_t) override {}
    int32_t getTargetObjectId() override { return -1; }
    void setCameraMatrix(const Mat4& m) override { matrix = m; }
    const Mat4* getCameraMatrix() override { return &matrix; }
    bool isToggleMouseLook() override { return false; }
    bool setSoldierAnimationState(int32_t) override { return false; }
    void applyVehicleFov(orn2::RenderView&) override {}
    // Traces are kept in the order they start, each with its matrix and duration.
    void startTrace(const Mat4& m, float duration) override { traces.emplace_back(m, duration); }

    // A test narrows or widens this set to steer which mode the server settles on.
    std::set<int32_t> accepts{0, 3, 12, 13, 14};
    std::vector<int32_t> offered;
    int32_t viewMode = 3;
    bool nose = false;
    Mat4 matrix = Mat4::identity();
    std::vector<std::pair<Mat4, float>> traces;
    // The world object the camera is, whose template places the nose view; null for none.
    world::IObject* view = nullptr;
};

// A position of a vehicle: the player's soldier is hidden inside and handed back on the way out. Entries, exits,
// the camera switch and the messages of the buttons (6 and up) go to the log.
class Position : public playertest::LoggedObject, public world::IPlayerControlObject {
public:
    // The network ids follow the position id: the jeep's driver, gunner and rear get 600, 601 and
    // 602. The log is held by reference and must outlive the position.
    Position(world::IObjectTemplate* objectTemplate, const std::string& name, int32_t id, Log& log)
        : LoggedObject(objectTemplate, name, nullptr), pcoId(id), m_log(log),
          m_networkId(static_cast<uint16_t>(600 + id)) {
        m_cameras = {&camera};
        m_networkable = &m_networkId;
    }
    // Members are destroyed before the base class, so the base's pointer to m_networkId is cleared
    // first.
    ~Position() override { m_networkable = nullptr; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IPlayerControlObject) return static_cast<world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    void handleMessage(uint32_t message, uint32_t) override {
        // Lower message numbers are dropped to keep the log to the buttons. Message 7 to the
        // driver is logged as "driver 7".
        if (message >= 6) m_log.push_back(tag + " " + std::to_string(message));
    }
    world::IPlayer* getPlayer() override { return occupant; }
    world::IObject* getPlayerObject() override { return body; }
    bool isOccupied() override { return occupant != nullptr; }
    bool enter(world::IPlayer* player, bool) override {
        // A taken seat refuses before anything is logged or changed, so a failed entry leaves no
        // trace in the log.
        if (!player || occupant) return false;
        m_log.push_back("enter " + tag);
        occupant = player;
        // Read before setVehicle() replaces it; afterwards the player's vehicle would be this seat
        // and the soldier would be lost to exit().
        body = player->getVehicle();
        player->setVehicle(this, pcoId);
        return true;
    }
    bool exit(bool) override {
        m_log.push_back("exit " + tag);
        // Hands the player back by having the control object at or above the stored body take them
        // in. This has to come before occupant and body are cleared. The soldier logs nothing on
        // entry, so leaving the driver's seat adds just "exit driver". An empty seat logs its exit
        // too and reports success.
        if (occupant && body)
            if (world::IPlayerControlObject* own = world::findControlObjectAbove(body)) own->enter(occupant, false);
        occupant = nullptr;
        body = nullptr;
        return true;
    }
    // Frees the seat without handing the player back and without a log entry. The body is kept, so
    // getPlayerObject() still answers it afterwards.
    world::IObject* detachPlayer() override {
        occupant = nullptr;
        return body;
    }
    int32_t getPcoId() override { return pcoId; }
    const std::vector<world::ICameraObject*>& getCameras() override { return m_cameras; }
    void nextCamera() override { m_log.push_back(tag + " next camera"); }
    // Keyed by position id; the fixture fills it on the driver, the jeep's root, and leaves it
    // empty on the other seats.
    const std::map<int32_t, world::IPlayerControlObject*>& getControlParts() override { return parts; }
    const std::vector<int32_t>& getPcoPosIds() override { return allowed; }
    bool isArtPos() override { return artPos; }

    int32_t pcoId;
    world::IPlayer* occupant = nullptr;
    world::IObject* body = nullptr;
    std::map<int32_t, world::IPlayerControlObject*> parts;
    // Empty until a test fills it.
    std::vector<int32_t> allowed;
    bool artPos = false;
    ViewCamera camera;

protected:
    Log& m_log;

private:
    std::vector<world::ICameraObject*> m_cameras;
    vdtest::IdNetworkable m_networkId;
};

// A soldier: its own one position, a container of items of one type, and whether it is ready for action.
class Soldier final : public Position, public world::IItemContainerObject, public world::IGameSoldier {
public:
    using Position::Position;
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    // Adds the item container to what a position answers; the control object interface still comes
    // from Position.
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IItemContainerObject) return static_cast<world::IItemContainerObject*>(this);
        return Position::queryInterface(iid);
    }
    // Takes the player even when occupant is already set. Entering a jeep seat does not clear the
    // soldier's occupant, so the check Position::enter makes would refuse the player on the way
    // back.
    bool enter(world::IPlayer* player, bool) override {
        if (!player) return false;
        occupant = player;
        player->setVehicle(this, 0);
        return true;
    }
    // Succeeds without clearing occupant and without logging.
    bool exit(bool) override { return true; }
    bool isReadyForAction() override { return ready; }
    bool isAddItemOk(world::IObject*, int32_t) override { return true; }
    void addItem(world::IObject*, int32_t) override {}
    world::IObject* getItem(int32_t) override { return nullptr; }
    world::IObject* removeItem(int32_t) override { return nullptr; }
    // Returns whatever it is given, as if the soldier had been carrying it, while lookups by
    // number find nothing.
    world::IObject* removeItemByObject(world::IObject* item) override { return item; }
    // The container value is the item type itself. It starts at 1, the type lay() gives a kit by
    // default, so the two match unless a test changes one.
    void setContainerValue(int32_t value) override { itemType = value; }
    int32_t getContainerValue() override { return itemType; }

    bool ready = true;
    int32_t itemType = 1;
};

// A kit lying on the ground, of an item type; being picked up goes to the log.
class LyingKit final : public playertest::LoggedObject, public world::IItemObject {
public:
    LyingKit(world::IObjectTemplate* objectTemplate, int32_t type, Log& log)
        : LoggedObject(objectTemplate, "kit", nullptr), itemType(type), m_log(log) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IItemObject) return static_cast<world::IItemObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    // Picking up succeeds for any player and changes nothing but the log; the kit itself stays
    // where it was laid.
    bool attachTo(world::IPlayer*, world::IObject*) override {
        m_log.push_back("kit picked up");
        return true;
    }
    bool detach(world::IPlayer*, world::IObject*) override { return true; }
    void setOwnerId(int32_t) override {}
    int32_t getOwnerId() override { return -1; }
    void setItemType(int32_t type) override { itemType = type; }
    int32_t getItemType() override { return itemType; }
    bool enable() override { return false; }
    void disable() override {}
    int32_t getItemIndex() override { return 0; }
    bool isItem() override { return true; }

    int32_t itemType;

private:
    Log& m_log;
};

// The nearest free position is the driver's, whatever is asked; the asks go to the log.
struct DriverFinder final : world::IVehicleSearch {
    // Becomes the engine's global vehicle search for as long as it lives.
    explicit DriverFinder(Log& log) : m_log(log) { world::VehicleFinder::search = this; }
    // Leaves no search behind rather than restoring an earlier one, so two finders should not
    // overlap.
    ~DriverFinder() override { world::VehicleFinder::search = nullptr; }
    DriverFinder(const DriverFinder&) = delete;
    DriverFinder& operator=(const DriverFinder&) = delete;
    world::IObject* findNearest(const Vec3&, float, int32_t, int32_t, world::IObject**) override { return nullptr; }
    world::IPlayerControlObject* findNearestPosition(const Vec3&, float, int32_t, bool, world::IPlayerControlObject**) override {
        // Logged even when nothing is found, so a test can tell a search that failed from one
        // never made.
        m_log.push_back("search");
        // Once the player drives, further searches give null even though the gunner and rear seats
        // are empty.
        return free && !free->isOccupied() ? free : nullptr;
    }
    world::IPlayerControlObject* isEnterable(world::IObject*, const Vec3&, float, bool) override { return nullptr; }

    world::IPlayerControlObject* free = nullptr;

private:
    Log& m_log;
};

// The bot manager's side of a seat request.
struct RoomAI final : world::IAIMain {
    // Takes over the global bot manager and remembers the one before it. If several are nested
    // they must be destroyed in reverse order, or a stale pointer is put back. The fixture makes
    // none; a test that needs it creates its own.
    explicit RoomAI(Log& log) : m_saved(world::aiMain), m_log(log) { world::aiMain = this; }
    ~RoomAI() override { world::aiMain = m_saved; }
    RoomAI(const RoomAI&) = delete;
    RoomAI& operator=(const RoomAI&) = delete;
    void objectMoved(orn2::IBase*) override {}
    void requestPositionForPlayer(world::IPlayer* human, world::IPlayer* bot) override {
        // The kinds are asked of the players, not taken from the parameter names: a bot asking a
        // human's seat gives "room for a bot from a human".
        m_log.push_back(std::string("room for ") + (human->isAi() ? "a bot" : "a human") + " from " +
                        (bot->isAi() ? "a bot" : "a human"));
    }
    void hearRadioMessage(uint16_t message, int32_t team, int32_t sender, const Vec3& at, bool broadcast) override {
        // Only x is logged, cut to a whole number. Message 5 from player 2 of team 1 at x 100.7,
        // broadcast, reads "heard 5 team 1 from 2 at 100 to all".
        m_log.push_back("heard " + std::to_string(message) + " team " + std::to_string(team) + " from " +
                        std::to_string(sender) + " at " + std::to_string(int(at.x)) +
                        (broadcast ? " to all" : ""));
    }

private:
    world::IAIMain* m_saved;
    Log& m_log;
};

// One round with a jeep (driver 0 at its root, gunner 1 and rear 2 below it) and a player alive in its soldier,
// which stands at 100/1/100 in the grid.
class JeepRound : public vdtest::PlayingRound {
public:
    // The table's rows reach the round through the fixture.
    using vdtest::PlayingRound::addPlayer;
    using vdtest::PlayingRound::game;
    vd::Cameras& cameras() { return game->getCameras(); }

protected:
    // Set in the constructor so that it is in place before PlayingRound::SetUp() runs.
    JeepRound() { m_realCullers = true; }
    void SetUp() override {
        PlayingRound::SetUp();
        // The grid reaches 512 on both axes and the soldier stands at 100/100, so kits laid at
        // distances below 412 stay inside it.
        objects().initGrid(orn2::Vec2(-512.0f, -512.0f), orn2::Vec2(512.0f, 512.0f), 0, Vec3());
        log.clear();
        driver = std::make_unique<Position>(&vehicleTemplate, "driver", 0, log);
        gunner = std::make_unique<Position>(&vehicleTemplate, "gunner", 1, log);
        rear = std::make_unique<Position>(&vehicleTemplate, "rear", 2, log);
        driver->addChild(gunner.get());
        driver->addChild(rear.get());
        // The root lists itself under 0 beside its two children, so a switch of seats can find all
        // three by id.
        driver->parts = {{0, driver.get()}, {1, gunner.get()}, {2, rear.get()}};
        soldier = std::make_unique<Soldier>(&soldierTemplate, "soldier", 0, log);
        soldier->setPosition(Vec3(100.0f, 1.0f, 100.0f));
        player = addPlayer(1);
        player->setAlive(true);
        // Makes the soldier the player's vehicle. Later seats depend on it, as they take their
        // body from there.
        ASSERT_TRUE(game->enterVehicle(player, static_cast<world::IObject*>(soldier.get()), true, false));
        finder = std::make_unique<DriverFinder>(log);
        finder->free = driver.get();
        // Drops whatever the preparation logged.
        log.clear();
    }
    void TearDown() override {
        for (world::IPlayer* listed : world::playerManager->getPlayers())
            if (VDPlayer* each = toVDPlayer(listed); each && each->getFreeCamera()) {
                // Players with a free camera are moved to it, both as current and as default
                // vehicle, so that they no longer point at the soldier or seats destroyed below.
                each->setVehicle(each->getFreeCamera(), -1);
                each->setDefaultVehicle(each->getFreeCamera());
            }
        // Goes before the driver, to which it holds a plain pointer.
        finder.reset();
        kits.clear();
        soldier.reset();
        // The child seats go before the driver they hang from, and the round itself is torn down
        // last, after its objects are gone.
        rear.reset();
        gunner.reset();
        driver.reset();
        PlayingRound::TearDown();
    }

public:
    // The input with those buttons down at those values.
    static PlayerInput press(const std::vector<std::pair<uint32_t, float>>& buttons) {
        PlayerInput input;
        for (const auto& [id, value] : buttons) {
            input.setPresent(id, true);
            input.m_values[id] = value;
        }
        return input;
    }
    // Clears the log after entering, so the entry itself is not seen by the test. A failed
    // assertion returns from this helper only; the calling test goes on.
    void seat(Position& position) {
        ASSERT_TRUE(game->enterVehicle(player, static_cast<world::IObject*>(&position), false, false));
        log.clear();
    }
    // In the object manager's grid, where its queries and lookups find it.
    void place(world::IObject& object, const Vec3& at, uint32_t flags = 0) {
        object.setPosition(at);
        // Colliding before it enters the grid: the grid files it by that.
        object.setFlags(world::hasCollision | flags, 0);
        object.setFlags(world::inGrid, 0);
        // Queueing only notes the object; the update that follows files it, so queries can find it
        // as soon as this returns.
        objects().queueCullerUpdate(&object);
        objects().updateCullers();
    }
    // Distance is measured from the soldier along x: 5 puts the kit at 105/1/100. The returned
    // reference stays valid when more kits are laid, because the vector holds pointers.
    LyingKit& lay(float distance, int32_t type = 1) {
        kits.push_back(std::make_unique<LyingKit>(&kitTemplate, type, log));
        place(*kits.back(), Vec3(100.0f + distance, 1.0f, 100.0f), world::deleteWhenKilled);
        return *kits.back();
    }

    // Declared ahead of the templates and fakes, which makes it the last of them to be destroyed:
    // the fakes keep references to it.
    Log log;
    KindTemplate vehicleTemplate{"jeep", world::CID_PlayerControlObjectTemplate};
    KindTemplate soldierTemplate{"soldier", world::CID_VDSoldierTemplate};
    KindTemplate kitTemplate{"kit", world::CID_KitTemplate};
    std::unique_ptr<Position> driver, gunner, rear;
    std::unique_ptr<Soldier> soldier;
    std::vector<std::unique_ptr<LyingKit>> kits;
    std::unique_ptr<DriverFinder> finder;
    VDPlayer* player = nullptr;
};

}  // namespace kesk::vd::jeepround
