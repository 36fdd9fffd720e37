#pragma once
// Fakes of what a bot drives, for the bot's own tests: plans that count their deletion, behaviours with set
// urgencies and plans, their plan generators, an interpreter that writes set inputs and answers set results, a
// moral table and an urge curve.
#include <cstdint>
#include <utility>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/BotBehaviour.h"
#include "AI/BotMain.h"
#include "AI/PersonalityTableSet.h"
#include "AI/PlanGenerator.h"
#include "AI/UrgeCurve.h"

namespace testsupport {

class FakePlan final : public kesk::vd::ai::BAPStatement {
public:
    explicit FakePlan(int* deletions = nullptr) : m_deletions(deletions) {}
    ~FakePlan() override {
        if (m_deletions) ++*m_deletions;
    }
    bool execute(kesk::vd::ai::Bot*, bool* ok, bool* finished) override {
        *ok = true;
        *finished = false;
        return true;
    }
    kesk::vd::ai::BAPStatementType getType() const override { return kesk::vd::ai::BAPSTIdle; }
    bool executesItself() const override { return true; }

private:
    int* m_deletions;
};

class FakePlanGenerator final : public kesk::vd::ai::PlanGenerator {
public:
    kesk::vd::ai::BAPStatement* generatePlan(kesk::vd::ai::Bot*) override { return nullptr; }
    bool isPlanRequested(kesk::vd::ai::Bot*) override { return requested; }
    void clearPlanRequest(kesk::vd::ai::Bot*) override {
        requested = false;
        ++clears;
    }
    void requestPlan(kesk::vd::ai::Bot*) override {
        requested = true;
        ++requests;
    }

    bool requested = false;
    int clears = 0;
    int requests = 0;
};

class FakeUrgeCurve final : public kesk::vd::ai::UrgeCurve {
public:
    explicit FakeUrgeCurve(float factor) : m_factor(factor) {}
    float value(float x) const override {
        asked.push_back(x);
        return m_factor;
    }
    mutable std::vector<float> asked;

private:
    float m_factor;
};

// A behaviour whose urgencies, flag, change answer and plans the test sets; it records what the bot asks.
class FakeBehaviour final : public kesk::vd::ai::BotBehaviour {
public:
    using Bot = kesk::vd::ai::Bot;

    FakeBehaviour(uint8_t id, uint8_t group, std::vector<int>* journal = nullptr)
        : BotBehaviour(id, group), m_journal(journal) {}

    void setPlanGenerator(kesk::vd::ai::PlanGenerator* generator) { m_planGenerator = generator; }
    void setModifiers(const float* modifiers) { m_modifiers = modifiers; }
    void setUrgeCurve(kesk::vd::ai::UrgeCurve* curve) { m_urgeCurve = curve; }

    float getUrgency(Bot*) override { return urgency; }
    float getCommittedUrgency(Bot*) override { return committed; }
    float commitUrgency(Bot*) override {
        ++commits;
        committed = urgency;
        return committed;
    }
    bool getFlag(Bot*) override {
        ++flagAsks;
        return flag;
    }
    bool hasChanged(Bot*, float, float) override {
        ++changeAsks;
        return changed;
    }
    bool needsEvaluation(Bot* bot, float low, float high) override { return getFlag(bot) && hasChanged(bot, low, high); }
    kesk::vd::ai::UrgencyGenerator* getSelected() override { return this; }
    void reset(Bot*) override { ++resets; }
    float updateUrge(Bot*, bool full, float weight) override {
        updates.emplace_back(full, weight);
        if (m_journal) m_journal->push_back(full ? int(m_id) : -1 - int(m_id));
        return urgency;
    }
    // The set plan, or a fresh one each time when `freshPlans` is set, or one of the maker's when there is one
    // (made for the bot that asks, by the bot's maker).
    kesk::vd::ai::BAPStatement* getPlan(Bot* bot) override {
        ++planAsks;
        if (botPlanMaker) return botPlanMaker(bot);
        if (planMaker) return planMaker();
        if (freshPlans) return new FakePlan(planDeletions);
        return plan;
    }
    bool isApplicable(kesk::vd::ai::Information*) override { return applicable; }

    float urgency = 0.0f;
    float committed = 0.0f;
    bool flag = false;
    bool changed = false;
    bool applicable = true;
    kesk::vd::ai::BAPStatement* plan = nullptr;
    bool freshPlans = false;
    int* planDeletions = nullptr;
    kesk::vd::ai::BAPStatement* (*planMaker)() = nullptr;
    kesk::vd::ai::BAPStatement* (*botPlanMaker)(Bot*) = nullptr;

    int commits = 0;
    int flagAsks = 0;
    int changeAsks = 0;
    int resets = 0;
    int planAsks = 0;
    // (full, weight) of each update.
    std::vector<std::pair<bool, float>> updates;

private:
    std::vector<int>* m_journal;
};

// Runs a plan by writing the set inputs into the bot's record (where its mask allows) and answering the set
// results.
class StandInInterpreter final : public kesk::vd::ai::PlanInterpreter {
public:
    bool execute(kesk::vd::ai::BAPStatement* plan, kesk::vd::ai::Bot* bot, bool* ok, bool* finished) override {
        plans.push_back(plan);
        if (auto* main = dynamic_cast<kesk::vd::ai::BotMain*>(bot)) {
            kesk::vd::PlayerInput& input = main->getInput();
            for (const auto& [id, value] : writes)
                if (input.isInputSet(id)) input.m_values[id] = value;
        }
        *ok = answerOk;
        *finished = answerFinished;
        return true;
    }

    std::vector<std::pair<uint32_t, float>> writes;
    bool answerOk = true;
    bool answerFinished = false;
    std::vector<kesk::vd::ai::BAPStatement*> plans;
};

// Gives every bot it is applied to the same weights and orders flag, as a table of one band would.
class FakeMoralTable final : public kesk::vd::ai::PersonalityTableSet {
public:
    FakeMoralTable(const float* weights, bool ordersEnabled) : m_weights(weights), m_ordersEnabled(ordersEnabled) {}
    void apply(kesk::vd::ai::BotMain* bot) override {
        ++applies;
        if (bot->getMoralBand() == 0) return;
        bot->setMoralWeights(m_weights);
        bot->setOrdersEnabled(m_ordersEnabled);
        bot->setMoralBand(0);
        bot->recomputeWeights();
    }
    int applies = 0;

private:
    const float* m_weights;
    bool m_ordersEnabled;
};

}  // namespace testsupport
