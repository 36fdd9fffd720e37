#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/Aimer.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class Weapon;

// Statements that connect parts of a plan through plan variables rather than through the bot's inputs. They run
// themselves, write no input (an empty resource mask) and carry no behaviour id.

// Solves the aim of a shooter's weapon at a target once a step and publishes the launch direction and whether a
// solution was found, for the object aim statement and the valid-aiming conditions to read rather than solve
// again. The solve is the valid-aiming conditions'; a failed one is published as such. A missing shooter,
// plug-in, weapon or target fails the step and leaves the variables as they were. Not continuous, it finishes
// after its first good step.
class BAPWrapperAiming final : public BAPStatement, public AIPooled<BAPWrapperAiming, 10> {
public:
    BAPWrapperAiming(BAPVariable<orn2::Vec3>* directionVariable, BAPVariable<bool>* validVariable,
                     uint32_t shooterHandle, uint32_t targetHandle, bool continuous)
        : m_directionVariable(directionVariable),
          m_validVariable(validVariable),
          m_shooterHandle(shooterHandle),
          m_targetHandle(targetHandle),
          m_continuous(continuous) {}

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTAimingWrapper; }
    bool executesItself() const override { return true; }
    const Aimer& getAimer() const { return m_aimer; }

private:
    Aimer m_aimer;
    BAPVariable<orn2::Vec3>* m_directionVariable;
    BAPVariable<bool>* m_validVariable;
    uint32_t m_shooterHandle;
    uint32_t m_targetHandle;
    bool m_continuous;
};

// Runs its child (owned; may be null) through the bot's interpreter and reports its own fixed "finished" in place
// of the child's, so a plan can keep a one-shot child running or end an endless one after a step. The child's
// ok stands.
class BAPWrapperFinished final : public BAPStatement, public AIPooled<BAPWrapperFinished, 10> {
public:
    BAPWrapperFinished(BAPStatement* child, bool finishedValue);
    ~BAPWrapperFinished() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTFinishedWrapper; }
    bool executesItself() const override { return true; }
    BAPStatement* getChild() const { return m_child; }

private:
    BAPStatement* m_child;
    bool m_finishedValue;
};

// Copies one value of the weapon in its variable into a plan variable: id 0 the rounds in the magazine in use
// (into the integer variable), id 1 the heat (into the float one). Another id is warned of when built and at
// every step, which still succeeds; so is an id that the constructor's variable cannot take. Without a weapon, a
// variable or a magazine the variable keeps its value.
class BAPWrapperWeapon final : public BAPStatement, public AIPooled<BAPWrapperWeapon, 10> {
public:
    static constexpr int32_t c_magazineRounds = 0;
    static constexpr int32_t c_heat = 1;

    BAPWrapperWeapon(int32_t valueId, BAPVariable<int32_t>* intVariable, BAPVariable<Weapon*>* weaponVariable,
                     bool continuous);
    BAPWrapperWeapon(int32_t valueId, BAPVariable<float>* floatVariable, BAPVariable<Weapon*>* weaponVariable,
                     bool continuous);

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTWeaponWrapper; }
    bool executesItself() const override { return true; }

private:
    int32_t m_valueId;
    BAPVariable<int32_t>* m_intVariable = nullptr;
    BAPVariable<float>* m_floatVariable = nullptr;
    BAPVariable<Weapon*>* m_weaponVariable;
    bool m_continuous;
};

}  // namespace kesk::vd::ai
