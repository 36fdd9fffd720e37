#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/BBPFire.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIObjectCover;
class IPIMobile;
class Information;
class InformationPlugIn;
template <typename T>
class BAPVariable;
class Weapon;
class WeaponTemplate;

// What a soldier does in a fight, one mode at a time.
enum FireMode : int32_t {
    FMNone = 0,
    FMFire = 1,
    FMThrow = 2,
    FMThrowIntoShelter = 3,
    FMThrowShort = 4,
    FMCloseIn = 5,
    FMGotoShelter = 6,
    FMTakeCover = 7,
};

// The parameters of the plan last built for a bot; the tree builder reads them. Replaced as a whole, and only
// when a new plan is built.
struct InfanteryFireChoice {
    uint32_t target = ~0u;
    int32_t weaponIndex = -1;
    // Rounds to fire or throws to make; 0 for a plan that only moves; -1 only in a fresh record.
    int32_t fireCount = -1;
    bool changePose = false;
    int32_t pose = 0;
    bool moveTowardsTarget = false;
    bool fireWrapperFlag = false;
    bool useFiringPosition = false;
    bool moveToPosition = false;
    orn2::Vec3 position;
    bool checkLineOfFire = false;
    bool aimAtPoint = false;
    orn2::Vec3 aimPoint;
    float positionRadius = 0.0f;
};

// A bot's fire-mode machine.
struct FireModeState {
    static constexpr size_t c_historyKept = 8;

    float lastTime = 0.0f;
    int32_t mode = FMNone;
    // Modes that ended normally, most recent first.
    std::vector<int32_t> history;
    // 0 start, 1 moving, 2 stepping back, 3 using the weapon.
    int32_t stage = 0;
    float throwTime = 0.0f;
    float throwPause = 10.0f;
    orn2::Vec3 approachDirection;
    orn2::Vec3 stageTargetPosition;
    orn2::Vec3 backOffPosition;
    int32_t roundsAtStart = 0;
    uint32_t shelterHandle = ~0u;
    int32_t coverPointIndex = -1;
    float stageTime = 0.0f;
};

// What the mode draw reads of the bot, its weapons and its target at one decision.
struct FireModeDraw {
    bool primary = false;
    bool thrown = false;
    bool mobile = false;
    bool visible = false;
    bool lineOfFireFlag = false;
    float seenDistance = 0.0f;
    // The thrown weapon's path to the aim point, and to the point 5 m short of where the target was seen.
    bool throwPathClear = false;
    bool shortThrowPathClear = false;
    // The portal count of the target's shelter's cover; -1 when it has none.
    int32_t targetShelterPortals = -1;
    // The cover value of the bot's own shelter's cover; only read when it has one.
    bool ownShelterCover = false;
    float ownCoverValue = 0.0f;
};

// What the running stage reads at one decision. The current weapon is the one of the choice's weapon index.
struct FireStageView {
    bool mobile = false;
    bool visible = false;
    bool primary = false;
    bool thrown = false;
    bool current = false;
    float currentMinRange = 0.0f;
    float currentMaxRange = 0.0f;
    float targetDistance = 0.0f;
    // Ground distance to the choice's position while it moves there, else 0.
    float moveDistance = 0.0f;
    orn2::Vec3 botPosition;
    // The chosen cover point of the shelter in the world; null when the shelter no longer resolves.
    const orn2::Vec3* coverPoint = nullptr;
    float time = 0.0f;
    float lostTime = 0.0f;
    float targetHealth = 0.0f;
    // The current weapon's rounds (-1 unlimited) and the player's 16-bit fire counter for it.
    int32_t currentAmmo = -1;
    uint32_t fireCounter = 0;
};

