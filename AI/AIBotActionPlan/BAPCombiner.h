#pragma once
#include <cstdint>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"

namespace kesk::vd::ai {

// A statement made of child statements, which it owns and steps through the bot's interpreter.
class BAPCombiner : public BAPStatement {
public:
    ~BAPCombiner() override;

    virtual void addStatement(BAPStatement* child) = 0;

    const std::vector<BAPStatement*>& getChildren() const { return m_children; }

protected:
    // The child list is one a combiner that went left, when there is one.
    explicit BAPCombiner(int32_t behaviourId);
    BAPCombiner(const std::vector<BAPStatement*>& children, int32_t behaviourId);

    std::vector<BAPStatement*> m_children;
};

// Runs its children one after another. Waiting for each, it stays on a child until that one finishes and
// finishes after the last; without waiting it gives each child one step in turn and finishes after one pass or
// as soon as a child finishes. Finished, it starts again from the first child.
class BAPCombinerSerial final : public BAPCombiner, public AIPooled<BAPCombinerSerial, 20> {
public:
    explicit BAPCombinerSerial(int32_t behaviourId, bool waitForEach = true);
    BAPCombinerSerial(const std::vector<BAPStatement*>& children, int32_t behaviourId);

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    // The current child's mask; 0 with none.
    uint64_t getResourceMask() const override;
    BAPStatementType getType() const override { return BAPSTSerial; }
    bool executesItself() const override { return true; }
    // Adopts the child and starts again from the first.
    void addStatement(BAPStatement* child) override;

    // The child to run next: `getChildren().size()` at the end.
    uint32_t getCurrentIndex() const { return m_current; }
    bool waitsForEach() const { return m_waitForEach; }

private:
    uint32_t m_current = 0;
    bool m_waitForEach = true;
};

// Runs every child in the same step, but a child whose inputs clash with those of a child earlier in the list
// that ran in the step sits that step out. Waiting for all, it finishes when every child that ran finished;
// otherwise as soon as one did. Its mask is what its children drove when they were added.
class BAPCombinerParallel final : public BAPCombiner, public AIPooled<BAPCombinerParallel, 20> {
public:
    explicit BAPCombinerParallel(int32_t behaviourId, bool waitForAll = true);
    BAPCombinerParallel(const std::vector<BAPStatement*>& children, int32_t behaviourId, bool waitForAll = true);
    ~BAPCombinerParallel() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTParallel; }
    bool executesItself() const override { return true; }
    void addStatement(BAPStatement* child) override;

    bool waitsForAll() const { return m_waitForAll; }
    // Whether child i reported finished the last time it ran; false before it ran and out of range.
    bool getFinishedFlag(uint32_t i) const { return i < m_finishedFlags.size() && m_finishedFlags[i] != 0; }

private:
    bool m_waitForAll = true;
    std::vector<uint8_t> m_finishedFlags;
};

}  // namespace kesk::vd::ai
