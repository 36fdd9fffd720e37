#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "AI/PlanGenerator.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

class BotBehaviour;
class UrgeCurve;

// What a factory hands the behaviour class of its kind. Fields a kind does not take stay null or empty: the
// list for the kinds without one; the plan, curve and modifiers for the kinds that take only id and flag.
struct BBArguments {
    uint8_t id = 0;
    uint8_t flag = 0;
    PlanGenerator* plan = nullptr;
    std::list<unsigned char> list;
    UrgeCurve* curve = nullptr;
    float* modifiers = nullptr;
};

// The behaviour class of a kind whose generator must be of one family: the behaviour takes it; one of another
// family is deleted with the warning, and the behaviour is built without one. A class that takes no kind list is
// built without it.
template <typename Behaviour, typename Generator>
BotBehaviour* buildWithGenerator(const BBArguments& arguments, const char* refusal) {
    auto* generator = dynamic_cast<Generator*>(arguments.plan);
    if (arguments.plan && !generator) {
        VD_LOG(orn2::c_DTWarning) << refusal;
        delete arguments.plan;
    }
    Behaviour* made = nullptr;
    if constexpr (std::is_constructible_v<Behaviour, uint8_t, uint8_t, Generator*, const std::list<unsigned char>&,
                                          UrgeCurve*, float*>)
        made = new (std::nothrow)
            Behaviour(arguments.id, arguments.flag, generator, arguments.list, arguments.curve, arguments.modifiers);
    else
        made = new (std::nothrow)
            Behaviour(arguments.id, arguments.flag, generator, arguments.curve, arguments.modifiers);
    if (!made) {
        delete generator;
        VD_LOG_FATAL << "AI::Allocation failed";
    }
    return made;
}

// Builds the behaviour class of one kind, and the plan generator class a pattern key names, with the id.
using BehaviourBuilder = BotBehaviour* (*)(const BBArguments& arguments);
using PlanGeneratorBuilder = PlanGenerator* (*)(const std::string& generatorClass, uint8_t id);

// Builds a behaviour of one kind with the plan generator its pattern names.
class BBCreateFunction {
public:
    virtual ~BBCreateFunction() = default;
    virtual BotBehaviour* create(int id, const std::string& pattern, int flag, std::list<unsigned char>* list,
                                 UrgeCurve* curve, float* modifiers) = 0;
};

// The AI's registry of behaviour kinds: one factory per kind name, the names the scripts give the behaviour ids,
// and the urge curves the scripts create by name. All names are case-sensitive. Made with the AI's start-up set;
// its `clear` runs after the AI settings' own, so the behaviours holding curves are gone when the curves go.
//
// The manager registers the builders of every behaviour kind: avoid, AI/BBAvoid.h, with its avoid-collision
// builders, AI/BBPAvoidCollision.h; idle, AI/BBIdle.h, with its ground and foot plan builders; the move-to pair,
// AI/BBMoveTo.h, with the go-to-waypoint builders, AI/BBPGotoWaypoint.h; the ground fire pair, AI/BBFire.h, with the
// gunners' and soldiers' fire plan builders of AI/BBPFire.h; the large-bore fire, AI/BBFireLargeBore.h, with the
// same two; the guided fire, AI/BBFireGuided.h, with those two and the guided builder, AI/BBPFireGuided.h; the
// unarmed fire wish, AI/BBFireUnarmed.h; the artillery driver's fire, AI/BBFireArtilleryDriver.h, with the driver's
// fire plan builder, AI/BBPFire2dDriver.h; the air fire, AI/BBFire3d.h, with the aircraft fire plan builder,
// AI/BBPFire3d.h; the medic, AI/BBMedicAssist.h, with its plan builder, AI/BBPMedicAssist.h; the take-cover
// behaviours of vehicles, soldiers and aircraft, AI/BBTakeCover.h, AI/BBTakeCoverInfantry.h and AI/BBTakeCover3d.h,
// with their plan builders; scout, AI/BBScout.h, with its vehicle and foot plan builders, AI/BBPScout.h; roam,
// AI/BBRoam.h, with its surface and aircraft plan builders, AI/BBPRoam.h; the change behaviours, AI/BBChange.h,
// AI/BBChangeLandingCraft.h and AI/BBChangeTeleport.h, and the bail-out behaviour, AI/BBBailOut.h, with their plan
// builders. A kind whose builders `setBuilders` takes back builds nothing and says so. The classes no script may
// build (combat movement, explosives, indirect fire, manning, mines, radio, repair, resupply: AI/BBUnbuilt.h) have
// no kind.
class BotBehaviourManager {
public:
    BotBehaviourManager();
    virtual ~BotBehaviourManager();
    BotBehaviourManager(const BotBehaviourManager&) = delete;
    BotBehaviourManager& operator=(const BotBehaviourManager&) = delete;

    // An id outside the configured behaviour count is ignored. A name named again takes the new id, an id named
    // again the new name; the old entries stay.
    void setBehaviour(int id, const std::string& name);
    // -1 for a name without an id.
    int getBehaviourId(const std::string& name) const;
    // Empty for an id negative, beyond the table or unnamed.
    std::string getBehaviourName(int id) const;

    // A new behaviour the caller takes, or null with the reason in `error` (written only on a failure). The mask's
    // set bits, 0 to 31, become the behaviour's list; an unregistered curve name gives no curve.
    BotBehaviour* constructBehaviour(const std::string& name, const std::string& kind, const std::string& pattern,
                                     int flag, int mask, const std::string& curveName, float* modifiers,
                                     std::string& error);

    // A curve already under the name leaves the map but lives on: behaviours built earlier still use it.
    std::string createUCConstant(const std::string& name, float c);
    std::string createUCLinear(const std::string& name, float a, float b);
    std::string createUCXInverse(const std::string& name, float a, float b, float c, float d);
    // Null for none.
    UrgeCurve* getUrgeCurve(const std::string& name) const;

    // False for a kind without a factory. A null plan generator builder leaves every plan generator null.
    bool setBuilders(const std::string& kind, BehaviourBuilder behaviour, PlanGeneratorBuilder planGenerator);

    // Forgets the ids and names and deletes every curve, replaced ones too; the factories stay.
    virtual bool clear();

private:
    void storeCurve(const std::string& name, std::unique_ptr<UrgeCurve> curve);

    std::map<std::string, std::unique_ptr<BBCreateFunction>> m_factories;
    std::map<std::string, int> m_behaviourIds;
    std::map<std::string, UrgeCurve*> m_urgeCurves;
    std::vector<std::string> m_behaviourNames;
    // Every curve made, the replaced ones included, until `clear`.
    std::vector<std::unique_ptr<UrgeCurve>> m_ownedCurves;
};

// Set while the manager exists.
inline BotBehaviourManager* botBehaviourManager = nullptr;

}  // namespace kesk::vd::ai
