#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// A statement that holds exactly one other, runs it as its own step (the wrapped statement's flags are its own)
// and says what the bot is doing while it runs; the plan builders and behaviours read that label, from the root of
// a bot's plan, and what the wrapper keeps. Each labelled wrapper owns the statement it holds; the base alone is
// never built. At a level whose interpreter has the kind's entry (EntryInfoWrapper), that entry runs the wrapper
// instead and books a fire wrapper's shot against a bot at reduced detail; elsewhere the wrapper runs itself.
class BAPInfoWrapper : public BAPStatement {
public:
    static constexpr int32_t c_fire = 0;
    static constexpr int32_t c_moveTo = 1;
    static constexpr int32_t c_idle = 3;
    static constexpr int32_t c_roam = 4;
    static constexpr int32_t c_scout = 5;
    static constexpr int32_t c_takeCover = 6;
    static constexpr int32_t c_change = 7;
    static constexpr int32_t c_plain = 8;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override;
    BAPStatementType getType() const override { return BAPSTInfoWrapper; }
    bool executesItself() const override { return true; }
    virtual int32_t getInfoKind() const { return c_plain; }

    BAPStatement* getWrapped() const { return m_wrapped; }

protected:
    // The wrapper becomes the statement's owner.
    BAPInfoWrapper(BAPStatement* wrapped, int32_t behaviourId);

    BAPStatement* m_wrapped;
};

// The bot fires at the target. The fire builders store their mode after construction and keep a running plan
// whose wrapper names the same target and mode; the other values are theirs to read.
class BAPIWFire final : public BAPInfoWrapper, public AIPooled<BAPIWFire, 10> {
public:
    BAPIWFire(uint32_t target, bool flagA, bool flagB, uint32_t valueA, uint32_t valueB, BAPStatement* wrapped,
              int32_t behaviourId);
    ~BAPIWFire() override;

    int32_t getInfoKind() const override { return c_fire; }
    uint32_t getTarget() const { return m_target; }
    uint32_t getValueA() const { return m_valueA; }
    uint32_t getValueB() const { return m_valueB; }
    bool getFlagA() const { return m_flagA; }
    bool getFlagB() const { return m_flagB; }

    int32_t m_fireMode = -1;

private:
    uint32_t m_target;
    uint32_t m_valueA;
    uint32_t m_valueB;
    bool m_flagA;
    bool m_flagB;
};

// The labels that keep one point: where the bot moves to, idles, or scouts.
template <int32_t Kind>
class BAPIWAtPosition final : public BAPInfoWrapper, public AIPooled<BAPIWAtPosition<Kind>, 10> {
public:
    BAPIWAtPosition(const orn2::Vec3& position, BAPStatement* wrapped, int32_t behaviourId)
        : BAPInfoWrapper(wrapped, behaviourId), m_position(position) {}
    ~BAPIWAtPosition() override { delete m_wrapped; }

    int32_t getInfoKind() const override { return Kind; }
    const orn2::Vec3& getPosition() const { return m_position; }


private:
    orn2::Vec3 m_position;
};

using BAPIWMoveTo = BAPIWAtPosition<BAPInfoWrapper::c_moveTo>;
using BAPIWIdle = BAPIWAtPosition<BAPInfoWrapper::c_idle>;
using BAPIWScout = BAPIWAtPosition<BAPInfoWrapper::c_scout>;

// The labels that keep one number for their builder: roaming and changing vehicle.
template <int32_t Kind>
class BAPIWValue final : public BAPInfoWrapper, public AIPooled<BAPIWValue<Kind>, 10> {
public:
    BAPIWValue(uint32_t value, BAPStatement* wrapped, int32_t behaviourId)
        : BAPInfoWrapper(wrapped, behaviourId), m_value(value) {}
    ~BAPIWValue() override { delete m_wrapped; }

    int32_t getInfoKind() const override { return Kind; }
    uint32_t getValue() const { return m_value; }


private:
    uint32_t m_value;
};

using BAPIWRoam = BAPIWValue<BAPInfoWrapper::c_roam>;
using BAPIWChange = BAPIWValue<BAPInfoWrapper::c_change>;

// The bot takes cover at a point, or behind an object: then the point is where the object was when the wrapper
// was made (unset, zero, when its handle did not resolve then).
class BAPIWTakeCover final : public BAPInfoWrapper, public AIPooled<BAPIWTakeCover, 5> {
public:
    BAPIWTakeCover(const orn2::Vec3& position, BAPStatement* wrapped, int32_t behaviourId);
    BAPIWTakeCover(uint32_t object, BAPStatement* wrapped, int32_t behaviourId);
    ~BAPIWTakeCover() override;

    int32_t getInfoKind() const override { return c_takeCover; }
    const orn2::Vec3& getPosition() const { return m_position; }
    uint32_t getObject() const { return m_object; }
    bool hasObject() const { return m_hasObject; }

private:
    orn2::Vec3 m_position;
    uint32_t m_object = 0;
    bool m_hasObject = false;
};

}  // namespace kesk::vd::ai
