/*
 * Turns the strings of AI scripts into bot behaviour objects, driven by a fixed table of kinds and
 * the plan patterns each accepts. The constructor makes one factory per table row and then plugs
 * builder functions into them, so the table decides what is accepted and the builders decide what
 * gets made. Ids must be named, and curves created, before a construct call that refers to them:
 * an unknown name fails the call, while an unknown curve just leaves the behaviour without one.
 * Behaviours receive raw curve pointers, and the curves stay alive here until they are cleared.
 */
#include "AI/BotBehaviourManager.h"

#include <utility>

#include "AI/BBAvoid.h"
#include "AI/BBBailOut.h"
#include "AI/BBChange.h"
#include "AI/BBChangeLandingCraft.h"
#include "AI/BBChangeTeleport.h"
#include "AI/BBFire.h"
#include "AI/BBFire3d.h"
#include "AI/BBFireArtilleryDriver.h"
#include "AI/BBFireGuided.h"
#include "AI/BBFireLargeBore.h"
#include "AI/BBFireUnarmed.h"
#include "AI/BBIdle.h"
#include "AI/BBMedicAssist.h"
#include "AI/BBPRoam.h"
#include "AI/BBPScout.h"
#include "AI/BBPTakeCover.h"
#include "AI/BBRoam.h"
#include "AI/BBScout.h"
#include "AI/BBTakeCover.h"
#include "AI/BBTakeCoverInfantry.h"
#include "AI/BBPTakeCoverInfantry.h"
#include "AI/BBTakeCover3d.h"
#include "AI/BBMoveTo.h"
#include "AI/BBPAvoidCollision.h"
#include "AI/BBPBailOut.h"
#include "AI/BBPChange.h"
#include "AI/BBPChangeLandingCraft.h"
#include "AI/BBPChangeTeleport.h"
#include "AI/BBPFire.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/BBPIdle.h"
#include "AI/BBPMedicAssist.h"
#include "AI/IAISettings.h"
#include "AI/UrgeCurve.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

using orn2::c_DTWarning;

