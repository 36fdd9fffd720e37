// The buttons of a player's action that the game server acts on itself, on one jeep of three positions, a soldier
// and their cameras; the camera follow; and the wreck camera of a player that came back to a vehicle.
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

namespace kesk::vd {
namespace playerbuttonstest {
namespace {

namespace world = orn2::world;
namespace io = orn2::io;
using orn2::Mat4;
using orn2::Vec3;
using Log = std::vector<std::string>;

// A template of a class that answers its class as the rules ask for it, with the settings of a vehicle position.
class KindTemplate final : public playertest::ClassTemplate {
public:
    KindTemplate(std::string name, uint32_t classId)
        : ClassTemplate(std::move(name), classId),
          settings(dynamic_cast<world::PlayerControlObjectTemplate*>(
              world::PlayerControlObjectTemplate::create(world::IID_IObjectTemplate, 0))) {}
    ~KindTemplate() override { settings->release(); }
    KindTemplate(const KindTemplate&) = delete;
    KindTemplate& operator=(const KindTemplate&) = delete;
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IPlayerControlObjectTemplate) return settings->queryInterface(iid);
        return ClassTemplate::queryInterface(iid);
    }
    world::IObjectTemplate* queryClass(uint32_t classId) override {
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
        if (iid == world::IID_IObject && view) return orn2::interfaceOf<world::IObject>(view);
        return iid == orn2::IID_IBase || iid == world::IID_ICameraObject ? this : nullptr;
    }
    bool updateCamera(float, Mat4&) override { return false; }
    bool setViewMode(int32_t mode, int32_t, bool useHudOffset) override {
        offered.push_back(mode);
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
    void startTrace(const Mat4& m, float duration) override { traces.emplace_back(m, duration); }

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
    Position(world::IObjectTemplate* objectTemplate, const std::string& name, int32_t id, Log& log)
        : LoggedObject(objectTemplate, name, nullptr), pcoId(id), m_log(log),
          m_networkId(static_cast<uint16_t>(600 + id)) {
        m_cameras = {&camera};
        m_networkable = &m_networkId;
    }
    ~Position() override { m_networkable = nullptr; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IPlayerControlObject) return static_cast<world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    void handleMessage(uint32_t message, uint32_t) override {
        if (message >= 6) m_log.push_back(tag + " " + std::to_string(message));
    }
    world::IPlayer* getPlayer() override { return occupant; }
    world::IObject* getPlayerObject() override { return body; }
    bool isOccupied() override { return occupant != nullptr; }
    bool enter(world::IPlayer* player, bool) override {
        if (!player || occupant) return false;
        m_log.push_back("enter " + tag);
        occupant = player;
        body = player->getVehicle();
        player->setVehicle(this, pcoId);
        return true;
    }
    bool exit(bool) override {
        m_log.push_back("exit " + tag);
        if (occupant && body)
            if (world::IPlayerControlObject* own = world::findControlObjectAbove(body)) own->enter(occupant, false);
        occupant = nullptr;
        body = nullptr;
        return true;
    }
    world::IObject* detachPlayer() override {
        occupant = nullptr;
        return body;
    }
    int32_t getPcoId() override { return pcoId; }
    const std::vector<world::ICameraObject*>& getCameras() override { return m_cameras; }
    void nextCamera() override { m_log.push_back(tag + " next camera"); }
    const std::map<int32_t, world::IPlayerControlObject*>& getControlParts() override { return parts; }
    const std::vector<int32_t>& getPcoPosIds() override { return allowed; }
    bool isArtPos() override { return artPos; }

    int32_t pcoId;
    world::IPlayer* occupant = nullptr;
    world::IObject* body = nullptr;
    std::map<int32_t, world::IPlayerControlObject*> parts;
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
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IItemContainerObject) return static_cast<world::IItemContainerObject*>(this);
        return Position::queryInterface(iid);
    }
    bool enter(world::IPlayer* player, bool) override {
        if (!player) return false;
        occupant = player;
        player->setVehicle(this, 0);
        return true;
    }
    bool exit(bool) override { return true; }
    bool isReadyForAction() override { return ready; }
    bool isAddItemOk(world::IObject*, int32_t) override { return true; }
    void addItem(world::IObject*, int32_t) override {}
    world::IObject* getItem(int32_t) override { return nullptr; }
    world::IObject* removeItem(int32_t) override { return nullptr; }
    world::IObject* removeItemByObject(world::IObject* item) override { return item; }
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
    explicit DriverFinder(Log& log) : m_log(log) { world::VehicleFinder::search = this; }
    ~DriverFinder() override { world::VehicleFinder::search = nullptr; }
    DriverFinder(const DriverFinder&) = delete;
    DriverFinder& operator=(const DriverFinder&) = delete;
    world::IObject* findNearest(const Vec3&, float, int32_t, int32_t, world::IObject**) override { return nullptr; }
    world::IPlayerControlObject* findNearestPosition(const Vec3&, float, int32_t, bool, world::IPlayerControlObject**) override {
        m_log.push_back("search");
        return free && !free->isOccupied() ? free : nullptr;
    }
    world::IPlayerControlObject* isEnterable(world::IObject*, const Vec3&, float, bool) override { return nullptr; }

