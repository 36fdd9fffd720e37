#pragma once
#include <cstdint>
#include <string>

namespace kesk::vd::ai {

class Bot;

// The kinds of plan statement. The interpreters index their tables with it and the AI scripts name it
// ("BAPSTTrigger", or "Trigger" without the prefix).
enum BAPStatementType : uint32_t {
    BAPSTParallel = 0,
    BAPSTSerial = 1,
    BAPSTPlanEnd = 2,
    BAPSTIf = 3,
    BAPSTWait = 4,
    BAPSTWhile = 5,
    BAPSTAimAt = 6,
    BAPSTMoveTo = 7,
    BAPSTMoveToDirection = 8,
    BAPSTMoveToObject = 9,
    BAPSTTrigger = 10,
    BAPSTTriggerContinously = 11,
    BAPSTIdle = 12,
    BAPSTResetControls = 13,
    BAPSTInfoWrapper = 14,
    BAPSTAimingWrapper = 15,
    BAPSTFinishedWrapper = 16,
    BAPSTWeaponWrapper = 17,
    BAPSTSense = 18,
    BAPSTLookAt = 19,
    BAPSTTurn = 20,
    BAPSTRoll3d = 21,
    BAPSTSoldierPose = 22,
    BAPSTUpdateVehicle = 23,
    BAPSTChangeWeapon = 24,
    BAPSTICChangeVehicle = 25,
    BAPSTICScout = 26,
    BAPSTICTurnLock = 27,
    BAPSTEvaluate = 28,
    BAPSTNotifyBot = 29,
    BAPSTPhysicsEnable = 30,
};

constexpr uint32_t c_statementTypeCount = 31;

// The console name of a kind ("BAPSTTrigger"); empty for a value outside the kinds.
const char* getStatementTypeName(uint32_t type);
// A kind from its name, with or without the "BAPST" prefix; `c_statementTypeCount` for any other word.
uint32_t parseStatementType(const std::string& word);

// Where plan execution last went: the eight latest call sites, written by the statements, the conditions, the
// interpreter and its entries on every step. Nothing reads it back; it is there for a look at a stopped process.
struct PlanTraceRing {
    static constexpr uint32_t c_size = 8;
    uint32_t index = 0;
    uint32_t mask = c_size - 1;
    const char* paths[c_size] = {};
    uint32_t lines[c_size] = {};

    void write(const char* path, uint32_t line) {
        index = (index + 1) & mask;
        paths[index] = path;
        lines[index] = line;
    }
};

inline PlanTraceRing planTraceRing;

inline void writeBreadcrumb(const char* path, uint32_t line) { planTraceRing.write(path, line); }

// Diagnostics only: statements made and destroyed since the start.
inline uint32_t statementsCreated = 0;
inline uint32_t statementsDestroyed = 0;

// The root of everything a bot runs.
class BotScript {
public:
    // One step for the bot. The caller sets *ok true and *finished false first; the step writes both (running:
    // ok and not finished; done: ok and finished; failed: not ok). True when something ran the step.
    virtual bool execute(Bot* bot, bool* ok, bool* finished) = 0;
    virtual ~BotScript() = default;

protected:
    BotScript() = default;
    BotScript(const BotScript&) = delete;
    BotScript& operator=(const BotScript&) = delete;
};

// One statement of a bot's plan. A composite owns and deletes what it holds; the bot owns the root. Statements
// come from their class's pool (the pooled classes end their deleting destructor there).
class BAPStatement : public BotScript {
public:
    ~BAPStatement() override { ++statementsDestroyed; }

    // Bit i set: the statement writes player input i.
    virtual uint64_t getResourceMask() const { return m_resourceMask; }
    virtual BAPStatementType getType() const = 0;
    // False: the kind needs a control entry, and its own step only reports that.
    virtual bool executesItself() const = 0;
    // A line for the plan debugger of what the statement does, appended to `out`.
    virtual void describe(int32_t detail, std::string& out) const;

    // The composite, or for a root the bot (or the behaviour handing it over); compared, never called through.
    void setOwner(const void* owner) { m_owner = owner; }
    const void* getOwner() const { return m_owner; }
    // -1 in the bot's built-in plan; some kinds take none and leave it so.
    int32_t getBehaviourId() const { return m_behaviourId; }

protected:
    BAPStatement() { ++statementsCreated; }
    // The resource mask comes in two halves, low first.
    BAPStatement(uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId)
        : m_resourceMask(uint64_t(maskLow) | (uint64_t(maskHigh) << 32)), m_behaviourId(behaviourId) {
        ++statementsCreated;
    }

    uint64_t m_resourceMask = 0;
    int32_t m_behaviourId = -1;

private:
    const void* m_owner = nullptr;
};

// The base of the actions; the kinds that need a control entry among them.
class BAPAction : public BAPStatement {
protected:
    using BAPStatement::BAPStatement;
};

// The resource mask bit of a player input; none for an index the mask has no bit for.
constexpr uint64_t resourceBit(uint32_t input) { return input < 64 ? uint64_t(1) << input : 0; }

}  // namespace kesk::vd::ai
