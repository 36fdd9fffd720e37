#pragma once
// Bots in a playing round of a real game server: the AI settings with one vehicle kind's behaviours (fakes) and
// its stand-in interpreter, AI templates for a car, an aircraft and a soldier (each a unit of kind 0), seats
// that carry them with bot players in them, and real bots built as the bot manager builds them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AICollisionHandler.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplate.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotManager.h"
#include "AI/BotMain.h"
#include "AI/Information.h"
#include "AI/UrgencyMerger.h"
#include "AI/AIPlayingRound.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Game/GameServer/RoundRuleFakes.h"
#include "Game/Players/PlayerFakes.h"
#include "support/BotFakes.h"
#include "support/RestoreGlobal.h"

namespace vdtest {

// A seat that is a soldier to the game's rules, in the stance the test sets.
class StanceSeat final : public playertest::LoggedObject,
                         public kesk::orn2::world::IPlayerControlObject,
                         public kesk::orn2::world::IGameSoldier {
public:
    explicit StanceSeat(kesk::orn2::world::IObjectTemplate* objectTemplate)
        : LoggedObject(objectTemplate, "soldier", nullptr) {
        m_cameras = {&m_camera};
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_IPlayerControlObject)
            return static_cast<kesk::orn2::world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    bool isOccupied() override { return occupied; }
    const std::vector<kesk::orn2::world::ICameraObject*>& getCameras() override { return m_cameras; }
    kesk::orn2::world::IPlayer* getPlayer() override { return nullptr; }
    int32_t getStance() override { return stance; }
    // Its view: none (the world's origin, looking along +z) until the test gives the camera an object to be.
    playertest::FakeCamera& camera() { return m_camera; }

    // 0 standing, 1 crouching, 2 lying.
    int32_t stance = 0;
    // A player controls it.
    bool occupied = false;

private:
    playertest::FakeCamera m_camera;
    std::vector<kesk::orn2::world::ICameraObject*> m_cameras;
};

class BotFixture : public AIPlayingRound {
protected:
    static constexpr uint32_t c_behaviours = 6;
    static constexpr uint32_t c_side = 1;

    void SetUp() override {
        AIPlayingRound::SetUp();
        kesk::vd::ai::BotMain::setBehaviourCount(uint8_t(c_behaviours));
        kesk::vd::ai::BotMain::setBasicWeights(nullptr);
        m_settings = std::make_unique<kesk::vd::ai::AISettings>();
        m_interpreter = new testsupport::StandInInterpreter;
        m_settings->setInterpreter(0, m_interpreter);
        kind("carAI", 0);
        kind("planeAI", 1u << kesk::vd::ai::ITAir);
        kind("soldierAI", 1u << kesk::vd::ai::ITSoldier);
        m_children.assign(c_behaviours, nullptr);
        m_merger = std::make_unique<kesk::vd::ai::UrgencyMerger>(int32_t(c_behaviours), m_children.data());
    }
    void TearDown() override {
        m_bots.clear();
        m_settings.reset();
        m_stanceSeats.clear();
        AIPlayingRound::TearDown();
        kesk::vd::ai::BotMain::setBehaviourCount(0);
    }

    void kind(const std::string& name, uint32_t types) {
        m_templates.create(name);
        kesk::vd::ai::AITemplate& made = *m_templates.findTemplate(name);
        made.addPlugIn(std::make_shared<kesk::vd::ai::AITemplatePhysical>());
        auto unit = std::make_shared<kesk::vd::ai::AITemplateUnit>();
        unit->m_equipmentType = 0;
        made.addPlugIn(unit);
        made.m_types = int32_t(types);
    }

    // A behaviour of kind 0 that the settings own.
    testsupport::FakeBehaviour& behaviour(uint8_t id, uint8_t group, float urgency = 0.0f) {
        auto* made = new testsupport::FakeBehaviour(id, group, &m_journal);
        made->urgency = urgency;
        m_settings->setVehicleBehaviour(0, id, made);
        return *made;
    }