    world::IPlayerControlObject* free = nullptr;

private:
    Log& m_log;
};

// The bot manager's side of a seat request.
struct RoomAI final : world::IAIMain {
    explicit RoomAI(Log& log) : m_saved(world::aiMain), m_log(log) { world::aiMain = this; }
    ~RoomAI() override { world::aiMain = m_saved; }
    RoomAI(const RoomAI&) = delete;
    RoomAI& operator=(const RoomAI&) = delete;
    void objectMoved(orn2::IBase*) override {}
    void requestPositionForPlayer(world::IPlayer* human, world::IPlayer* bot) override {
        m_log.push_back(std::string("room for ") + (human->isAi() ? "a bot" : "a human") + " from " +
                        (bot->isAi() ? "a bot" : "a human"));
    }
    void hearRadioMessage(uint16_t message, int32_t team, int32_t sender, const Vec3& at, bool broadcast) override {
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
class PlayerButtonsTest : public vdtest::PlayingRound {
public:
    // The table's rows reach the round through the fixture.
    using vdtest::PlayingRound::addPlayer;
    using vdtest::PlayingRound::game;

protected:
    PlayerButtonsTest() { m_realCullers = true; }
    void SetUp() override {
        PlayingRound::SetUp();
        objects().initGrid(orn2::Vec2(-512.0f, -512.0f), orn2::Vec2(512.0f, 512.0f), 0, Vec3());
        log.clear();
        driver = std::make_unique<Position>(&vehicleTemplate, "driver", 0, log);
        gunner = std::make_unique<Position>(&vehicleTemplate, "gunner", 1, log);
        rear = std::make_unique<Position>(&vehicleTemplate, "rear", 2, log);
        driver->addChild(gunner.get());
        driver->addChild(rear.get());
        driver->parts = {{0, driver.get()}, {1, gunner.get()}, {2, rear.get()}};
        soldier = std::make_unique<Soldier>(&soldierTemplate, "soldier", 0, log);
        soldier->setPosition(Vec3(100.0f, 1.0f, 100.0f));
        player = addPlayer(1);
        player->setAlive(true);
        ASSERT_TRUE(game->enterVehicle(player, static_cast<world::IObject*>(soldier.get()), true, false));
        finder = std::make_unique<DriverFinder>(log);
        finder->free = driver.get();
        log.clear();
    }
    void TearDown() override {
        for (world::IPlayer* listed : world::playerManager->getPlayers())
            if (VDPlayer* each = toVDPlayer(listed); each && each->getFreeCamera()) {
                each->setVehicle(each->getFreeCamera(), -1);
                each->setDefaultVehicle(each->getFreeCamera());
            }
        finder.reset();
        kits.clear();
        soldier.reset();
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
        objects().queueCullerUpdate(&object);
        objects().updateCullers();
    }
    LyingKit& lay(float distance, int32_t type = 1) {
        kits.push_back(std::make_unique<LyingKit>(&kitTemplate, type, log));
        place(*kits.back(), Vec3(100.0f + distance, 1.0f, 100.0f), world::deleteWhenKilled);
        return *kits.back();
    }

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

using io::c_PIAltFire;
using io::c_PICameraMode1;
using io::c_PICameraMode2;
using io::c_PICameraMode3;
using io::c_PIDrop;
using io::c_PIFire;
using io::c_PIMenuSelect1;
using io::c_PIMenuSelect2;
using io::c_PIMenuSelect3;
using io::c_PIReload;
using io::c_PIShowScoreBoard;
using io::c_PIToggleCamera;
using io::c_PIToggleCameraMode;
using io::c_PIUse;

// Each row: a fresh round, set up, then the presses in order, each after the round has played on for its wait.
// The log holds the entries and exits, the messages to what the player controls, the camera switches, the
// searches for a vehicle, the pick-ups and the bot manager's requests.
TEST_F(PlayerButtonsTest, EachButtonActsAsItsRulesSay) {
    struct Step {
        float wait;
        std::vector<std::pair<uint32_t, float>> buttons;
    };
    struct Case {
        const char* name;
        std::function<void(PlayerButtonsTest&)> setUp;
        std::vector<Step> steps;
        Log logged;
        std::function<void(PlayerButtonsTest&)> check;
    };
    const auto inDriver = [](PlayerButtonsTest& t) { t.seat(*t.driver); };
    const auto nothing = [](PlayerButtonsTest&) {};
    const auto deadInCamera = [](PlayerButtonsTest& t, bool flag) {
        t.player->setAlive(false);
        t.player->setVehicle(t.player->getFreeCamera(), -1);
        t.player->setDefaultVehicle(t.player->getFreeCamera());
        t.game->setDebugFreeCameraEnter(flag);
    };
    const std::vector<Case> cases = {
        {"fire at exactly 0.5 is not pressed", nothing, {{0, {{c_PIFire, 0.5f}}}}, {},
         [](PlayerButtonsTest& t) { EXPECT_FALSE(t.player->isFireHeld()); }},
        {"fire at 0.51 is", nothing, {{0, {{c_PIFire, 0.51f}}}}, {"soldier 6"},
         [](PlayerButtonsTest& t) { EXPECT_TRUE(t.player->isFireHeld()); }},
        {"a value without its mask bit is not pressed", nothing, {}, {},
         [](PlayerButtonsTest& t) {
             PlayerInput input;
             input.m_values[c_PIFire] = 1.0f;
             t.game->handlePlayerActions(t.player, input);
             EXPECT_FALSE(t.player->isFireHeld());
         }},
        {"alternate fire and reload, held and released", nothing,
         {{0, {{c_PIAltFire, 1.0f}, {c_PIReload, 1.0f}, {c_PIShowScoreBoard, 1.0f}}}},
         {"soldier 7", "soldier 9"},
         [](PlayerButtonsTest& t) {
             EXPECT_TRUE(t.player->isAltFireHeld());
             EXPECT_TRUE(t.player->isScoreboardShown());
             t.game->handlePlayerActions(t.player, press({}));
             EXPECT_FALSE(t.player->isAltFireHeld());
             EXPECT_FALSE(t.player->isScoreboardShown());
         }},
        {"use enters, again within a second does nothing, after a second leaves", nothing,
         {{0, {{c_PIUse, 1.0f}}}, {0.5f, {{c_PIUse, 1.0f}}}, {0.6f, {{c_PIUse, 1.0f}}}},
         {"search", "enter driver", "exit driver"},
         [](PlayerButtonsTest& t) { EXPECT_EQ(t.player->getVehicle(), t.soldier.get()); }},
        {"dead in its free camera, use does nothing", [&](PlayerButtonsTest& t) { deadInCamera(t, false); },
         {{0, {{c_PIUse, 1.0f}}}}, {}, nothing},
        {"with the free-camera enter flag it does", [&](PlayerButtonsTest& t) { deadInCamera(t, true); },
         {{0, {{c_PIUse, 1.0f}}}}, {"search", "enter driver"}, nothing},
        {"a kit at 1.0 m is picked up, once in two seconds", [](PlayerButtonsTest& t) { t.lay(1.0f); },
         {{0, {{c_PIDrop, 1.0f}}}, {1.0f, {{c_PIDrop, 1.0f}}}, {1.1f, {{c_PIDrop, 1.0f}}}},
         {"kit picked up", "kit picked up"}, nothing},
        {"a kit at 1.2 m is not", [](PlayerButtonsTest& t) { t.lay(1.2f); }, {{0, {{c_PIDrop, 1.0f}}}}, {},
         nothing},
        {"a kit of another item type is not", [](PlayerButtonsTest& t) { t.lay(0.5f, 2); },
         {{0, {{c_PIDrop, 1.0f}}}}, {}, nothing},
        {"a soldier busy with its weapon picks up nothing",
         [](PlayerButtonsTest& t) {
             t.lay(0.5f);
             t.soldier->ready = false;
         },
         {{0, {{c_PIDrop, 1.0f}}}}, {}, nothing},
        {"on foot both item keys count", nothing, {{0, {{c_PIMenuSelect2, 1.0f}, {c_PIMenuSelect3, 1.0f}}}},
         {"soldier 11", "soldier 12"}, nothing},
        {"in the jeep, key 3 moves to position 2", inDriver, {{0, {{c_PIMenuSelect3, 1.0f}}}},
         {"exit driver", "enter rear"},
         [](PlayerButtonsTest& t) {
             EXPECT_EQ(t.player->getVehicle(), t.rear.get());
             EXPECT_EQ(t.player->getLastVehicleUseTime(), 0.0f) << "a use right after is not held back";
         }},
        {"keys 2 and 3 together ask for position 1", inDriver,
         {{0, {{c_PIMenuSelect2, 1.0f}, {c_PIMenuSelect3, 1.0f}}}}, {"exit driver", "enter gunner"},
         [](PlayerButtonsTest& t) { EXPECT_EQ(t.player->getVehicle(), t.gunner.get()); }},
        {"the key of the present position does nothing", inDriver, {{0, {{c_PIMenuSelect1, 1.0f}}}}, {},
         nothing},
        {"a position not allowed from the present one",
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             t.driver->allowed = {1};
         },
         {{0, {{c_PIMenuSelect3, 1.0f}}}}, {}, nothing},
        {"a position the jeep does not have", inDriver, {{0, {{c_PIMenuSelect1 + 5, 1.0f}}}}, {}, nothing},
        {"external views off: the vehicle's camera still switches, the view keys do nothing",
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             t.game->setRule<&GameRules::externalViews>(false);
         },
         {{0, {{c_PIToggleCamera, 1.0f}, {c_PIToggleCameraMode, 1.0f}, {c_PICameraMode2, 1.0f}}}},
         {"driver next camera"},
         [](PlayerButtonsTest& t) {
             EXPECT_TRUE(t.driver->camera.offered.empty());
             EXPECT_EQ(t.driver->camera.viewMode, 3);
         }},
        {"view keys 2 to 4 ask for 12, 13 and 14", inDriver,
         {{0, {{c_PICameraMode2, 1.0f}}}, {0, {{c_PICameraMode3, 1.0f}}}, {0, {{c_PICameraMode1 + 3, 1.0f}}}}, {},
         [](PlayerButtonsTest& t) {
             EXPECT_EQ(t.driver->camera.offered, (std::vector<int32_t>{12, 13, 14}));
             EXPECT_EQ(t.driver->camera.viewMode, 14);
         }},
        {"mode 18, then the next mode offers 0",
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             t.driver->camera.viewMode = 18;
         },
         {{0, {{c_PIToggleCameraMode, 1.0f}}}}, {},
         [](PlayerButtonsTest& t) {
             EXPECT_EQ(t.driver->camera.offered, (std::vector<int32_t>{0}));
             EXPECT_EQ(t.driver->camera.viewMode, 0);
         }},
        {"the cycle goes on to the next mode taken",
         [&](PlayerButtonsTest& t) { inDriver(t); },
         {{0, {{c_PIToggleCameraMode, 1.0f}}}}, {},
         [](PlayerButtonsTest& t) {
             // From the inside view without a nose position: 4 to 11 refused, then the chase view.
             EXPECT_EQ(t.driver->camera.offered, (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
             EXPECT_EQ(t.driver->camera.viewMode, 12);
         }},
        {"a camera that takes no mode is offered each once and stays",
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             t.driver->camera.accepts.clear();
             t.driver->camera.viewMode = 5;
         },
         {{0, {{c_PIToggleCameraMode, 1.0f}}}}, {},
         [](PlayerButtonsTest& t) {
             std::vector<int32_t> all;
             for (int32_t m = 6; m < 25; ++m) all.push_back(m % 19);
             EXPECT_EQ(t.driver->camera.offered, all);
             EXPECT_EQ(t.driver->camera.viewMode, 5);
         }},
        {"in the inside view key 1 toggles the nose view, and not without the nose camera allowed",
         [&](PlayerButtonsTest& t) { inDriver(t); },
         {{0, {{c_PICameraMode1, 1.0f}}}, {0, {{c_PICameraMode1, 1.0f}}}}, {},
         [](PlayerButtonsTest& t) {
             EXPECT_FALSE(t.driver->camera.nose) << "on, then off again";
             EXPECT_EQ(t.driver->camera.offered, (std::vector<int32_t>{3, 3}));
             t.game->handlePlayerActions(t.player, press({{c_PICameraMode1, 1.0f}}));
             EXPECT_TRUE(t.driver->camera.nose);
             t.game->setRule<&GameRules::allowNoseCam>(false);
             t.game->handlePlayerActions(t.player, press({{c_PICameraMode1, 1.0f}}));
             EXPECT_FALSE(t.driver->camera.nose);
         }},
        {"a human asks the bot in the seat it wants to make room",
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             t.game->setAiLevel(true);
             VDPlayer* bot = t.addPlayer(1);
             bot->setAi(true);
             t.gunner->occupant = bot;
         },
         {{0, {{c_PIMenuSelect2, 1.0f}}}}, {"room for a human from a bot"},
         [](PlayerButtonsTest& t) {
             EXPECT_EQ(t.player->getVehicle(), t.driver.get());
             t.gunner->occupant = nullptr;
         }},
        {"not on a level without bots", 
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             VDPlayer* bot = t.addPlayer(1);
             bot->setAi(true);
             t.gunner->occupant = bot;
         },
         {{0, {{c_PIMenuSelect2, 1.0f}}}}, {}, [](PlayerButtonsTest& t) { t.gunner->occupant = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (HasFatalFailure()) return;
        RoomAI ai(log);
        c.setUp(*this);
        for (const Step& step : c.steps) {
            if (step.wait > 0.0f) playFor(step.wait);
            game->handlePlayerActions(player, press(step.buttons));
        }
        EXPECT_EQ(log, c.logged);
        c.check(*this);
    }
}

// The nose view: from the inside view the next mode is the nose view when the camera's template places one and it
// is not on yet; else the cycle.
TEST_F(PlayerButtonsTest, TheNextModeFromInsideIsTheNoseViewWhereTheCameraHasOne) {
    auto* cameraTemplate = dynamic_cast<world::CameraTemplate*>(
        static_cast<world::IObjectTemplate*>(world::CameraTemplate::create(world::IID_IObjectTemplate, 0)));
    ASSERT_NE(cameraTemplate, nullptr);
    playertest::LoggedObject eye(cameraTemplate, "eye", nullptr);
    seat(*driver);
    driver->camera.view = &eye;
    const PlayerInput next = press({{c_PIToggleCameraMode, 1.0f}});
    struct Case {
        const char* name;
        Vec3 nosePosition;
        bool noseOn;
        bool allowed;
        int32_t mode;
        bool nose;
    };
    const Case cases[] = {
        {"a nose position: the nose view", Vec3(0.0f, 0.2f, 0.5f), false, true, 3, true},
        {"the nose view on: the cycle", Vec3(0.0f, 0.2f, 0.5f), true, true, 12, false},
        {"no nose position: the cycle", Vec3(), false, true, 12, false},
        {"nose camera not allowed: the cycle", Vec3(0.0f, 0.2f, 0.5f), false, false, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cameraTemplate->m_outsideHudOffset = c.nosePosition;
        game->setRule<&GameRules::allowNoseCam>(c.allowed);
        driver->camera.viewMode = 3;
        driver->camera.nose = c.noseOn;
        game->handlePlayerActions(player, next);
        EXPECT_EQ(driver->camera.viewMode, c.mode);
        EXPECT_EQ(driver->camera.nose, c.nose);
    }
    driver->camera.view = nullptr;
    cameraTemplate->release();
}

// A player's camera follows an object only from a position that shows the player's camera; the follow keeps the
// camera's mode and field of view, and an object that is gone brings them back to the machine's own player. A
// scout request by network id moves the named player's camera and keeps no followed object.
TEST_F(PlayerButtonsTest, TheCameraFollowsFromAPositionThatShowsItAndComesBack) {
    playertest::ClassTemplate shellTemplate("shell", 37999);
    orn2::io::NetworkManager net;
    vdtest::RestoreGlobal<orn2::io::NetworkManager*> keepNet{orn2::io::networkManager};
    struct Case {
        const char* name;
        bool artPos;
        std::function<void(PlayerButtonsTest&, int32_t shellId)> act;
        int32_t viewMode;
        bool followsShell;
        int32_t followedId;  // -2: the shell's
        float fov;
    };
    constexpr float c_fov = 1.2f;
    const Case cases[] = {
        {"found", true, [](PlayerButtonsTest& t, int32_t shell) { t.game->followObjectWithCamera(shell); }, 17, true,
         -2, c_fov},
        {"a position that does not show the player's camera", false,
         [](PlayerButtonsTest& t, int32_t shell) { t.game->followObjectWithCamera(shell); }, 3, false, -1, c_fov},
        {"not found, with a follow running: back to the mode and field of view kept", true,
         [](PlayerButtonsTest& t, int32_t shell) {
             t.game->followObjectWithCamera(shell);
             t.player->getRenderView()->setFov(0.3f);
             t.game->followObjectWithCamera(shell + 1000);
         },
         3, false, -1, c_fov},
        {"the machine's own player leaving the artillery position ends it", true,
         [](PlayerButtonsTest& t, int32_t shell) {
             t.game->followObjectWithCamera(shell);
             t.player->getRenderView()->setFov(0.3f);
             EXPECT_TRUE(t.game->exitVehicle(t.player, false));
         },
         3, false, -1, c_fov},
        {"not found, nothing running", true,
         [](PlayerButtonsTest& t, int32_t shell) { t.game->followObjectWithCamera(shell + 1000); }, 3, false, -1,
         c_fov},
        {"a scout request by network id", true,
         [](PlayerButtonsTest& t, int32_t) { t.game->requestScoutCamera(42, static_cast<uint8_t>(t.player->getId())); },
         17, true, -1, c_fov},
        {"a scout request for an unknown network id", true,
         [](PlayerButtonsTest& t, int32_t) { t.game->requestScoutCamera(43, static_cast<uint8_t>(t.player->getId())); },
         3, false, -1, c_fov},
        {"a second scout request keeps what the first kept", true,
         [](PlayerButtonsTest& t, int32_t) {
             t.game->requestScoutCamera(42, static_cast<uint8_t>(t.player->getId()));
             t.game->requestScoutCamera(42, static_cast<uint8_t>(t.player->getId()));
             EXPECT_EQ(t.game->getCameraFollow().getSavedViewMode(), 3);
         },
         17, true, -1, c_fov},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (HasFatalFailure()) return;
        orn2::io::networkManager = &net;
        playertest::LoggedObject shell(&shellTemplate, "shell", nullptr);
        place(shell, Vec3(300.0f, 40.0f, 200.0f));
        net.getObjects()[42] = &shell;
        world::playerManager->setLocalPlayer(player);
        player->setRenderView(std::make_unique<orn2::RenderView>());
        seat(*driver);
        driver->artPos = c.artPos;
        driver->camera.accepts.insert(17);
        player->getRenderView()->setFov(c_fov);
        const auto shellId = static_cast<int32_t>(shell.m_id);
        ASSERT_EQ(world::objectManager->getCollidingObjectById(shell.m_id), &shell);
        c.act(*this, shellId);
        EXPECT_EQ(driver->camera.viewMode, c.viewMode);
        EXPECT_EQ(driver->camera.matrix.row(3), c.followsShell ? shell.getPosition() : Vec3());
        EXPECT_EQ(game->getCameraFollow().getFollowedId(), c.followedId == -2 ? shellId : c.followedId);
        EXPECT_FLOAT_EQ(player->getRenderView()->getFov(), c.fov);
        net.getObjects().erase(42);
        world::playerManager->setLocalPlayer(nullptr);
    }
}

// A player that had come back to the jeep by a fake entry from a truck leaves the destroyed jeep for the truck, and
// with a delay time set watches the wreck through the truck's first camera from behind it.
TEST_F(PlayerButtonsTest, AReturnedOccupantWatchesTheWreckForTheDelayTime) {
    KindTemplate truckTemplate("truck", world::CID_PlayerControlObjectTemplate);
    for (const float delay : {0.0f, 2.0f}) {
        SCOPED_TRACE(delay);
        restart();
        if (HasFatalFailure()) return;
        Position truck(&truckTemplate, "truck", 0, log);
        place(truck, Vec3(50.0f, 1.0f, 50.0f));
        vehicleTemplate.settings->m_cameraDelayTime = delay;
        vehicleTemplate.settings->m_cameraDelayDistance = 4.0f;
        driver->setPosition(Vec3(10.0f, 2.0f, 30.0f));
        seat(*driver);
        player->setReEntryId(static_cast<int32_t>(truck.m_id));
        game->sendVehicleDeathCamera(driver.get(), player, driver.get());
        EXPECT_EQ(player->getVehicle(), &truck) << "back where it came from";
        EXPECT_EQ(player->getReEntryId(), -1);
        if (delay == 0.0f) {
            EXPECT_TRUE(truck.camera.traces.empty());
        } else {
            ASSERT_EQ(truck.camera.traces.size(), 1u);
            // The jeep faces +z: the view stands 4 behind it.
            EXPECT_EQ(truck.camera.traces[0].first.row(3), Vec3(10.0f, 2.0f, 26.0f));
            EXPECT_EQ(truck.camera.traces[0].second, 2.0f);
        }
        EXPECT_TRUE(driver->camera.traces.empty());
        truck.exit(false);
        player->setVehicle(soldier.get(), 0);
    }
}

// A player destroyed in a vehicle it had come back to by a fake entry watches the wreck first, and dies only when
// the way back left it inside; without a way back it dies at once.
TEST_F(PlayerButtonsTest, AnOccupantThatCameBackWatchesTheWreckAndDiesOnlyInsideIt) {
    KindTemplate truckTemplate("truck", world::CID_PlayerControlObjectTemplate);
    enum Back { None, Truck, TheWreck };
    struct Case {
        const char* name;
        Back back;
        bool dies;
        bool watches;
    };
    const Case cases[] = {
        {"no way back: dead at once", None, true, false},
        {"back to the truck: it watches from there and lives", Truck, false, true},
        {"back into the wreck itself: it dies there", TheWreck, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (HasFatalFailure()) return;
        Position truck(&truckTemplate, "truck", 0, log);
        place(truck, Vec3(50.0f, 1.0f, 50.0f));
        vehicleTemplate.takesDamage = true;
        vehicleTemplate.settings->m_cameraDelayTime = 2.0f;
        auto* armor = new world::Armor(nullptr);
        armor->setOwner(driver.get());
        armor->setMaxHitPoints(100.0f);
        armor->setHitPoints(100.0f);
        driver->setComponent(world::IID_IArmor, armor);
        armor->release();
        seat(*driver);
        if (c.back == Truck) player->setReEntryId(static_cast<int32_t>(truck.m_id));
        if (c.back == TheWreck) player->setReEntryId(static_cast<int32_t>(driver->m_id));
        place(*driver, Vec3(10.0f, 2.0f, 30.0f));
        game->getCombat().damageObject(driver.get(), 1000.0f, -1, -1, -1, Vec3(), -1, false, false);
        EXPECT_EQ(player->isAlive(), !c.dies);
        EXPECT_EQ(truck.camera.traces.size(), c.watches ? 1u : 0u);
        if (!c.dies) {
            EXPECT_EQ(player->getVehicle(), &truck);
        }
        vehicleTemplate.takesDamage = false;
        if (player->getVehicle() == &truck) truck.exit(false);
        player->setVehicle(soldier.get(), 0);
        driver->setComponent(world::IID_IArmor, nullptr);
    }
}

// The bots hear a radio message only on a level with bots, with the speaker's team, id and the place it speaks from.
TEST_F(PlayerButtonsTest, BotsHearTheRadioOnALevelWithBots) {
    RoomAI ai(log);
    player->setNetwork(false);
    game->sendRadioMessage(-1, 12, true);
    EXPECT_TRUE(log.empty()) << "no bots on this level";
    game->setAiLevel(true);
    game->sendRadioMessage(-1, 12, true);
    EXPECT_EQ(log, Log{"heard 12 team 1 from " + std::to_string(player->getId()) + " at 100 to all"});
    log.clear();
    game->sendRadioMessage(-1, 44, false);
    EXPECT_EQ(log, Log{"heard 44 team 1 from " + std::to_string(player->getId()) + " at 100"})
        << "a message for those near is no broadcast";
    log.clear();
    player->setAlive(false);
    game->sendRadioMessage(-1, 13, false);
    EXPECT_TRUE(log.empty()) << "a dead speaker says nothing";
}

}  // namespace
}  // namespace playerbuttonstest
}  // namespace kesk::vd
