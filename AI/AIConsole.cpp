/*
 * Carries out what scripts ask of the AI: it creates the AI main object, keeps named sets of
 * behaviour weights and personality tables, and ties behaviours and interpreter entries to vehicle
 * types. Scripts speak in names; the methods turn these into numbers or pointers through the
 * settings, the behaviour manager and the console's own maps, and most quietly do nothing when a
 * piece is missing. The behaviour count has to be set before a weight set can be made, and a set
 * has to exist before a vehicle behaviour or a side's standard can use it. The maps own their
 * contents and others receive bare pointers into them, so the console has to outlive those users.
 */
#include "AI/AIConsole.h"

#include <cstdio>
#include <new>

#include "AI/AILODManager.h"
#include "AI/AIMain.h"
#include "AI/AIPlanInterpreter/EntryBoat.h"
#include "AI/AIPlanInterpreter/EntryBookkeeping.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AIPlanInterpreter/EntryInfantery.h"
#include "AI/AIPlanInterpreter/EntryInfoWrapper.h"
#include "AI/AIPlanInterpreter/EntryLightMove.h"
#include "AI/AIPlanInterpreter/EntryPlane.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "AI/AIPlanInterpreter/EntryTurn.h"
#include "AI/AIPlanInterpreter/EntryTurret.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/AISettings.h"
#include "AI/Bot.h"
#include "AI/BotBehaviour.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotMain.h"
#include "AI/IAISettings.h"
#include "AI/PersonalityTableSet.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleValue.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/IGame.h"