// What the stage set-ups read of one decision: the bot, its weapons, the target and both shelters, all resolved.
struct FireStageContext {
    Information* bot = nullptr;
    // Null for a bot that is not mobile.
    const IPIMobile* mobile = nullptr;
    Information* target = nullptr;
    orn2::Vec3 botPosition, targetPosition, aimPoint, seenPosition;
    float targetDistance = 0.0f;
    float time = 0.0f;
    bool lineOfFireFlag = false;
    bool useFiringPosition = false;
    int32_t primaryIndex = -1, thrownIndex = -1;
    const Weapon* primary = nullptr;
    const Weapon* thrown = nullptr;
    // The primary weapon's shot count for a burst, and the player's fire counters of both weapons.
    int32_t primaryShotCount = 0;
    uint32_t primaryFireCounter = 0, thrownFireCounter = 0;
    uint32_t targetShelterHandle = ~0u;
    Information* targetShelter = nullptr;
    const AIObjectCover* targetShelterCover = nullptr;
    Information* ownShelter = nullptr;
    const AIObjectCover* ownShelterCover = nullptr;
    // The shelter of the state's shelter handle, as it resolves now.
    Information* chosenShelter = nullptr;
    const AIObjectCover* chosenShelterCover = nullptr;
};

// The fire plan builder of soldiers on foot. Per bot it keeps the choice of the plan last built and a small
// machine of fire modes: fire the primary weapon (stepping back from a target too close), three ways of throwing,
// closing in on a target out of sight, going before a cover point of the target's shelter, taking cover in the
// bot's own. The searches below answer the geometric questions of those modes; they keep no state.
//
// One decision (`build`, inside the shared frame) resolves the bot, its target and the bot's memory entry of it,
// chooses the weapons, runs the machine one step and keeps the running plan, answers null for a stage without a
// plan, or stores the new choice and builds its tree (`buildPlan`) around `buildFiringBlock`.
//
// Seam: the weapon template keeps no shot count of the world weapon it is bound to, so a burst weapon fires the
// 1 to 10 rounds of a template without one.
class BBPFireInfantery final : public BBPFire {
public:
    explicit BBPFireInfantery(int32_t behaviourId);
    ~BBPFireInfantery() override;

