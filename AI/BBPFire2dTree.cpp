// The gunner's fire tree: release the drive, select the weapon and reload, then fire cycles while the target lives
// and the magazine is not empty, each aiming, firing one shot under the precision condition and counting itself.
#include <algorithm>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPAChangeWeapon.h"
#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPBookkeeping.h"
#include "AI/AIBotActionPlan/BAPCConPrecision.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConOpLessThan.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIBotActionPlan/BAPWrapper.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFire2d.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"

namespace kesk::vd::ai {

namespace bbpfire2dtree {
namespace {

// Shifted into a 32-bit mask below, so it has to stay under 32.
constexpr uint32_t c_reloadButton = 24;
constexpr float c_lookTolerance = 0.03490658f;

}  // namespace
}  // namespace bbpfire2dtree

float BBPFire2d::precision(float distance, float minRange, float maxRange, const float* box, bool air,
                           bool aimFallback) {
    // A weapon of one range (both 0 until the scripts set them) has no span to grow over.
    const float span = maxRange - minRange;
    const float r = span != 0.0f ? (distance - minRange) / span : 0.0f;
    const float base = float(0.1 * double(1.0f - r) + double(5.0f * r));
    const float size = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
    // Air is asked first, so the fallback's looser factor never applies to an air target.
    if (air) return base * std::max(0.8f * size, 0.5f);
    if (aimFallback) return base * std::max(2.5f * size, 10.0f);
    return base * std::max(1.5f * size, 5.0f);
}

// The caller must have checked the control plug-in and the target's physical part. The request
// must be stored as well, since target and fallback are read back through the bot. Inner nodes are
// built first and handed to their parents, the outer container last.
BAPStatement* BBPFire2d::buildFireTree(Bot* bot, Information& own, Information& target, Weapon& weapon,
                                       int32_t index, BAPVariable<Weapon*>* weaponVariable,
                                       BAPVariable<uint32_t>* targetVariable) {
    using bbpfire2dtree::c_lookTolerance;
    using bbpfire2dtree::c_reloadButton;
    const int32_t id = getBehaviourId();
    const uint32_t targetHandle = getTarget(bot);
    const bool aimFallback = getAimFallback(bot);
    BotScriptVariableList& variables = bot->getVariables();
    const AITemplateControlInfo& controls =
        static_cast<IPIControlInfo*>(own.getPlugIn(InformationPlugInType::ControlInfo))->getSource().getTemplate();
    const int32_t driveMask = controls.getDriveControls();
    const int32_t aimMask = controls.getAimControls();
    const int32_t lookMask = controls.getLookControls();
    const WeaponTemplate& weaponTemplate = weapon.getTemplate();

    // The three thresholds are made as 0 and stand for an empty magazine. The weapon wrappers fill
    // snapshot and heat while the plan runs. A null reloadThreshold doubles as the mark of a
    // weapon that reloads by itself and leaves the reload loop out of the cycle.
    BAPIntVariable* startThreshold = createPlanVariable<int32_t>(variables, 0);
    BAPIntVariable* loopThreshold = createPlanVariable<int32_t>(variables, 0);
    BAPIntVariable* reloadThreshold = weapon.isAutoReload() ? nullptr : createPlanVariable<int32_t>(variables, 0);
    BAPIntVariable* snapshot = createPlanVariable<int32_t>(variables, 0);
    BAPFloatVariable* heat = createPlanVariable<float>(variables, 0.0f);
    BAPFloatVariable* heatLimit = createPlanVariable<float>(variables, 0.5f);
    BAPIntVariable* fireStep = createPlanVariable<int32_t>(variables, 1);

    // Makes a new statement on each call, so the press before the loop and the one inside the
    // cycle are separate nodes.
    auto pressReload = [&] {
        return make<BAPATrigger>(c_reloadButton, make<BAPConTrue>(), make<BAPConFalse>(), 1u << c_reloadButton, 0u,
                                 id);
    };

    const bool look = m_pointing == Pointing::Look;
    // Releasing the drive may run beside the aiming if the two share no control bit. Masks 3 and 6
    // share bit 1, so there the release comes first and the rest after it. The Look pointing takes
    // the serial form whatever the masks.
    BAPCombiner* container = (driveMask & aimMask) == 0 && !look
                                 ? static_cast<BAPCombiner*>(make<BAPCombinerParallel>(id))
                                 : make<BAPCombinerSerial>(id);
    container->addStatement(make<BAPAResetControls>(true, false, false, id));
    auto* sequence = make<BAPCombinerSerial>(id);
    if (weaponTemplate.m_weaponActivate.id != PlayerInputBinding::c_none)
        sequence->addStatement(make<BAPAChangeWeapon>(bot, index, id));
    // The fire loop below does not go on with an empty magazine, so an empty weapon gets its
    // reload press before the loop is reached.
    sequence->addStatement(make<BAPFlowCIf>(make<BAPConWeaponMagAmmo>(weaponVariable, startThreshold, false),
                                            pressReload(), nullptr, id, false));

    auto* cycle = make<BAPCombinerSerial>(id);
    if (reloadThreshold)
        cycle->addStatement(
            make<BAPFlowCWhile>(make<BAPConWeaponMagAmmo>(weaponVariable, reloadThreshold, false), pressReload(), id));
    // Built for the weapons that cannot overheat, and not for those that can, as the gunners have always done.
    if (!weapon.canOverheat()) {
        auto* pause = make<BAPCombinerSerial>(id);
        pause->addStatement(make<BAPALookAtObject>(bot, targetHandle, 0.1f,
                                                   make<BAPConWeaponHeat>(weaponVariable, 0.7f), uint32_t(lookMask),
                                                   highHalf(lookMask), id));
        pause->addStatement(make<BAPAResetControls>(false, false, true, id));
        cycle->addStatement(
            make<BAPFlowCIf>(make<BAPConWeaponHeat>(weaponVariable, 0.8f), pause, nullptr, id, false));
    }
    // Must come before the shot: with 30 rounds noted here, 29 in the magazine show that one has
    // been fired.
    cycle->addStatement(make<BAPWrapperWeapon>(BAPWrapperWeapon::c_magazineRounds, snapshot, weaponVariable, false));

    auto* shot = make<BAPCombinerParallel>(id, false);
    BAPCondition* precise = nullptr;
    if (look) {
        shot->addStatement(make<BAPALookAtObject>(bot, targetHandle, c_lookTolerance, make<BAPConFalse>(),
                                                  uint32_t(lookMask), highHalf(lookMask), id));
        shot->addStatement(make<BAPWrapperWeapon>(BAPWrapperWeapon::c_heat, heat, weaponVariable, true));
        precise = make<BAPConTrue>();
    } else {
        // The precision condition below is given this very statement, so the two belong in the
        // same shot.
        auto* aim = make<BAPAAimAtObject>(bot, targetHandle, orn2::Vec3(), make<BAPConFalse>(), uint32_t(aimMask),
                                          highHalf(aimMask), id, aimFallback, nullptr, nullptr);
        shot->addStatement(aim);
        shot->addStatement(make<BAPWrapperWeapon>(BAPWrapperWeapon::c_heat, heat, weaponVariable, true));
        // Worked out once, when the tree is built: the value does not follow the distance while
        // the plan is kept.
        const float aimPrecision =
            precision(orn2::distance(own.getPosition(), target.getPosition()), weaponTemplate.m_minRange,
                      weaponTemplate.m_maxRange, target.getPhysical()->getBoundingBox(), target.hasType(ITAir),
                      aimFallback);
        precise = make<BAPCConPrecision>(targetHandle, aim, aimPrecision, !weaponTemplate.m_burst);
    }
    // A shot is over when the magazine has dropped below the snapshot or the heat has passed 0.5.
    auto* done = make<BAPConOr>();
    done->addCondition(make<BAPConWeaponMagAmmo>(weaponVariable, snapshot, true));
    done->addCondition(createPlanLessThan<float>(nullptr, heatLimit, nullptr, heat));
    const PlayerInputBinding fire = weaponTemplate.m_weaponFire;
    const int32_t fireMask = fire.bit();
    // A weapon without a fire input only aims: no trigger can press "no input".
    if (fire.id >= 0 && fire.id < PlayerInputBinding::c_none) {
        const uint32_t input = uint32_t(fire.id);
        // A burst weapon gets one continuous trigger that done ends; any other gets single
        // triggers repeated until done is true. Either way the tree takes over both conditions.
        if (weaponTemplate.m_burst)
            shot->addStatement(make<BAPATriggerContinously>(input, precise, nullptr, done, uint32_t(fireMask),
                                                            highHalf(fireMask), id));
        else
            shot->addStatement(make<BAPFlowCWhile>(
                make<BAPConNot>(done),
                make<BAPATrigger>(input, precise, make<BAPConFalse>(), uint32_t(fireMask), highHalf(fireMask), id),
                id));
    } else {
        // No statement took the two conditions, so they are freed here.
        delete precise;
        delete done;
    }
    cycle->addStatement(shot);
    // Last in the serial cycle, so a shot is counted once it is over and not when it begins.
    cycle->addStatement(make<BAPANotifyBot>(0u, fireStep, targetVariable));

    auto* stop = make<BAPConOr>();
    stop->addCondition(make<BAPConObjectHealth>(targetHandle, 0.0f));
    stop->addCondition(make<BAPConWeaponMagAmmo>(weaponVariable, loopThreshold, false));
    sequence->addStatement(make<BAPFlowCWhile>(make<BAPConNot>(stop), cycle, id));
    container->addStatement(sequence);
    return container;
}

}  // namespace kesk::vd::ai