namespace botbehaviourmanager {
namespace {

// What a kind's behaviour class is built with besides id and flag.
enum class Takes { IdFlag, NoList, All };

// The script's word and the class name handed to the plan generator builder. They are kept apart
// because they can differ: the pattern "BBPGotoWaypointInfantery" asks the builder for
// "BBPGotoWaypointSoldier".
struct PatternKey {
    const char* pattern;
    const char* generatorClass;
};

// An empty key list goes with `Takes::IdFlag`, where no pattern is ever looked up.
struct KindRow {
    const char* kind;
    std::vector<PatternKey> keys;
    Takes takes;
};

// The registration order is the table's.
const std::vector<KindRow>& kindRows() {
    // Built on the first call and constant from then on. The factories keep references to these
    // rows, so the rows must not move or be replaced while a manager exists.
    static const std::vector<KindRow> rows = {
        {"BBAvoid",
         {{"BBPAvoidCollision2d", "BBPAvoidCollision2d"},
          {"BBPAvoidCollision3d", "BBPAvoidCollision3d"},
          {"BBPAvoidCollisionInfantery", "BBPAvoidCollisionInfantery"}},
         Takes::All},
        {"BBMoveTo",
         {{"BBPGotoWaypoint2d", "BBPGotoWaypoint2d"},
          {"BBPGotoWaypointBoat", "BBPGotoWaypointBoat"},
          {"BBPGotoWaypoint3d", "BBPGotoWaypoint3d"},
          {"BBPGotoWaypointInfantery", "BBPGotoWaypointSoldier"}},
         Takes::All},
        {"BBMoveToFixed", {}, Takes::IdFlag},
        {"BBMedicAssist", {{"BBPMedicAssist", "BBPMedicAssist"}}, Takes::NoList},
        {"BBIdle",
         {{"BBPIdle2d", "BBPIdle2d"}, {"BBPIdle3d", "BBPIdle3d"}, {"BBPIdleInfantery", "BBPIdleInfantery"}},
         Takes::NoList},
        {"BBScout", {{"BBPScout", "BBPScout"}, {"BBPScoutInfantery", "BBPScoutInfantery"}}, Takes::All},
        {"BBFire", {{"BBPFire2d", "BBPFire2d"}, {"BBPFireInfantery", "BBPFireInfantery"}}, Takes::All},
        {"BBFire3d", {{"BBPFire3d", "BBPFire3d"}}, Takes::All},
        {"BBFireInfantery", {{"BBPFireInfantery", "BBPFireInfantery"}}, Takes::All},
        {"BBFireUnarmed", {}, Takes::IdFlag},
        {"BBFireLargeBore", {{"BBPFire2d", "BBPFire2d"}, {"BBPFireInfantery", "BBPFireInfantery"}}, Takes::All},
        {"BBFireGuided",
         {{"BBPFireGuided", "BBPFireGuided"}, {"BBPFire2d", "BBPFire2d"}, {"BBPFireInfantery", "BBPFireInfantery"}},
         Takes::All},
        {"BBFireDriver", {{"BBPFire2dDriver", "BBPFire2dDriver"}}, Takes::All},
        {"BBRoam", {{"BBPRoam2d", "BBPRoam2d"}, {"BBPRoam3d", "BBPRoam3d"}}, Takes::All},
        {"BBTakeCover", {{"BBPTakeCover", "BBPTakeCover"}}, Takes::All},
        {"BBTakeCoverInfantry", {{"BBPTakeCoverInfantry", "BBPTakeCoverInfantry"}}, Takes::All},
        {"BBTakeCover3d", {{"BBPTakeCover3d", "BBPTakeCover3d"}}, Takes::All},
        {"BBBailOut", {{"BBPBailOut", "BBPBailOut"}}, Takes::NoList},
        {"BBChange", {{"BBPChange", "BBPChange"}}, Takes::NoList},
        {"BBChangeLandingCraft", {{"BBPChangeLandingCraft", "BBPChangeLandingCraft"}}, Takes::NoList},
        {"BBChangeTeleport", {{"BBPChangeTeleport", "BBPChangeTeleport"}}, Takes::NoList},
    };
    return rows;
}

// One kind's factory: the row's first pattern key that matches names the plan generator; the row says what the
// behaviour class takes.
class KindFactory final : public BBCreateFunction {
public:
    explicit KindFactory(const KindRow& row) : m_row(row) {}

    void setBuilders(BehaviourBuilder behaviour, PlanGeneratorBuilder planGenerator) {
        m_behaviour = behaviour;
        m_planGenerator = planGenerator;
    }

    // Returns null only from the missing builder check or from the builder itself; a pattern that
    // matches nothing still leads to a behaviour.
    BotBehaviour* create(int id, const std::string& pattern, int flag, std::list<unsigned char>* list,
                         UrgeCurve* curve, float* modifiers) override {
        // Checked before any plan generator is built, so this early return leaves nothing to
        // delete.
        if (!m_behaviour) {
            VD_LOG(c_DTWarning) << "Behaviour kind '" << m_row.kind << "' cannot be built yet";
            return nullptr;
        }
        BBArguments arguments;
        arguments.id = static_cast<uint8_t>(id);
        arguments.flag = static_cast<uint8_t>(flag);
        // Kinds that take only id and flag skip the pattern lookup altogether, so whatever pattern
        // the script gives them passes without a warning.
        if (m_row.takes != Takes::IdFlag) {
            arguments.plan = buildPlanGenerator(pattern, arguments.id);
            arguments.curve = curve;
            arguments.modifiers = modifiers;
        }
        // Copied by value, because the caller's list is a local that ends with the construct call.
        if (m_row.takes == Takes::All && list) arguments.list = *list;
        return m_behaviour(arguments);
    }

private:
    PlanGenerator* buildPlanGenerator(const std::string& pattern, uint8_t id) const {
        for (const PatternKey& key : m_row.keys) {
            // The whole string must match, case included. A known pattern without a registered
            // plan builder gives null silently; the warning below is for unknown patterns only.
            if (pattern == key.pattern) return m_planGenerator ? m_planGenerator(key.generatorClass, id) : nullptr;
        }
        // A script typo: the behaviour is built all the same, and must treat the missing generator as no plan.
        VD_LOG(c_DTWarning) << "Behaviour kind '" << m_row.kind << "' has no plan pattern '" << pattern
                            << "': built without a plan generator";
        return nullptr;
    }

