#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// A statement that holds exactly one other, runs it as its own step (the wrapped statement's flags are its own)
// and says what the bot is doing while it runs; the plan builders read that label and what the wrapper keeps.
//
// Seam: only the move-to wrapper exists, the one the waypoint plans need; the fire, idle, roam, scout, cover and
// change wrappers and the interpreter's own entry for the kind (which books a fire wrapper's shot) come with the
// info wrappers' own work. Until then a wrapper runs itself.
class BAPInfoWrapper : public BAPStatement {
public:
    static constexpr int32_t c_moveTo = 1;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override;
    BAPStatementType getType() const override { return BAPSTInfoWrapper; }
    bool executesItself() const override { return true; }
    virtual int32_t getInfoKind() const = 0;

    BAPStatement* getWrapped() const { return m_wrapped; }

protected:
    // The wrapper becomes the statement's owner.
    BAPInfoWrapper(BAPStatement* wrapped, int32_t behaviourId);

    BAPStatement* m_wrapped;
};

// The bot moves to the position, which the waypoint builders read back as the running plan's target.
class BAPIWMoveTo final : public BAPInfoWrapper, public AIPooled<BAPIWMoveTo, 10> {
public:
    BAPIWMoveTo(const orn2::Vec3& position, BAPStatement* wrapped, int32_t behaviourId);
    ~BAPIWMoveTo() override;

    int32_t getInfoKind() const override { return c_moveTo; }
    const orn2::Vec3& getPosition() const { return m_position; }

private:
    orn2::Vec3 m_position;
};

}  // namespace kesk::vd::ai
