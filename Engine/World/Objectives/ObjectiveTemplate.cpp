/*
 * Builds the templates of three objective kinds and the objects made from them, and binds the
 * settings to console commands. A factory's new template fills its kind's text table on first use,
 * createObject makes the matching objective with its flags, and getCompletionString reads the
 * table the kind shares, so templates of one kind have the same texts. The console bindings at the
 * end find their target through queryClass, so the class ids answered there decide which commands
 * reach which kind.
 */
#include "Engine/World/Objectives/ObjectiveTemplate.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/Objectives/Objective.h"

namespace kesk::orn2::world {

namespace objectivetemplate {
namespace {

// A static inside the function is built at the first call, so the table exists whenever a template
// constructor or a console command asks for it, whatever the order of static initialisation.
CompletionTexts& andTexts() {
    static CompletionTexts texts("AXIS_OBJECTIVE_ACCOMPLISHED1", "ALLIES_OBJECTIVE_ACCOMPLISHED1");
    return texts;
}
CompletionTexts& destroyTargetTexts() {
    static CompletionTexts texts("AXIS_DESTROYED_OBJECTIVE1", "ALLIES_DESTROYED_OBJECTIVE1");
    return texts;
}
CompletionTexts& timerTexts() {
    static CompletionTexts texts("AXIS_OBJECTIVE_TIMER_TIMED_OUT1", "ALLIES_OBJECTIVE_TIMER_TIMED_OUT1");
    return texts;
}

// The flags each kind's objects get on top of the objective's own.
constexpr uint32_t c_objectiveObjectFlags = deleteWhenKilled | hasUpdate;

// Flags are set after construction, on top of what the objective's constructor set. A null from
// new skips them and goes back to the caller as null.
template <typename O, typename T>
IObject* makeObjective(T* objectTemplate, uint32_t flags) {
    O* objective = new O(objectTemplate);
    if (objective) objective->setFlags(flags, 0);
    return objective;
}

}  // namespace
}  // namespace objectivetemplate

using namespace objectivetemplate;

// Later templates of the kind leave the table alone, so a text set from the console survives them.
// The first fill overwrites both entries: a text set before the kind's first template exists is
// lost.
void CompletionTexts::fillOnce() {
    if (m_filled) return;
    m_filled = true;
    m_texts = {m_defaults[0], m_defaults[1]};
}

// Team 1 is entry 0 and team 2 entry 1; the check keeps other numbers from indexing outside the
// array.
void CompletionTexts::set(int32_t team, const std::string& text) {
    if (team == 1 || team == 2) m_texts[team - 1] = text;
}

// The result is a reference, so the empty answer for other teams needs a static string that
// outlives the call.
const std::string& CompletionTexts::get(int32_t team) const {
    static const std::string none;
    return team == 1 || team == 2 ? m_texts[team - 1] : none;
}

IObjectTemplate* ObjectiveTemplate::queryClass(uint32_t classId) {
    if (classId == CID_ObjectiveTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

// Goes straight to SimpleObjectTemplate, past the direct base, so this version does not answer to
// CID_ObjectiveTemplate.
IObjectTemplate* CompositeObjectiveTemplate::queryClass(uint32_t classId) {
    if (classId == CID_CompositeObjectiveTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IBase* ANDCompositeObjectiveTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new ANDCompositeObjectiveTemplate(), interfaceId);
}

ANDCompositeObjectiveTemplate::ANDCompositeObjectiveTemplate() { andTexts().fillOnce(); }

// CID_ObjectiveTemplate has to be named here because the fallback bypasses
// ObjectiveTemplate::queryClass. Without it the shared commands, such as "team", would not find an
// active AND composite.
IObjectTemplate* ANDCompositeObjectiveTemplate::queryClass(uint32_t classId) {
    if (classId == CID_ANDCompositeObjectiveTemplate || classId == CID_ObjectiveTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IObject* ANDCompositeObjectiveTemplate::createObject() {
    return makeObjective<ANDCompositeObjective>(this, c_objectiveObjectFlags);
}

const std::string& ANDCompositeObjectiveTemplate::getCompletionString(int32_t team) { return andTexts().get(team); }

IBase* DestroyTargetObjectiveTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new DestroyTargetObjectiveTemplate(), interfaceId);
}

DestroyTargetObjectiveTemplate::DestroyTargetObjectiveTemplate() { destroyTargetTexts().fillOnce(); }

// Falls back to ObjectiveTemplate, which answers the general objective id, so the shared settings
// work on this kind too.
IObjectTemplate* DestroyTargetObjectiveTemplate::queryClass(uint32_t classId) {
    if (classId == CID_DestroyTargetObjectiveTemplate) return this;
    return ObjectiveTemplate::queryClass(classId);
}

// Only this kind adds absoluteTransformMaster to the common flags.
IObject* DestroyTargetObjectiveTemplate::createObject() {
    return makeObjective<DestroyTargetObjective>(this, c_objectiveObjectFlags | absoluteTransformMaster);
}

const std::string& DestroyTargetObjectiveTemplate::getCompletionString(int32_t team) {
    return destroyTargetTexts().get(team);
}

IBase* TimerObjectiveTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new TimerObjectiveTemplate(), interfaceId);
}

TimerObjectiveTemplate::TimerObjectiveTemplate() { timerTexts().fillOnce(); }

IObjectTemplate* TimerObjectiveTemplate::queryClass(uint32_t classId) {
    if (classId == CID_TimerObjectiveTemplate) return this;
    return ObjectiveTemplate::queryClass(classId);
}

IObject* TimerObjectiveTemplate::createObject() {
    return makeObjective<TimerObjective>(this, c_objectiveObjectFlags);
}

const std::string& TimerObjectiveTemplate::getCompletionString(int32_t team) { return timerTexts().get(team); }

// Changes the text of every timer objective at once, including those whose templates already
// exist, since none keeps a copy.
void TimerObjectiveTemplate::setCompletionString(const std::string& text, int32_t team) {
    timerTexts().set(team, text);
}

namespace objectivetemplate {
namespace {

// Each accessor pairs the C++ type a command works on with the class id the active template must
// answer to. This one matches all three kinds, as each answers CID_ObjectiveTemplate.
constexpr auto& objective = activeTemplateOf<ObjectiveTemplate, CID_ObjectiveTemplate>;
constexpr auto& timer = activeTemplateOf<TimerObjectiveTemplate, CID_TimerObjectiveTemplate>;
constexpr auto& destroyTarget = activeTemplateOf<DestroyTargetObjectiveTemplate, CID_DestroyTargetObjectiveTemplate>;
// The type is the composite base, where addObjectiveSpawner is declared, but the id is the AND
// composite's own, since its queryClass does not answer to the base's id.
constexpr auto& andComposite = activeTemplateOf<CompositeObjectiveTemplate, CID_ANDCompositeObjectiveTemplate>;

ConsoleField<&ObjectiveTemplate::m_objectiveDelay> s_objectiveDelay(gameTemplateCommand(GTFObjective, 1),
                                                                    "objectiveDelay", &objective);
ConsoleField<&ObjectiveTemplate::m_team> s_team(gameTemplateCommand(GTFObjective, 2), "team", &objective);
ConsoleField<&ObjectiveTemplate::m_objectiveName> s_objectiveName(gameTemplateCommand(GTFObjective, 3),
                                                                  "objectiveName", &objective);
// The method is static and needs no active template, so no accessor is passed.
ConsoleMethod<&TimerObjectiveTemplate::setCompletionString> s_setObjectiveCompletetionString1(
    gameTemplateCommand(GTFObjectiveCompletionText, 1), "setObjectiveCompletetionString1");
ConsoleField<&TimerObjectiveTemplate::m_timeLimit> s_timeLimit(gameTemplateCommand(GTFTimerObjective, 1), "timeLimit",
                                                              &timer);
ConsoleField<&DestroyTargetObjectiveTemplate::m_targetName> s_targetName(
    gameTemplateCommand(GTFDestroyTargetObjective, 1), "targetName", &destroyTarget);
ConsoleMethod<&CompositeObjectiveTemplate::addObjectiveSpawner> s_addObjectiveSpawnerToComposite(
    gameTemplateCommand(GTFANDObjective, 1), "addObjectiveSpawnerToComposite", &andComposite);

}  // namespace
}  // namespace objectivetemplate

}  // namespace kesk::orn2::world