    // Refers into the static table, not to a copy.
    const KindRow& m_row;
    BehaviourBuilder m_behaviour = nullptr;
    PlanGeneratorBuilder m_planGenerator = nullptr;
};

}  // namespace
}  // namespace botbehaviourmanager

using botbehaviourmanager::KindFactory;

BotBehaviourManager::BotBehaviourManager() {
    // The factories must exist before the `setBuilders` calls below, which do nothing for a kind
    // they cannot find. Until its call, a factory has no builder and refuses to create.
    for (const botbehaviourmanager::KindRow& row : botbehaviourmanager::kindRows())
        m_factories.emplace(row.kind, std::make_unique<KindFactory>(row));
    // The behaviour classes built so far.
    setBuilders("BBAvoid", &BBAvoid::build, &BBPAvoidCollision::build);
    setBuilders("BBIdle", &BBIdle::build, &BBPIdle::build);
    setBuilders("BBMoveTo", &BBMoveTo::build, &BBPGotoWaypoint::build);
    // No plan builder is needed: the kind's row takes only id and flag, so its factory never asks
    // for one.
    setBuilders("BBMoveToFixed", &BBMoveToFixed::build, nullptr);
    // Several fire kinds share this plan builder. It can tell them apart by the class name from
    // the matched key, such as "BBPFire2d" or "BBPFireInfantery".
    setBuilders("BBFire", &BBFire::build, &BBPFire::build);
    setBuilders("BBFireInfantery", &BBFireInfantery::build, &BBPFire::build);
    setBuilders("BBFireUnarmed", &BBFireUnarmed::build, nullptr);
    setBuilders("BBFireLargeBore", &BBFireLargeBore::build, &BBPFire::build);
    setBuilders("BBFireGuided", &BBFireGuided::build, &BBPFire::build);
    // The script's kind name and the class differ here: "BBFireDriver" builds a
    // `BBFireArtilleryDriver`.
    setBuilders("BBFireDriver", &BBFireArtilleryDriver::build, &BBPFire::build);
    setBuilders("BBFire3d", &BBFire3d::build, &BBPFire::build);
    setBuilders("BBChange", &BBChange::build, &BBPChange::build);
    setBuilders("BBBailOut", &BBBailOut::build, &BBPBailOut::build);
    setBuilders("BBChangeLandingCraft", &BBChangeLandingCraft::build, &BBPChangeLandingCraft::build);
    setBuilders("BBChangeTeleport", &BBChangeTeleport::build, &BBPChangeTeleport::build);
    setBuilders("BBTakeCover", &BBTakeCover::build, &BBPTakeCover::build);
    setBuilders("BBMedicAssist", &BBMedicAssist::build, &BBPMedicAssist::build);
    setBuilders("BBTakeCoverInfantry", &BBTakeCoverInfantry::build, &BBPTakeCoverInfantry::build);
    setBuilders("BBScout", &BBScout::build, &BBPScout::build);
    setBuilders("BBRoam", &BBRoam::build, &BBPRoam::build);
    setBuilders("BBTakeCover3d", &BBTakeCover3d::build, &BBPTakeCover::build);
    // Set last, once every kind is registered. A manager built later takes the pointer over.
    botBehaviourManager = this;
}

BotBehaviourManager::~BotBehaviourManager() {
    // Only the manager the global still points to resets it, so destroying an older one leaves its
    // successor reachable.
    if (botBehaviourManager == this) botBehaviourManager = nullptr;
    BotBehaviourManager::clear();
}

void BotBehaviourManager::setBehaviour(int id, const std::string& name) {
    // Without AI settings the count is -1 and every id is refused, so the settings and their
    // behaviour count must be in place before names are given.
    const int count = aiSettings ? aiSettings->getNBehaviours() : -1;
    if (id < 0 || id >= count) return;
    // Grows just far enough for this id. Naming id 5 first makes six entries, with 0 to 4 empty,
    // which read back as unnamed.
    if (m_behaviourNames.size() < size_t(id) + 1) m_behaviourNames.resize(size_t(id) + 1);
    m_behaviourNames[size_t(id)] = name;
    // Naming id 2 "A" and then "B" leaves both names leading to 2, while id 2 reads back as "B".
    m_behaviourIds[name] = id;
}

