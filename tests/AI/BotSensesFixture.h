#pragma once
// Real bots that see, remember and hear in the AI's view of a test world: the world's real objects and flat ground
// (at height 10), a bot manager of their own on an AI clock the test moves, and an environment that passes every
// query on to the real one while it records the line tests (and can block them all, give soldiers bones and make
// gathering or a line test take wall-clock time). Each bot's player looks through its own body, so turning the
// body turns the view.
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AITemplate.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/VDEnvironment.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IObject.h"
#include "Engine/World/TestGamePlayer.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace botsenses {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;

// A camera that is the object it looks from.
class EyeCamera final : public kesk::orn2::world::ICameraObject {
public:
    explicit EyeCamera(IObject* eye) : m_eye(eye) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_IObject) return kesk::orn2::interfaceOf<IObject>(m_eye);
        return iid == kesk::orn2::IID_IBase || iid == kesk::orn2::world::IID_ICameraObject ? this : nullptr;
    }
    bool updateCamera(float, Mat4&) override { return false; }
    bool setViewMode(int32_t, int32_t, bool) override { return false; }
    int32_t getViewMode() override { return 0; }
    bool getUseHudOffset() override { return false; }
    void setUseHudOffset(bool) override {}
    bool getCameraFlag() override { return false; }
    void setCameraFlag(bool) override {}
    int32_t getCameraId() override { return 0; }
    void restorePreviousViewMode() override {}
    void setTargetObjectId(int32_t) override {}
    int32_t getTargetObjectId() override { return -1; }
    void setCameraMatrix(const Mat4&) override {}
    const Mat4* getCameraMatrix() override { return nullptr; }
    bool isToggleMouseLook() override { return false; }
    bool setSoldierAnimationState(int32_t) override { return false; }
    void applyVehicleFov(kesk::orn2::RenderView&) override {}
    void startTrace(const Mat4&, float) override {}

private:
    IObject* m_eye;
};

// A living player in the object it controls, looking from it.
class SensingPlayer final : public worldtest::TestGamePlayer {
public:
    SensingPlayer(int32_t id, IObject* body) : TestGamePlayer(id, "bot" + std::to_string(id)), m_body(body), m_eye(body) {
        alive = true;
        ai = true;
    }
    IObject* getVehicle() override { return m_body; }
    IObject* getDefaultVehicle() override { return m_body; }
    kesk::orn2::world::ICameraObject* getCamera() override { return &m_eye; }

private:
    IObject* m_body;
    EyeCamera m_eye;
};

// The real environment's answers, with the line tests written down.
class SenseEnvironment final : public kesk::vd::ai::IAIEnvironment {
public:
    using AIObject = kesk::vd::ai::AIObject;

    struct Line {
        Vec3 from, to;
        std::vector<AIObject*> exclude;
        bool reduced;
        float threshold;
        int32_t mode;
        bool blocked;
    };

    SenseEnvironment(testsupport::FakeAIClock& clock, kesk::vd::ai::IAIEnvironment& real)
        : m_clock(clock), m_real(real) {}

    void getObjectsInFrustum(std::vector<AIObject*>& out, const kesk::orn2::Frustum& frustum,
                             kesk::vd::ai::AIObjectFilter* filter) override {
        ++gatherings;
        m_real.getObjectsInFrustum(out, frustum, filter);
        m_clock.wallClock += gatherCost;
    }
    bool isLineBlocked(const Vec3& from, const Vec3& to, const std::vector<AIObject*>& exclude, bool reduced,
                       float threshold, int32_t mode) override {
        const bool blocked = blockAll || m_real.isLineBlocked(from, to, exclude, reduced, threshold, mode);
        lines.push_back({from, to, exclude, reduced, threshold, mode, blocked});
        m_clock.wallClock += lineCost;
        return blocked;
    }
    void getObjectsBelow(std::vector<uint32_t>& out, const Vec3& position, float radius, int32_t side, bool units,
                         kesk::vd::ai::InformationFilter* filter) override {
        m_real.getObjectsBelow(out, position, radius, side, units, filter);
    }
    void pickTargetPoint(Vec3& world, Vec3& local, const Vec3& eye, AIObject* target) override {
        ++targetPicks;
        m_real.pickTargetPoint(world, local, eye, target);
    }
    // With bones, every soldier's bone 7 sits one unit above its position.
    bool pickSoldierBonePoint(Vec3& world, Vec3& local, AIObject* target, int32_t& bone) override {
        if (!bones) return m_real.pickSoldierBonePoint(world, local, target, bone);
        ++bonePicks;
        bone = 7;
        return getSoldierBonePoint(world, local, target, bone);
    }
    bool getSoldierBonePoint(Vec3& world, Vec3& local, AIObject* target, int32_t bone) override {
        if (!bones || bone != 7) return m_real.getSoldierBonePoint(world, local, target, bone);
        local = Vec3(0, 1, 0);
        world = kesk::orn2::add(target->getPosition(), local);
        return true;
    }