    // Stores target and weapon (not the flags); a bot whose request was clear starts its machine afresh.
    void setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool firstFlag, bool secondFlag) override;
    int32_t getFireType() const override { return 5; }

    // The bot's cells; null for a row beyond them.
    InfanteryFireChoice* getChoice(Bot* bot);
    FireModeState* getModeState(Bot* bot);

    // The whole machine afresh when the target changed or the previous decision lies more than 5 s back.
    static void resetForDecision(FireModeState& state, const InfanteryFireChoice& choice, uint32_t target,
                                 float time);
    // The mode draw at AI time `time`: trims the history, visits the candidates and, when one is chosen or no
    // mode runs, starts the chosen mode (or the first eligible one) at stage 0. True when it started one (which
    // may be FMNone). Draws come from the global generator, one per eligible candidate, until one wins.
    static bool chooseMode(FireModeState& state, const FireModeDraw& draw, float time);
    // Advances the running stage of the mode against the choice of the running plan: true when the stage has
    // finished. A stage that ends counted puts its mode at the front of the history; a mode that ends leaves the
    // machine at FMNone, stage 0. A stage that fires out of sight draws once to give up.
    static bool runStage(FireModeState& state, const InfanteryFireChoice& choice, const FireStageView& view);
    // Sets up the current mode's stage in the working copy of the choice (which starts as the running plan's
    // `previous` with the bot's position) from whether its stage has `finished`; answers whether it is still
    // finished, in which case no plan serves it.
    static bool setUpStage(FireModeState& state, const InfanteryFireChoice& previous, InfanteryFireChoice& choice,
                           const FireStageContext& context, bool finished);
    // Whether the choice differs enough from the running plan's to build a new plan; `ownPlan` whether the bot
    // runs a plan of this builder's behaviour.
    static bool needsRebuild(const InfanteryFireChoice& running, const InfanteryFireChoice& chosen, bool ownPlan,
                             bool primary, float primaryMinRange);
    // Rounds to fire at one go: 2 to 4 for a single-shot weapon, 1 to the template's shot count (10 when it is
    // below 1 or 10 and above) for a burst weapon, from the uniform draw u.
    static int32_t roundCount(const WeaponTemplate& weapon, int32_t shotCount, float u);
    // The precision radius over a target's bounding box (minimum x, y, z, then maximum).
    static float precisionRadius(const float* box, bool air);

    // The pose from which the bot sees the aim point, lying first; a bot that is no soldier keeps its pose.
    static void choosePose(bool& changePose, int32_t& pose, Information& bot, Information& target,
                           const orn2::Vec3& aimPoint, bool lineOfFireFlag);
    // The cover point of the shelter that suits a throw at the target: 0 with an own shelter, -1 without a cover
    // or a point; of equal scores the lower index.
    static int32_t chooseShelterPoint(Information& bot, const Weapon& weapon, Information* ownShelter,
                                      const AIObjectCover* ownCover, Information& target, Information* shelter,
                                      const AIObjectCover* cover);
    // A point on the free stretch before cover point i, between the weapon's ranges out along the point's vector,
    // at the point's height, and the unit ground direction from it to the point. False when nothing there is free.
    static bool findPositionBeforePoint(orn2::Vec3& position, orn2::Vec3& direction, const IPIMobile& mobile,
                                        const Weapon& weapon, Information& shelter, const AIObjectCover& cover,
                                        int32_t point);
    // The first free cell from cover point i back along its vector, at height 0; false when none is.
    static bool findOwnCoverPosition(orn2::Vec3& position, const IPIMobile& mobile, Information& shelter,
                                     const AIObjectCover& cover, int32_t point);
    // The aim point 10 m short of where the target was seen, and where to stand for a throw at it: true when the
    // bot must move first (to a free point, or its own position when none is found), false, the position left as
    // it is, when the aim point lies within the weapon's range.
    static bool findShortThrowPosition(orn2::Vec3& position, orn2::Vec3& aimPoint, Information& bot,
                                       const IPIMobile& mobile, const Weapon& thrown, Information& target,
                                       const orn2::Vec3& seenPosition);
    // The free point farthest from the target, up to `distance`, on lines from the bot to points at that distance
    // around the target, tried at 0, +15, -15, ... +90, -90 degrees from the target-to-bot direction; the bot's own
    // ground position when no line is free. Height 0. Answers the number of lines it tried (1 to 13).
    static int32_t findFiringPosition(const orn2::Vec3& botPosition, const orn2::Vec3& targetPosition,
                                   int32_t vehicleNumber, orn2::Vec3& position, float distance);

    // The bot's plan for its stored choice, under a fire wrapper that names the target, the weapon's kind and the
    // step-back flag: the bot's debugger, variables and plan are released first. Reset, change weapon and reload,
    // then by the choice's flags fire in place, walk to `position` and fire, close in until in range and aimed,
    // or close in toward a firing position (refreshed when the bot stands within 5 of the old one). Null when a
    // look-up fails, or for a plan that would neither move nor fire. Without a weapon only the walk and the
    // in-place branches are built.
    BAPStatement* buildPlan(Bot* bot, bool lineOfFireFlag);
    // The distance the bot closes in to: minRange plus half the span, at most 50 more.
    static float preferredDistance(float minRange, float maxRange);

    // The block that shoots: reload or cool down, aim, fire under the precision condition and count each shot
    // that left the magazine; the plan ends once the record's `fireCount` shots are counted or the target is dead.
    // Its variables are appended to the bot's. The weapon is not null; a fire input the trigger cannot press
    // leaves a block that only aims.
    BAPStatement* buildFiringBlock(Bot* bot, InfanteryFireChoice& record, BAPVariable<Weapon*>* weaponVariable,
                                   BAPVariable<uint32_t>* targetVariable, Weapon* weapon, Information* botInformation,
                                   InformationPlugIn* controlPlugIn, Information* targetInformation,
                                   InformationPlugIn* targetPhysical);

protected:
    BAPStatement* build(Bot* bot) override;

private:
    // The high half of a 32-bit input mask widened to a resource mask.
    static uint32_t highHalf(int32_t mask) { return mask < 0 ? ~0u : 0u; }

    std::unique_ptr<InfanteryFireChoice[]> m_choices;
    std::unique_ptr<FireModeState[]> m_modeStates;
    // What a build's lines of fire pass through, kept so that a build costs no heap call for it.
    std::vector<AIObject*> m_ignore;
};

}  // namespace kesk::vd::ai