int BotBehaviourManager::getBehaviourId(const std::string& name) const {
    auto found = m_behaviourIds.find(name);
    return found == m_behaviourIds.end() ? -1 : found->second;
}

std::string BotBehaviourManager::getBehaviourName(int id) const {
    if (id < 0 || size_t(id) >= m_behaviourNames.size()) return {};
    return m_behaviourNames[size_t(id)];
}

BotBehaviour* BotBehaviourManager::constructBehaviour(const std::string& name, const std::string& kind,
                                                      const std::string& pattern, int flag, int mask,
                                                      const std::string& curveName, float* modifiers,
                                                      std::string& error) {
    // The name is checked before the kind, so when both are unknown the error is about the name.
    const int id = getBehaviourId(name);
    if (id == -1) {
        error = "Error: Behaviour '" + name + "' doesn't exist";
        return nullptr;
    }
    UrgeCurve* curve = getUrgeCurve(curveName);
    std::list<unsigned char> list;
    for (unsigned bit = 0; bit < 32; ++bit) {
        // The unsigned conversion keeps the shift well defined for a negative mask and makes bit
        // 31 usable. Mask 10 gives the list 1, 3; mask -1 gives 0 to 31, always ascending.
        if ((uint32_t(mask) >> bit) & 1u) list.push_back(static_cast<unsigned char>(bit));
    }
    auto factory = m_factories.find(kind);
    if (factory == m_factories.end()) {
        error = "AIConsole::constructBehaviour, internal error";
        return nullptr;
    }
    return factory->second->create(id, pattern, flag, &list, curve, modifiers);
}

void BotBehaviourManager::storeCurve(const std::string& name, std::unique_ptr<UrgeCurve> curve) {
    // The raw pointer has to be read before the move on the next line empties `curve`. It stays
    // valid when the vector grows, since only the owning pointers move. Creating the same name
    // twice leaves one map entry, for the newer curve, and two owned curves.
    m_urgeCurves[name] = curve.get();
    m_ownedCurves.push_back(std::move(curve));
}

// The answer is fixed text for the script and is the same whether the name was new or replaced an
// earlier curve.
std::string BotBehaviourManager::createUCConstant(const std::string& name, float c) {
    storeCurve(name, std::make_unique<UCConstant>(c));
    return "UCConstant created";
}

std::string BotBehaviourManager::createUCLinear(const std::string& name, float a, float b) {
    storeCurve(name, std::make_unique<UCLinear>(a, b));
    return "UCLinear created";
}

std::string BotBehaviourManager::createUCXInverse(const std::string& name, float a, float b, float c, float d) {
    storeCurve(name, std::make_unique<UCXInverse>(a, b, c, d));
    return "UCXInverse created";
}

UrgeCurve* BotBehaviourManager::getUrgeCurve(const std::string& name) const {
    // Uses `find` because indexing the map would add a null entry for each unknown name, and is
    // not possible in a const method.
    auto found = m_urgeCurves.find(name);
    return found == m_urgeCurves.end() ? nullptr : found->second;
}

bool BotBehaviourManager::setBuilders(const std::string& kind, BehaviourBuilder behaviour,
                                      PlanGeneratorBuilder planGenerator) {
    auto factory = m_factories.find(kind);
    if (factory == m_factories.end()) return false;
    // The downcast holds because the constructor puts nothing but `KindFactory` objects into the
    // map. A null behaviour builder returns the kind to its refusing state; behaviours already
    // built are not touched.
    static_cast<KindFactory&>(*factory->second).setBuilders(behaviour, planGenerator);
    return true;
}

bool BotBehaviourManager::clear() {
    m_behaviourIds.clear();
    // The map of raw pointers is emptied before the owners, so no name ever leads to a deleted
    // curve. Behaviours still holding a curve must be gone by now. Afterwards ids have to be named
    // again before anything can be constructed.
    m_urgeCurves.clear();
    m_ownedCurves.clear();
    m_behaviourNames.clear();
    return true;
}

}  // namespace kesk::vd::ai
