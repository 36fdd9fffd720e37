#pragma once
// Stand-ins for the composite statements' tests: a child statement that answers a scripted series of steps and
// logs its runs, a condition whose answer the test changes, and an interpreter that runs every kind's own step.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"

namespace testsupport {

// Finishes after `steps` steps (0: never), or fails in the step the test sets; appends its name to the log on
// every run.
class ScriptedStatement final : public kesk::vd::ai::BAPStatement {
public:
    ScriptedStatement(std::string name, std::vector<std::string>* log, uint32_t steps, uint64_t mask = 0)
        : BAPStatement(uint32_t(mask), uint32_t(mask >> 32), -1), m_name(std::move(name)), m_log(log), m_steps(steps) {}

    bool execute(kesk::vd::ai::Bot*, bool* ok, bool* finished) override {
        ++runs;
        if (m_log) m_log->push_back(m_name);
        if (failAt != 0 && runs == failAt) {
            *ok = false;
            *finished = true;
            return true;
        }
        *finished = m_steps != 0 && runs % m_steps == 0;
        return true;
    }
    kesk::vd::ai::BAPStatementType getType() const override { return kesk::vd::ai::BAPSTIdle; }
    bool executesItself() const override { return true; }

    uint32_t runs = 0;
    // The run (counted from 1) that fails; 0 for none.
    uint32_t failAt = 0;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    uint32_t m_steps;
};

class SwitchCondition final : public kesk::vd::ai::BAPCondition {
public:
    explicit SwitchCondition(const bool& answer) : m_answer(answer) {}
    bool evaluate(kesk::vd::ai::Bot*) override {
        ++asks;
        return m_answer;
    }
    int32_t getType() const override { return -1; }

    int asks = 0;

private:
    const bool& m_answer;
};

// Every kind enabled at every level without an entry: each statement runs its own step.
inline void enableAllDefaults(kesk::vd::ai::BAPInterpreter& interpreter) {
    for (uint32_t type = 0; type < kesk::vd::ai::c_statementTypeCount; ++type) interpreter.activateDefault(type, 0);
}

struct PlanStep {
    bool ok = true;
    bool finished = false;
};

inline PlanStep stepPlan(kesk::vd::ai::BAPStatement& statement, kesk::vd::ai::Bot& bot) {
    PlanStep s;
    statement.execute(&bot, &s.ok, &s.finished);
    return s;
}

}  // namespace testsupport
