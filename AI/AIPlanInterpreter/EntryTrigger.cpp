#include "AI/AIPlanInterpreter/EntryTrigger.h"

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

namespace entrytrigger {
namespace {

Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

// Sets the current weapon's inaccuracy before a fire input; false when the bot has a current weapon index but
// no weapon behind it, and nothing may be pressed. Against an aircraft the deviation grows by `extraMounted`
// from a ground mount that is part of another object, by `extraOther` from anything else on the ground.
bool prepareFire(uint32_t input, Bot* bot, float extraMounted, float extraOther) {
    if (input != orn2::io::c_PIFire && input != orn2::io::c_PIAltFire) return true;
    Information* own = resolve(bot->getAIHandle());
    IPIArmament* armament = own ? own->getArmament() : nullptr;
    if (!armament) return true;
    const int32_t index = armament->getCurrentWeaponIndex();
    if (index == -1) return true;
    Weapon* weapon = armament->getWeapon(index);
    if (!weapon) return false;
    float extra = 0.0f;
    if (!own->hasType(ITAir)) {
        Information* target = resolve(uint32_t(bot->getFireTarget()));
        if (!target) return true;
        if (target->hasType(ITAir)) {
            const AIObject* object = own->getObject();
            const bool mounted = object && !object->isPrimary() && !own->hasType(ITNaval);
            extra = mounted ? extraMounted : extraOther;
        }
    }
    weapon->setAimDeviation(aiSettings ? aiSettings->getBotSkill() : 0.0f, bot->getFireTargetTime(), extra);
    return true;
}

}  // namespace
}  // namespace entrytrigger

using namespace entrytrigger;

bool EntryTrigger::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryTrigger", 61);
    auto& trigger = static_cast<BAPATrigger&>(*statement);
    const uint32_t input = trigger.getInput();
    if (!prepareFire(input, bot, 30.0f, 10.0f)) {
        *ok = false;
        *finished = true;
        return true;
    }
    PlayerInput* record = bot->getPlayerInput();
    auto write = [&](float value) {
        if (record) setInput(*record, input, value);
    };
    *ok = true;
    if (trigger.getStopCondition()->evaluate(bot)) {
        write(0.0f);
        *finished = true;
    } else if (trigger.isPressed()) {
        // A press lasts exactly one step.
        write(0.0f);
        trigger.setPressed(false);
        *finished = true;
    } else if (trigger.getStartCondition()->evaluate(bot)) {
        write(1.0f);
        trigger.setPressed(true);
        *finished = false;
    } else {
        write(0.0f);
        *finished = false;
    }
    return true;
}

bool EntryTriggerContinously::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryTriggerContinously", 60);
    auto& trigger = static_cast<BAPATriggerContinously&>(*statement);
    const uint32_t input = trigger.getInput();
    if (!prepareFire(input, bot, 3.0f, 1.0f)) {
        *ok = false;
        *finished = true;
        return true;
    }
    PlayerInput* record = bot->getPlayerInput();
    auto write = [&](bool pressed) {
        if (record) setInput(*record, input, pressed);
    };
    *ok = true;
    *finished = false;
    if (trigger.getStopCondition()->evaluate(bot)) {
        // The input stays as it is; the bot releases everything when its plan ends.
        *finished = true;
    } else if (trigger.getPressCondition()->evaluate(bot)) {
        write(true);
        trigger.setHeld();
    } else {
        BAPCondition* release = trigger.getReleaseCondition();
        write(!(!release || !trigger.isHeld() || release->evaluate(bot)));
    }
    return true;
}

}  // namespace kesk::vd::ai
