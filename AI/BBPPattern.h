#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "AI/PlanGenerator.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

// The steps a builder takes between its request test and its build, in its own order.
enum class PlanFrameStep : uint8_t { End, Reuse, DeletePlan, ClearDebugger, ClearVariables, ResetInputs };
// What a bot without a plan request keeps: nothing, its plan variables, or its plan with them (a kept plan may
// read its variables, so it never keeps the plan without them).
enum class NoRequestKeeps : uint8_t { Nothing, PlanAndVariables, Variables };
// Which plan a builder may hand back unchanged: none, a running one of its behaviour, or any current one of it.
enum class ReuseTest : uint8_t { None, Running, Current };

// How one builder's `generatePlan` goes: the request test, then its steps, then the build.
struct PlanFrameRow {
    const char* builder;
    NoRequestKeeps noRequest;
    ReuseTest reuse;
    PlanFrameStep steps[6];
    // The input groups of its reset step: steering, look, buttons.
    bool resetSteering, resetLook, resetButtons;
};

// The row of the builder class; the plain frame's for a name without one.
const PlanFrameRow& planFrameRow(const char* builder);

// The base of every plan builder: one object serves every bot of its behaviour and keeps one plan-request byte
// per bot row, sized by the AI settings' bot capacity when it is built (a row beyond them has no request and gets
// no plan, with one warning). Its `generatePlan` is the frame all builders share, run by the builder's row of the
// table in BBPPattern.cpp: with no request the bot's debugger, variables and plan are released (as the row keeps)
// and null is answered; otherwise the row's steps run (the reuse test hands back the current plan, the rest
// release it and reset inputs), the builder builds its tree, and the root's owner becomes the builder. A build
// that lacks what it needs answers null after the release. The request byte is never cleared by a build.
//
// Every statement and condition comes from its class's pool, stamped with the behaviour id; a failed take is
// fatal. The plan variables come from their own pools (`createPlanVariable`, AI/AIBotActionPlan/BAPVariable.h),
// each appended to the bot's list as it is made.
class BBPPattern : public PlanGenerator {
public:
    ~BBPPattern() override;

    BAPStatement* generatePlan(Bot* bot) override;
    bool isPlanRequested(Bot* bot) override;
    void clearPlanRequest(Bot* bot) override;
    void requestPlan(Bot* bot) override;

    int32_t getBehaviourId() const { return m_behaviourId; }
    uint32_t getCapacity() const { return m_capacity; }
    const PlanFrameRow& getFrameRow() const { return m_row; }

    // The resource mask of one player input: its bit; none for no input (55) or a negative number.
    static uint64_t inputMask(int32_t input);

protected:
    BBPPattern(int32_t behaviourId, const char* builder);

    // The builder's own tests on a plan of its behaviour, after the row's reuse test.
    virtual bool keepsPlan(Bot* bot, BAPStatement* plan);
    // The tree for the bot; null when something it needs is missing.
    virtual BAPStatement* build(Bot* bot) = 0;

    // A block of the class's pool, for a statement taken before its parts are made.
    template <typename T>
    static void* poolBlock() {
        void* block = T::operator new(sizeof(T));
        if (!block) VD_LOG_FATAL << "AI::Allocation failed";
        return block;
    }
    // A statement or condition from its class's pool.
    template <typename T, typename... Args>
    static T* make(Args&&... args) {
        T* made = new T(std::forward<Args>(args)...);
        if (!made) VD_LOG_FATAL << "AI::Allocation failed";
        return made;
    }

    // The bot's row, or -1 (with the one warning) beyond the bytes.
    int32_t rowOf(Bot* bot);
    // A builder's own per-bot table: one value-initialised cell per row (one at least); a failed allocation is fatal.
    template <typename T>
    std::unique_ptr<T[]> makeRows() const {
        std::unique_ptr<T[]> made(new (std::nothrow) T[m_capacity > 0 ? m_capacity : 1]());
        if (!made) VD_LOG_FATAL << "AI::Allocation failed";
        return made;
    }

private:
    void release(Bot* bot, PlanFrameStep step);

    int32_t m_behaviourId;
    const PlanFrameRow& m_row;
    uint32_t m_capacity;
    std::unique_ptr<uint8_t[]> m_requests;
    bool m_warnedRow = false;
};

// The builder class `Builder` for its own class name; null, with a warning naming what it builds, for any other.
template <typename Builder>
PlanGenerator* buildNamedPlan(const std::string& generatorClass, const char* name, uint8_t behaviourId,
                              const char* what) {
    if (generatorClass != name) {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' is no " << what;
        return nullptr;
    }
    PlanGenerator* made = new (std::nothrow) Builder(behaviourId);
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

}  // namespace kesk::vd::ai