    // A seat with the AI template's object at the position, of the bot's side, and an AI player in it.
    kesk::vd::VDPlayer* seatedBot(const std::string& aiTemplate, const kesk::orn2::Vec3& at = {},
                                  kesk::orn2::world::IObject** seatOut = nullptr) {
        kesk::orn2::world::IObject* seat = nullptr;
        if (aiTemplate == "soldierAI") {
            m_stanceSeats.push_back(std::make_unique<StanceSeat>(&m_soldierTemplate));
            seat = m_stanceSeats.back().get();
        } else {
            seat = &addSeat("vehicle");
        }
        seat->setPosition(at);
        m_main->attachAIData(seat, aiTemplate);
        if (kesk::vd::ai::AIObject* object = kesk::vd::ai::aiObjectOf(seat)) object->setSide(int32_t(c_side));
        kesk::vd::VDPlayer* player = bot(int32_t(c_side));
        player->setVehicle(seat, 0);
        player->setDefaultVehicle(seat);
        player->setAlive(true);
        if (seatOut) *seatOut = seat;
        return player;
    }

    // An unspawned AI player of the bot's side.
    kesk::vd::VDPlayer* newPlayer() { return bot(int32_t(c_side)); }

    // Built as the bot manager builds a bot: its own order of 1.0 weights, moral 0.5, no interpreter.
    kesk::vd::ai::BotMain& makeBot(kesk::vd::VDPlayer* player, kesk::vd::ai::PersonalityTableSet* moralTable = nullptr,
                                   const float* baseWeights = nullptr) {
        kesk::vd::ai::BotOrder order;
        order.m_weights = m_unitOrder.data();
        auto* bot = new kesk::vd::ai::BotMain(new kesk::vd::ai::AIPlayerRef(player), uint32_t(m_bots.size()),
                                              baseWeights, 1.0f, 0, 0.5f, &order, moralTable,
                                              new kesk::vd::ai::BehaviourRecord, nullptr, c_side, m_merger.get(),
                                              m_children.data());
        m_bots.emplace_back(bot);
        return *bot;
    }

    // A bot the bot manager drives, made as the manager makes one, with its handle taken and its behaviours set up.
    // It senses as far as the settings say, as every bot the manager adds does.
    kesk::vd::ai::BotMain& managedBot(kesk::vd::VDPlayer* player) {
        kesk::vd::ai::BotOrder order{m_unitOrder.data(), 255};
        auto* made = new kesk::vd::ai::BotMain(new kesk::vd::ai::AIPlayerRef(player), 0, nullptr, 1.0f, 0, 0.5f,
                                               &order, nullptr, new kesk::vd::ai::BehaviourRecord, nullptr, c_side,
                                               m_merger.get(), m_children.data());
        made->getPlayerRef()->setViewDistance(m_settings->getViewDistance());
        m_main->getBotManager()->enterBot(std::unique_ptr<kesk::vd::ai::Bot>(made), true);
        made->updateVehicle(nullptr);
        made->setupBehaviours();
        return *made;
    }

    // A bot in an object of the template, with its handle taken and its behaviours set up.
    kesk::vd::ai::BotMain& readyBot(const std::string& aiTemplate, const kesk::orn2::Vec3& at = {}) {
        kesk::vd::ai::BotMain& made = makeBot(seatedBot(aiTemplate, at));
        made.updateVehicle(nullptr);
        made.setupBehaviours();
        return made;
    }

    kesk::vd::ai::Information* own(const kesk::vd::ai::BotMain& bot) { return m_table.resolve(bot.getAIHandle()); }

    std::unique_ptr<kesk::vd::ai::AISettings> m_settings;
    testsupport::StandInInterpreter* m_interpreter = nullptr;
    std::vector<kesk::vd::ai::UrgencyGenerator*> m_children;
    std::unique_ptr<kesk::vd::ai::UrgencyMerger> m_merger;
    std::vector<float> m_unitOrder = std::vector<float>(c_behaviours, 1.0f);
    std::vector<int> m_journal;
    kesk::vd::ai::AICollisionHandler m_handler;
    RestoreGlobal<kesk::vd::ai::AICollisionHandler*> m_keepHandler{kesk::vd::ai::aiCollisionHandler, &m_handler};
    DamageableTemplate m_soldierTemplate{"stanceSoldier", kesk::orn2::world::CID_VDSoldierTemplate};
    std::vector<std::unique_ptr<StanceSeat>> m_stanceSeats;
    std::vector<std::unique_ptr<kesk::vd::ai::BotMain>> m_bots;
};

}  // namespace vdtest