    bool blockAll = false;
    bool bones = false;
    double gatherCost = 0.0;
    double lineCost = 0.0;
    int gatherings = 0;
    int targetPicks = 0;
    int bonePicks = 0;
    std::vector<Line> lines;

private:
    testsupport::FakeAIClock& m_clock;
    kesk::vd::ai::IAIEnvironment& m_real;
    vdtest::RestoreGlobal<kesk::vd::ai::IAIEnvironment*> m_keep{kesk::vd::ai::aiEnvironment, this};
};

class BotSensesTest : public ::testing::Test {
protected:
    using AIObject = kesk::vd::ai::AIObject;
    using AIObjectPlugInType = kesk::vd::ai::AIObjectPlugInType;
    using BotMain = kesk::vd::ai::BotMain;
    using Information = kesk::vd::ai::Information;

    static constexpr float c_ground = 10.0f;
    static constexpr float c_viewDistance = 100.0f;

    void SetUp() override {
        BotMain::setBehaviourCount(0);
        // Units of every kind: a soldier, a tank that carries a gun position, a neutral crate (no unit), a wall.
        w.kind("soldier", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile, AIObjectPlugInType::Unit})
            .m_types = int32_t(1u << kesk::vd::ai::ITSoldier);
        w.kind("gun", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit}).m_secondary = true;
        w.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile, AIObjectPlugInType::Unit,
                        AIObjectPlugInType::Armament},
               {"addTemplate gun"}, "Bundle");
        w.kind("jeep", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile, AIObjectPlugInType::Unit});
        w.kind("crate", {AIObjectPlugInType::Physical});
        w.kind("wall", {AIObjectPlugInType::Physical}, {"hasCollisionPhysics 1"});
    }

    // An object of the template on the side, with a collision box of the half extents (its radius follows).
    IObject* boxed(const std::string& name, const Vec3& at, int32_t side, const Vec3& half = Vec3(1, 1, 1)) {
        IObject* object = w.place(name, at, side);
        if (!object) return nullptr;
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&m_shapes.emplace_back(half));
        object->setFlags(kesk::orn2::world::radiusChanged, 0);
        w.world.objects->updateCullers();
        return object;
    }
    static AIObject* ai(IObject* object) { return testsupport::AIWorld::ai(object); }
    Information* info(IObject* object, int32_t side) { return w.info(ai(object), side); }
    uint32_t handle(IObject* object, int32_t side) { return ai(object)->getInformationHandle(side); }

    // A bot of the side controlling the body, which the manager maps to it from the next frame on.
    BotMain& addBot(IObject* body, uint32_t side, float viewDistance = c_viewDistance) {
        m_players.push_back(std::make_unique<SensingPlayer>(int32_t(m_players.size()), body));
        auto* ref = new kesk::vd::ai::AIPlayerRef(m_players.back().get());
        ref->setViewDistance(viewDistance);
        auto* bot = new BotMain(ref, manager.getBotCount(), nullptr, 1.0f, 0, 0.5f, nullptr, nullptr,
                                new kesk::vd::ai::BehaviourRecord, nullptr, side, nullptr, nullptr);
        bot->setAIHandle(ai(body)->getInformationHandle(int32_t(side)));
        manager.enterBot(std::unique_ptr<kesk::vd::ai::Bot>(bot), true);
        frame();
        return *bot;
    }
    // A frame of the manager with no time for the bots: it maps the controlled objects to their bots.
    void frame() { manager.action(0.0); }

    // The body looks along the ground-plane direction, from where it stands.
    static void face(IObject* body, float dx, float dz) {
        const float length = std::sqrt(dx * dx + dz * dz);
        const Vec3 forward(dx / length, 0.0f, dz / length);
        Mat4 m = Mat4::fromRows(Vec3(forward.z, 0.0f, -forward.x), Vec3(0, 1, 0), forward);
        m.setRow(3, body->getTransform().row(3));
        body->setTransform(m);
    }
    static void faceDegrees(IObject* body, float degrees) {
        const float r = degrees * 3.14159265f / 180.0f;
        face(body, std::sin(r), std::cos(r));
    }
    static void sense(BotMain& bot, double budget = 1.0) { bot.sense(&budget); }
    static void updateMemory(BotMain& bot, double budget = 1.0) { bot.updateMemory(&budget); }
    // Sensing calls until the bot has finished a cycle of the shell it is at.
    static void finishCycle(BotMain& bot) {
        for (int i = 0; i < 4 && bot.getSensingPhase() != 3; ++i) sense(bot);
    }

    // Before the world, which still reads its objects' shapes as it ends.
    std::deque<testsupport::BoxCollisionMesh> m_shapes;
    testsupport::AIWorld w;
    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<kesk::vd::ai::IAITimer*> m_keepTimer{kesk::vd::ai::aiTimer, &clock};
    SenseEnvironment env{clock, *kesk::vd::ai::vdEnvironment};
    std::deque<std::unique_ptr<SensingPlayer>> m_players;
    vdtest::RestoreGlobal<kesk::vd::ai::IBotManager*> m_keepManager{kesk::vd::ai::botManager};
    vdtest::RestoreGlobal<kesk::vd::ai::IBotManagerModifier*> m_keepModifier{kesk::vd::ai::botManagerModifier};
    kesk::vd::ai::BotManager manager{clock};
};

}  // namespace botsenses