namespace kesk::vd::ai {

namespace aiconsole {
namespace {

// Writing goes through this interface, while reading goes through the separate global aiSettings.
// Either may be null, so callers that look up a type and then change something have to allow for
// both.
IAISettingsModifier* settings() { return aiSettingsModifier; }

// Without settings the answer is -1, so a caller's test for type >= 0 covers missing settings
// together with a negative answer from the lookup.
int32_t vehicleType(const std::string& name) { return aiSettings ? aiSettings->getVehicleType(name) : -1; }

// Here -1 means that no count is in force, whether because there are no settings or because the
// settings themselves say -1. Callers treat both cases alike.
int32_t behaviourCount() { return aiSettings ? aiSettings->getNBehaviours() : -1; }
bool botCountSet() { return aiSettings && aiSettings->getMaxNBots() != -1; }
// Gives -1 without a manager, so that callers need a single test for id < 0.
int behaviourId(const std::string& name) {
    return botBehaviourManager ? botBehaviourManager->getBehaviourId(name) : -1;
}

}  // namespace
}  // namespace aiconsole

// Publishes the console in the global first, then fills the table of interpreter entries. The keys
// are what scripts pass to addInterpreterEntry and are matched exactly, so spellings such as
// "Infantery" and "Continously" are part of the script interface. A key is mostly the class name
// without "Entry", as "CarMoveTo" for EntryCarMoveTo, but the first five carry "BAPST" in front.
AIConsole::AIConsole() {
    aiConsole = this;
    registerEntry("BAPSTTrigger", std::make_unique<EntryTrigger>());
    registerEntry("BAPSTTriggerContinously", std::make_unique<EntryTriggerContinously>());
    registerEntry("BAPSTSense", std::make_unique<EntrySense>());
    registerEntry("BAPSTSoldierPose", std::make_unique<EntrySoldierPose>());
    registerEntry("BAPSTInfoWrapper", std::make_unique<EntryInfoWrapper>());
    registerEntry("PlaneMoveTo", std::make_unique<EntryPlaneMoveTo>());
    registerEntry("PlaneMoveToObject", std::make_unique<EntryPlaneMoveToObject>());
    registerEntry("PlaneMoveToDirection", std::make_unique<EntryPlaneMoveToDirection>());
    registerEntry("PlaneRoll", std::make_unique<EntryPlaneRoll>());
    registerEntry("PlaneResetControls", std::make_unique<EntryPlaneResetControls>());
    registerEntry("PlaneAimAt", std::make_unique<EntryPlaneAimAt>());

    registerEntry("CarMoveTo", std::make_unique<EntryCarMoveTo>());
    registerEntry("CarMoveToObject", std::make_unique<EntryCarMoveToObject>());
    registerEntry("CarMoveToDirection", std::make_unique<EntryCarMoveToDirection>());
    registerEntry("CarResetControls", std::make_unique<EntryCarResetControls>());
    registerEntry("TankMoveTo", std::make_unique<EntryTankMoveTo>());
    registerEntry("TankMoveToObject", std::make_unique<EntryTankMoveToObject>());
    registerEntry("TankMoveToDirection", std::make_unique<EntryTankMoveToDirection>());
    registerEntry("TankResetControls", std::make_unique<EntryTankResetControls>());
    registerEntry("BoatMoveTo", std::make_unique<EntryBoatMoveTo>());
    registerEntry("BoatMoveToObject", std::make_unique<EntryBoatMoveToObject>());
    registerEntry("BoatMoveToDirection", std::make_unique<EntryBoatMoveToDirection>());
    registerEntry("BoatResetControls", std::make_unique<EntryBoatResetControls>());

    registerEntry("InfanteryMoveTo", std::make_unique<EntryInfanteryMoveTo>());
    registerEntry("InfanteryMoveToDirection", std::make_unique<EntryInfanteryMoveToDirection>());
    registerEntry("InfanteryMoveToObject", std::make_unique<EntryInfanteryMoveToObject>());
    registerEntry("InfanteryResetControls", std::make_unique<EntryInfanteryResetControls>());
    registerEntry("MoveToLight", std::make_unique<EntryMoveToLight>());
    registerEntry("MoveToLightSoldier", std::make_unique<EntryMoveToLightSoldier>());
    registerEntry("MoveToMedium", std::make_unique<EntryMoveToMedium>());
    registerEntry("MoveToObjectMedium", std::make_unique<EntryMoveToObjectMedium>());
    registerEntry("MoveToMediumSoldier", std::make_unique<EntryMoveToMediumSoldier>());
    registerEntry("MoveToObjectMediumSoldier", std::make_unique<EntryMoveToObjectMediumSoldier>());
    registerEntry("MoveToMediumBoat", std::make_unique<EntryMoveToMediumBoat>());
    registerEntry("MoveToObjectMediumBoat", std::make_unique<EntryMoveToObjectMediumBoat>());
    registerEntry("TankTurnTo", std::make_unique<EntryTankTurnTo>());
    registerEntry("KeyTurretAimAt", std::make_unique<EntryKeyTurretAimAt>());
    registerEntry("MouseTurretAimAt", std::make_unique<EntryMouseTurretAimAt>());
    registerEntry("MouseTurretLookAt", std::make_unique<EntryMouseTurretLookAt>());
}

// The map takes ownership. Registering a name a second time replaces the entry and destroys the
// old one, which would leave dangling every pointer findEntry has handed out for it.
void AIConsole::registerEntry(const char* name, std::unique_ptr<BAPEntry> entry) {
    m_entries[name] = std::move(entry);
}

// The pointer is only lent, and the map goes on owning the entry. An unknown name gives null.
BAPEntry* AIConsole::findEntry(const std::string& name) const {
    const auto found = m_entries.find(name);
    return found != m_entries.end() ? found->second.get() : nullptr;
}

// All three lookups run first and a single test decides, which works because each lookup copes
// with a missing source. The settings get the map's own entry object, so two vehicle types given
// "CarMoveTo" share one object; state kept in an entry would be shared between them too.
void AIConsole::addInterpreterEntry(const std::string& vehicle, const std::string& entry, BotLodLevel level) {
    IAISettingsModifier* target = aiconsole::settings();
    BAPEntry* found = findEntry(entry);
    const int32_t type = aiconsole::vehicleType(vehicle);
    if (target && found && type >= 0) target->addInterpreterEntry(type, level, found);
}

// The same name finds the same object that addInterpreterEntry handed over, so the settings can
// recognise it by its address.
void AIConsole::removeInterpreterEntry(const std::string& vehicle, const std::string& entry, BotLodLevel level) {
    IAISettingsModifier* target = aiconsole::settings();
    BAPEntry* found = findEntry(entry);
    const int32_t type = aiconsole::vehicleType(vehicle);
    if (target && found && type >= 0) target->removeInterpreterEntry(type, level, found);
}

void AIConsole::activateDefaultInterpreter(const std::string& vehicle, BAPStatementType statementType,
                                           BotLodLevel level) {
    IAISettingsModifier* target = aiconsole::settings();
    const int32_t type = aiconsole::vehicleType(vehicle);
    if (target && type >= 0) target->activateDefaultInterpreter(type, statementType, level);
}

// The AI main object goes first, while the weight sets, tables and entries still exist and the
// global still leads here; the members themselves are destroyed only after this body.
AIConsole::~AIConsole() {
    m_main.reset();
    // The bots' basic weights must not outlive the set they point into.
    if (m_gaveBasicWeights) BotMain::setBasicWeights(nullptr);
    // A console built later has already put itself in the global, and that pointer must not be
    // wiped by the older one going away.
    if (aiConsole == this) aiConsole = nullptr;
}

void AIConsole::setBehaviour(int32_t id, const std::string& name) {
    if (aiconsole::behaviourCount() != -1 && botBehaviourManager) botBehaviourManager->setBehaviour(id, name);
}

std::string AIConsole::getBehaviour(int32_t id) const {
    if (aiconsole::behaviourCount() == -1 || !botBehaviourManager) return {};
    return botBehaviourManager->getBehaviourName(id);
}

// Ties a behaviour to a vehicle type. The weights handed to the new behaviour point into the named
// set, not to a copy made here, so the set has to exist beforehand. The name "NULL" builds no
// object: a null pointer is passed on under the id the manager gives for that name.
void AIConsole::setVehicleBehaviour(const std::string& vehicle, const std::string& name, const std::string& kind,
                                    const std::string& pattern, int32_t flag, int32_t mask,
                                    const std::string& curve, const std::string& modifierSet) {
    IAISettingsModifier* target = aiconsole::settings();
    const int32_t type = aiconsole::vehicleType(vehicle);
    float* modifiers = findBehaviourModifiers(modifierSet);
    // Everything that can be checked without building is checked here, so that these early exits
    // leave nothing to clean up.
    if (!target || !botBehaviourManager || !aiconsole::botCountSet() || type < 0 || !modifiers) return;
    BotBehaviour* behaviour = nullptr;
    if (name != "NULL") {
        // The reason is not shown: a script's unknown name or kind builds nothing, quietly.
        std::string error;
        behaviour = botBehaviourManager->constructBehaviour(name, kind, pattern, flag, mask, curve, modifiers, error);
        if (!behaviour) return;
    }
    const int id = aiconsole::behaviourId(name);
    // Until the settings take it, the new behaviour belongs to this method, so it is deleted on
    // this exit. For "NULL" the pointer is null and the delete does nothing.
    if (id < 0) {
        delete behaviour;
        return;
    }
    target->setVehicleBehaviour(type, id, behaviour);
}

void AIConsole::setVehicleDefaultBehaviour(const std::string& vehicle, const std::string& name) {
    IAISettingsModifier* target = aiconsole::settings();
    const int32_t type = aiconsole::vehicleType(vehicle);
    const int id = aiconsole::behaviourId(name);
    if (target && aiconsole::botCountSet() && type >= 0 && id >= 0) target->setVehicleDefaultBehaviour(type, id);
}

// An unknown name leaves the former weights in force. The flag records that BotMain now points
// into a set of this console, which tells the destructor to clear that pointer.
void AIConsole::setBasicBotWeights(const std::string& modifierSet) {
    if (const float* weights = findBehaviourModifiers(modifierSet)) {
        BotMain::setBasicWeights(weights);
        m_gaveBasicWeights = true;
    }
}

// Makes a set filled with zeros and makes it the active one. A name already in use changes
// nothing: its values stay, and it does not become active either, which takes
// setActiveBehaviourModifiers.
void AIConsole::createBehaviourModifiers(const std::string& name) {
    const int32_t count = aiconsole::behaviourCount();
    if (count == -1 || m_modifierSets.count(name)) return;
    // Room for every id a later, larger behaviour count may name: behaviours and the bots read one value per
    // behaviour of the count in force, not of the count the set was made with.
    auto made = m_modifierSets.emplace(name, std::vector<float>(size_t(AISettings::c_maxBehaviours), 0.0f)).first;
    // Points at the map's own element, name and values together. The standard maps keep an element
    // in place when others are added, so later sets do not disturb it; erasing this one would.
    m_activeModifiers = &*made;
}

std::string AIConsole::getActiveBehaviourModifiers() const {
    if (aiconsole::behaviourCount() == -1 || !m_activeModifiers) return {};
    return m_activeModifiers->first;
}

// An unknown name leaves the former set active.
void AIConsole::setActiveBehaviourModifiers(const std::string& name) {
    if (aiconsole::behaviourCount() == -1) return;
    auto found = m_modifierSets.find(name);
    if (found != m_modifierSets.end()) m_activeModifiers = &*found;
}

// Shared by the setter and getter below. The index is checked against the size of the set, which
// is the fixed maximum, and not against the count in force, so a weight may be set for an id
// beyond that count.
float* AIConsole::activeModifierAt(const std::string& behaviour) const {
    if (aiconsole::behaviourCount() == -1 || !m_activeModifiers) return nullptr;
    const int id = aiconsole::behaviourId(behaviour);
    if (id < 0 || size_t(id) >= m_activeModifiers->second.size()) return nullptr;
    return &m_activeModifiers->second[size_t(id)];
}

void AIConsole::setBehaviourModifier(const std::string& behaviour, float value) {
    if (float* cell = activeModifierAt(behaviour)) *cell = value;
}

// A missing set or an unknown behaviour reads as 0, which cannot be told from a weight that really
// is 0.
float AIConsole::getBehaviourModifier(const std::string& behaviour) const {
    const float* cell = activeModifierAt(behaviour);
    return cell ? *cell : 0.0f;
}

std::string AIConsole::listBehaviourModifiers() const {
    const int32_t count = aiconsole::behaviourCount();
    if (count == -1 || !m_activeModifiers) return {};
    std::string text;
    for (int32_t id = 0; id < count; ++id) {
        const std::string name = botBehaviourManager ? botBehaviourManager->getBehaviourName(id) : std::string();
        char value[64];
        // Printed with six decimals, so 0.5 appears as 0.500000. The longest float takes 47
        // characters, a sign, 39 digits, the point and six decimals, and so fits the 64 with its
        // terminator.
        std::snprintf(value, sizeof value, "%f", double(getBehaviourModifier(name)));
        text += name + " = " + value + "\n";
    }
    return text;
}

std::string AIConsole::showAISettings() const {
    if (!aiSettings) return {};
    const IAISettings& settings = *aiSettings;
    std::string text = "Number of vehicle types: " + std::to_string(settings.getNVehiclesTypes()) + "\n";
    text += "Maximum number of bots: " + std::to_string(settings.getMaxNBots()) + "\n";
    text += "Number of behaviours: " + std::to_string(settings.getNBehaviours()) + "\n";
    text += "World size (x,z): (";
    orn2::consolevalue::write(text, settings.getWorldMapSizeX());
    text += ", ";
    orn2::consolevalue::write(text, settings.getWorldMapSizeZ());
    text += ")\n";
    // The behaviours are listed again under each vehicle type, so 3 types and 4 behaviours give 12
    // lines. A behaviour count of -1 just leaves the braces empty.
    for (int32_t vehicle = 0; vehicle < settings.getNVehiclesTypes(); ++vehicle) {
        text += "Vehicle '" + settings.getVehicle(vehicle) + "'\n{\n";
        // No part of the AI builds plan generators per vehicle and behaviour, so none is ever listed as had.
        for (int32_t id = 0; id < settings.getNBehaviours(); ++id)
            text += "  " + (botBehaviourManager ? botBehaviourManager->getBehaviourName(id) : std::string()) +
                    ", HasGenerator=FALSE\n";
    }
    return text;
}

std::string AIConsole::createLODManager(float basicDistance, float distanceFactor) {
    return AILODManager::create(basicDistance, distanceFactor);
}

void AIConsole::createUCConstant(const std::string& name, float c) {
    if (botBehaviourManager) botBehaviourManager->createUCConstant(name, c);
}

void AIConsole::createUCLinear(const std::string& name, float a, float b) {
    if (botBehaviourManager) botBehaviourManager->createUCLinear(name, a, b);
}

void AIConsole::createUCXInverse(const std::string& name, float a, float b, float c, float d) {
    if (botBehaviourManager) botBehaviourManager->createUCXInverse(name, a, b, c, d);
}

// Hands out the address of the first weight, which BotMain, the behaviours and the sides'
// standards go on using. Resizing a set afterwards could move its values and leave them all with a
// stale pointer.
float* AIConsole::findBehaviourModifiers(const std::string& name) {
    auto found = m_modifierSets.find(name);
    return found == m_modifierSets.end() ? nullptr : found->second.data();
}

// Returns the stored set, or builds one on first request if the name is "default" and a behaviour
// count is in force. Other unknown names give null.
PersonalityTableSet* AIConsole::getPersonalityTableSet(const std::string& name) {
    auto found = m_personalityTableSets.find(name);
    if (found != m_personalityTableSets.end()) return found->second.get();
    if (name != "default" || aiconsole::behaviourCount() == -1) return nullptr;
    // Sized as the modifier sets are, for a behaviour count raised later.
    return (m_personalityTableSets[name] = PersonalityTableSet::makeDefault(AISettings::c_maxBehaviours)).get();
}

// Sides are numbered 1 and 2 and the array from 0, so side 2 is kept at index 1. Another side or
// an unknown set changes nothing.
void AIConsole::setStandardPersonality(const std::string& modifierSet, int32_t side) {
    const float* set = findBehaviourModifiers(modifierSet);
    if (set && (side == 1 || side == 2)) m_standardPersonality[side - 1] = set;
}

void AIConsole::setStandardMoralAdmin(const std::string& tableSet, int32_t side) {
    // Tested before the lookup because the lookup may create the "default" set; a wrong side
    // should not cause that.
    if (side != 1 && side != 2) return;
    if (PersonalityTableSet* set = getPersonalityTableSet(tableSet)) m_standardMoralAdmin[side - 1] = set;
}

const float* AIConsole::getStandardPersonality(int32_t side) const {
    return side == 1 || side == 2 ? m_standardPersonality[side - 1] : nullptr;
}

PersonalityTableSet* AIConsole::getStandardMoralAdmin(int32_t side) const {
    return side == 1 || side == 2 ? m_standardMoralAdmin[side - 1] : nullptr;
}

void AIConsole::init(int32_t argument) {
    // The second test catches an AI main object that this console does not own, so that there are
    // never two made from here.
    if (m_main || AIMain::getInstance()) return;
    // With nothrow a failed allocation yields null instead of an exception, which is what makes
    // the test below meaningful. The object is owned before its init() runs, so it is released
    // even if that throws.
    m_main.reset(new (std::nothrow) AIMain());
    if (!m_main) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return;
    }
    m_main->init(argument);
}

std::string AIConsole::cheat(const std::string&) {
    orn2::world::IPlayer* local = orn2::world::playerManager ? orn2::world::playerManager->getLocalPlayer() : nullptr;
    if (!local) return "Error, could not find local player.";
    return "Error, unknown code.";
}

// Gives the console only while a game is running on an AI level and outside co-op play. The result
// can still be null then, as the global is empty until a console has been built.
AIConsole* getCheatAIConsole() {
    const auto* running = orn2::queryAs<IGame>(game, IID_IGame);
    if (!running || !running->isAiLevel() || running->getGamePlayMode() == GPM_COOP) return nullptr;
    return aiConsole;
}

}  // namespace kesk::vd::ai
