#pragma once
// The bench of behaviour and plan-builder tests: real bots (`BotMain`) in a fake soldier, car or aircraft of a
// playing round of a real game server (tests/AI/BotFixture.h), with a bot capacity set before any behaviour or
// builder is made, so their per-bot cells have rows for every bot. What a behaviour reads of a bot's situation is
// the test's to set: a contact (an enemy the bot has seen and remembers), a fire event near it, an order, a claim
// of its vehicle by a player of its side, its level of detail. Plans are read as the plan tree printer outlines
// them. The bot capacity builds the AI radio, on which a test sets a bot's level of a message.
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/PlanTreePrinter.h"
#include "AI/AIFireEvent.h"
#include "AI/AIObject.h"
#include "AI/AIRadio.h"
#include "AI/BotFixture.h"
#include "AI/BotMain.h"
#include "AI/Information.h"

namespace vdtest {

class BehaviourFixture : public BotFixture {
protected:
    static constexpr int32_t c_capacity = 8;

    enum class Vehicle { Soldier, Car, Aircraft };

    void SetUp() override {
        BotFixture::SetUp();
        m_settings->setMaxNBots(c_capacity);
        m_settings->setNBehaviours(int32_t(c_behaviours));
    }
    void TearDown() override {
        kesk::vd::ai::AIRadio::destroy();
        BotFixture::TearDown();
    }

    // The bot has heard the message up to the level (from 0): subscribed at gain 1, heard at that strength.
    static void hear(kesk::vd::ai::BotMain& bot, kesk::vd::ai::RadioMessage message, float level) {
        kesk::vd::ai::aiRadio->subscribeToMessage(message, 10.0f, 1.0f);
        kesk::vd::ai::aiRadio->receive(message, bot.getBotIndex(), level);
    }

    // A bot set up in the vehicle at the position.
    kesk::vd::ai::BotMain& botIn(Vehicle vehicle, const kesk::orn2::Vec3& at = {}) {
        return readyBot(vehicle == Vehicle::Soldier ? "soldierAI" : vehicle == Vehicle::Car ? "carAI" : "planeAI", at);
    }

    // An enemy soldier (or an object of another AI template) at the position that the bot has seen: the bot's
    // side's handle of it, which the bot's memory holds.
    uint32_t contact(kesk::vd::ai::BotMain& bot, const kesk::orn2::Vec3& at, const char* aiTemplate = "soldierAI") {
        m_stanceSeats.push_back(std::make_unique<StanceSeat>(&m_soldierTemplate));
        kesk::orn2::world::IObject* enemy = m_stanceSeats.back().get();
        enemy->setPosition(at);
        m_main->attachAIData(enemy, aiTemplate);
        kesk::vd::ai::AIObject* object = kesk::vd::ai::aiObjectOf(enemy);
        if (!object) return kesk::vd::ai::c_noHandle;
        object->setSide(int32_t(c_side) + 1);
        const uint32_t handle = object->getInformationHandle(int32_t(bot.getSide()));
        bot.reportSighting(handle, kesk::orn2::Vec3(), -1, m_table.resolve(handle));
        return handle;
    }

    // A shot from `from` to `to` now, as dangerous as `value` to every vehicle type, under the shooter's key.
    void fireEvent(kesk::vd::ai::BotMain& bot, const kesk::orn2::Vec3& from, const kesk::orn2::Vec3& to, float value,
                   uint32_t key) {
        const std::vector<float> values(kesk::vd::ai::AIFireEvent::c_leastValueCount, value);
        kesk::vd::ai::AIFireEvent* event = kesk::vd::ai::AIFireEvent::create(
            from, to, values.data(), uint32_t(values.size()), false, m_main->getTime(), 1.0f);
        if (event) bot.addFireEvent(event, key);
    }

    // An order naming the behaviour, with the weights (one per behaviour id, kept by the bot) and the targets.
    void order(kesk::vd::ai::BotMain& bot, uint8_t behaviourId, const std::vector<float>& weights,
               const std::vector<uint32_t>& targets = {}) {
        m_orderWeights = weights;
        m_orderWeights.resize(c_behaviours, 1.0f);
        bot.setOrderWithTargets(kesk::vd::ai::BotOrder{m_orderWeights.data(), behaviourId}, targets);
    }

    // A human player of the bot's side asks the bot for its vehicle.
    void claim(kesk::vd::ai::BotMain& bot) {
        kesk::vd::VDPlayer* human = addPlayer(int32_t(bot.getSide()));
        bot.onAddressed(human, m_main->getBotManager());
    }

    static void detail(kesk::vd::ai::BotMain& bot, kesk::vd::ai::BotLodLevel level) { bot.setLodLevel(level); }

    // The outline of the plan, one statement kind a line, each depth first.
    static std::vector<std::string> tree(kesk::vd::ai::BAPStatement* plan, kesk::vd::ai::Bot& bot) {
        if (!plan) return {};
        return kesk::vd::ai::PlanTreePrinter(plan, &bot).getTexts();
    }

    std::vector<float> m_orderWeights;
};

}  // namespace vdtest
