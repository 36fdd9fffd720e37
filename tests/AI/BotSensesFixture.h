#pragma once
// Real bots that see, remember and hear in the AI's view of a test world: the world's real objects and flat ground
// (at height 10), a bot manager of their own on an AI clock the test moves, and the recording environment of
// support/SensingWorld.h. Each bot's player looks through its own body, so turning the body turns the view.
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
#include "Engine/Object/IObject.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"
#include "support/SensingWorld.h"

namespace botsenses {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;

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
