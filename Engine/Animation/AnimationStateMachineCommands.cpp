/*
 * Binds the "AnimationStateMachine.*" console names to the machine, its active state and the
 * helpers defined here. A command object pairs a member function with a getter that supplies the
 * object to call, and a null getter result means the command has nothing to act on. Commands that
 * fit a method of the machine or state bind to it directly, while LayerCommands carries those that
 * need extra arguments or work across states. The helpers copy states under new names, change
 * entry speeds and write those speeds back as console scripts that use the same commands.
 */
#include "Engine/Animation/AnimationStateMachineCommands.h"

#include <cstdio>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleNames.h"
#include "Engine/Io/File/ServerPath.h"

namespace kesk::orn2::animationTools {

ConsoleObjectList& animationStateMachineCommands() {
    // Built on the first call, so the list exists whichever file's static objects are initialized
    // first.
    static ConsoleObjectList list;
    return list;
}

// With the active state "Ub_AimRifle", oldText "Rifle" and newText "Pistol", the copy is named
// "Ub_AimPistol". Its entry 0 takes the source's file name with "Rifle" replaced by text3p and
// plays at speed3p; entry 1 uses text1p and speed1p.
void copyState(AnimationStateMachine& machine, const std::string& newText, const std::string& oldText,
               const std::string& text3p, float speed3p, const std::string& text1p, float speed1p) {
    AnimationState* source = machine.activeState();
    if (newText == oldText || !source) return;
    std::string newName = source->getName();
    // The name is tested before anything is created, because createState reports a taken name as
    // fatal.
    if (!replaceAllText(newName, oldText, newText) || machine.getStateIndex(newName) != -1) return;
    machine.createState(newName);
    AnimationState* copy = machine.getState(machine.getStateCount() - 1);
    // If no state was added, the last one may be the source itself, which must not be copied onto
    // itself.
    if (!copy || copy == source) return;
    copy->copyFrom(*source);
    copy->replaceStateNames(oldText, newText);

    const std::vector<AnimationEntry>& entries = source->getEntries();
    // A lone entry counts as first person unless the new name begins with "ub_" in any case.
    // "AimPistol" with one entry therefore takes text1p and speed1p, "Ub_AimPistol" with one entry
    // text3p and speed3p.
    const bool singleFirstPerson = entries.size() == 1 && !consolenames::startsWithNoCase(newName, "ub_");
    // Entries past the second are not carried over, as there are texts and speeds for two.
    for (size_t i = 0; i < entries.size() && i < 2; ++i) {
        std::string file = entries[i].animation ? entries[i].animation->fileName : std::string();
        const bool firstPerson = singleFirstPerson || i == 1;
        replaceAllText(file, oldText, firstPerson ? text1p : text3p);
        copy->addAnimation(file, firstPerson ? speed1p : speed3p, entries[i].loop);
    }
    // A source without entries rightly gives a copy without entries, so the copy is dropped only
    // if there was something to add.
    if (copy->getEntries().empty() && !entries.empty()) machine.removeLastState();
    // createState made the copy active and removeLastState may have set the pointer to null; both
    // cases end with the source active again.
    machine.makeActive(source);
}

void copyState2(AnimationStateMachine& machine, const std::string& newText, const std::string& oldText) {
    const AnimationState* source = machine.activeState();
    // Tested here as well as in copyState, since the entries are read before that call.
    if (!source) return;
    const std::vector<AnimationEntry>& entries = source->getEntries();
    const float speed0 = entries.size() > 0 ? entries[0].speed : 0.0f;
    const float speed1 = entries.size() > 1 ? entries[1].speed : 0.0f;
    copyState(machine, newText, oldText, newText, speed0, newText, speed1);
}

void setAnimationSpeeds(AnimationStateMachine& machine, const std::string& stateName, float speed0, float speed1) {
    // An unknown name gives index -1, for which getState returns null, so the command then does
    // nothing.
    AnimationState* state = machine.getState(machine.getStateIndex(stateName));
    if (!state) return;
    std::vector<AnimationEntry>& entries = state->getEntries();
    // The exact comparison works because 4711 is a whole number that a float holds without
    // rounding.
    if (entries.size() > 0 && speed0 != c_keepAnimationSpeed) entries[0].speed = speed0;
    if (entries.size() > 1 && speed1 != c_keepAnimationSpeed) entries[1].speed = speed1;
}

namespace {

// For "set1pAnimationSpeed", "Ub_AimPistol" and 1.5 this appends
// "AnimationStateMachine.set1pAnimationSpeed Ub_AimPistol 1.50" and a line end.
void appendSpeedLine(std::string& text, const char* command, const std::string& stateName, float speed) {
    // The longest finite float needs 44 bytes here: a sign, 39 digits, the point, two decimals and
    // the zero byte.
    char number[64];
    // Two decimals are kept, so a speed of 0.333 comes back as 0.33 when the script is run.
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(speed));
    text += "AnimationStateMachine.";
    text += command;
    text += ' ';
    text += stateName;
    text += ' ';
    text += number;
    text += '\n';
}

void writeScript(const char* path, const std::string& text) {
    io::StreamHolder file;
    // A failed open ends this script alone; the caller goes on with the next.
    if (!file.open(path, io::FDCreateAlways, io::FAWrite, 0)) return;
    file.writeText(text);
}

}  // namespace

void writeAnimationSpeedChanges(const AnimationStateMachine& machine) {
    std::string firstPerson;
    std::string thirdPerson;
    std::string misc;
    for (int32_t i = 0; i < machine.getStateCount(); ++i) {
        const AnimationState* state = machine.getState(i);
        const std::vector<AnimationEntry>& entries = state->getEntries();
        const std::string& name = state->getName();
        // A first-person line needs exactly two entries. The same state's entry 0 still gets its
        // own line below, so such a state appears in two scripts.
        if (entries.size() == 2) appendSpeedLine(firstPerson, "set1pAnimationSpeed", name, entries[1].speed);
        if (entries.empty()) continue;
        // This search minds case and looks anywhere in the name, unlike the "ub_" test in
        // copyState: "Ub_Aim" goes to the third-person script, "ub_aim" to the misc one.
        const bool body = name.find("Lb_") != std::string::npos || name.find("Ub_") != std::string::npos;
        appendSpeedLine(body ? thirdPerson : misc, "set3pAnimationSpeed", name, entries[0].speed);
    }
    writeScript(c_1pTweakScript, firstPerson);
    writeScript(c_3pTweakScript, thirdPerson);
    writeScript(c_miscTweakScript, misc);
}

void saveAll(const AnimationStateMachine& machine, const std::string& fileName) {
    std::string path;
    // From here on the resolved path is used, not the text from the console.
    if (!io::resolveServerRelativePath(fileName, path)) {
        VD_LOG(c_DTWarning) << "AnimationStateMachine.saveAll refused the path " << fileName
                            << ": it must be relative and without \"..\"";
        return;
    }
    io::StreamHolder file;
    // The second open is tried only when the first one fails, and the command ends quietly if both
    // do.
    if (!file.open(path, io::FDOpenAlways, io::FAWrite, 0) && !file.open(path, io::FDCreateNew, io::FAWrite, 0))
        return;
    machine.save(file.get());
}

namespace animationstatemachinecommands {
namespace {

using M = AnimationStateMachine;
using S = AnimationState;

// The commands whose work lies in this layer, bound to one object that answers while there is a machine, or
// while the machine has a state.
class LayerCommands {
public:
    // The instance is used without a null test because these commands are registered with
    // whileMachine, or with whileState where they use the active state. The namespace is spelled
    // out since the plain name would find this member function first.
    void writeAnimationSpeedChanges() { animationTools::writeAnimationSpeedChanges(*M::getInstance()); }
    void copyState(const std::string& newText, const std::string& oldText, const std::string& text3p,
                   float speed3p, const std::string& text1p, float speed1p) {
        animationTools::copyState(*M::getInstance(), newText, oldText, text3p, speed3p, text1p, speed1p);
    }
    void copyState2(const std::string& newText, const std::string& oldText) {
        animationTools::copyState2(*M::getInstance(), newText, oldText);
    }
    void saveAll(const std::string& fileName) { animationTools::saveAll(*M::getInstance(), fileName); }
    // The state listing prints nothing on this server.
    void list() {}
    void set1pAnimationSpeed(const std::string& stateName, float speed) {
        // The keep value in the other slot leaves entry 0 alone. A state with a single entry is
        // not changed by this command.
        setAnimationSpeeds(*M::getInstance(), stateName, c_keepAnimationSpeed, speed);
    }
    void set3pAnimationSpeed(const std::string& stateName, float speed) {
        setAnimationSpeeds(*M::getInstance(), stateName, speed, c_keepAnimationSpeed);
    }
    void addAnimation(const std::string& fileName, float speed, bool loop) {
        M::getActiveState()->addAnimation(fileName, speed, loop);
    }
    void addTransitionOne(int32_t input, float min, float max, const std::string& target) {
        // The second group of input and range is fixed at -1, 0 and 0, so a script line names one
        // input, its range and the target.
        M::getActiveState()->addTransition(input, min, max, -1, 0.0f, 0.0f, target);
    }
};

// Holds no data, so one object serves all these commands; its address merely tells that the
// command may run.
LayerCommands s_layer;
// Looks the machine up at the time of asking, because "init" replaces it and a stored pointer
// would then dangle.
LayerCommands* whileMachine() { return M::getInstance() ? &s_layer : nullptr; }
// One test covers both a missing machine and a machine without states, as getActiveState returns
// null for either.
LayerCommands* whileState() { return M::getActiveState() ? &s_layer : nullptr; }
M* machine() { return M::getInstance(); }
S* state() { return M::getActiveState(); }

using L = LayerCommands;
// Has to stand above the command objects: static objects in one file are initialized from top to
// bottom, and that also sets the order in which the commands are made.
ConsoleObjectList& list = animationStateMachineCommands();

ConsoleCategory s_category("AnimationStateMachine", c_fullAccess);
// The one command without a getter: it is static and has to work before there is a machine.
ConsoleMethod<&M::init> s_init(list, "init");
ConsoleMethod<&M::saveAnimationCache> s_saveAnimationCache(list, "saveAnimationCache", &machine);
ConsoleMethod<&M::addSpeakConnectionSymbol> s_addSpeakConnectionSymbol(list, "addSpeakConnectionSymbol", &machine);
ConsoleMethod<&L::writeAnimationSpeedChanges> s_writeAnimationSpeedChanges(list, "writeAnimationSpeedChanges",
                                                                           &whileMachine);
ConsoleMethod<&M::createState> s_createState(list, "createState", &machine);
ConsoleMethod<&L::copyState> s_copyState(list, "copyState", &whileMachine);
ConsoleMethod<&L::copyState2> s_copyState2(list, "copyState2", &whileMachine);
ConsoleMethod<&M::setActiveState> s_setActiveState(list, "setActiveState", &machine);
ConsoleMethod<&L::saveAll> s_saveAll(list, "saveAll", &whileMachine);
ConsoleMethod<&M::setDebugMode> s_debugMode(list, "debugMode", &machine);
// The commands given the state getter act on whichever state is active when they run, so a
// script's createState or setActiveState line decides where the lines after it go.
ConsoleMethod<&S::setResetSkeleton> s_resetSkeleton(list, "resetSkeleton", &state);
// The string is what scripts write and may differ from the method, as here and for
// addTransitionWhenDone or addTransitionItem. A method can be renamed freely, but changing a
// string breaks the scripts that use it.
ConsoleMethod<&S::addAnimationGroup> s_setAnimationGroup(list, "setAnimationGroup", &state);
ConsoleMethod<&L::addAnimation> s_addAnimation(list, "addAnimation", &whileState);
ConsoleMethod<&S::setRemoveXYZ> s_removeXYZonAnimations(list, "removeXYZonAnimations", &state);
ConsoleMethod<&L::addTransitionOne> s_addTransitionOne(list, "addTransitionOne", &whileState);
ConsoleMethod<&S::addToLatestTransition> s_addToLatestTransition(list, "addToLatestTransition", &state);
ConsoleMethod<&S::setWhenDoneState> s_addTransitionWhenDone(list, "addTransitionWhenDone", &state);
ConsoleMethod<&S::setOtherState> s_setOtherState(list, "setOtherState", &state);
ConsoleMethod<&S::setReturnToState> s_returnToState(list, "returnToState", &state);
ConsoleMethod<&S::addIdle> s_addIdle(list, "addIdle", &state);
ConsoleMethod<&S::clearAllIdles> s_clearAllIdles(list, "clearAllIdles", &state);
ConsoleMethod<&S::setSpeed> s_setSpeed(list, "setSpeed", &state);
ConsoleMethod<&S::addRandomTransition> s_addRandomTransition(list, "addRandomTransition", &state);
ConsoleMethod<&S::setMorphFactor> s_setMorphFactor(list, "setMorphFactor", &state);
ConsoleMethod<&S::setAnimationInfo> s_setAnimationInfo(list, "setAnimationInfo", &state);
ConsoleMethod<&S::setFlag> s_setFlag(list, "setFlag", &state);
ConsoleMethod<&S::setItemTransition> s_addTransitionItem(list, "addTransitionItem", &state);
ConsoleMethod<&S::setUseRandomStartTime> s_setUseRandomStartTime(list, "setUseRandomStartTime", &state);
ConsoleMethod<&S::setSoundTrigger> s_setSoundTrigger(list, "setSoundTrigger", &state);
ConsoleMethod<&S::setCameraShakePitch> s_setCameraShakePitch(list, "setCameraShakePitch", &state);
ConsoleMethod<&S::setCameraShakeYaw> s_setCameraShakeYaw(list, "setCameraShakeYaw", &state);
ConsoleMethod<&S::setCameraShakeRoll> s_setCameraShakeRoll(list, "setCameraShakeRoll", &state);
ConsoleMethod<&S::setCameraShakeLeftRight> s_setCameraShakeLeftRight(list, "setCameraShakeLeftRight", &state);
ConsoleMethod<&S::setCameraShakeUpDown> s_setCameraShakeUpDown(list, "setCameraShakeUpDown", &state);
ConsoleMethod<&S::setCameraShakeInOut> s_setCameraShakeInOut(list, "setCameraShakeInOut", &state);
ConsoleMethod<&S::setCameraShakeFadeIn> s_setCameraShakeFadeIn(list, "setCameraShakeFadeIn", &state);
ConsoleMethod<&S::setCameraShakeFadeOut> s_setCameraShakeFadeOut(list, "setCameraShakeFadeOut", &state);
ConsoleMethod<&S::setCameraShakeMinFactor> s_setCameraShakeMinFactor(list, "setCameraShakeMinFactor", &state);
ConsoleMethod<&S::setCameraShakeTimeToShake> s_setCameraShakeTimeToShake(list, "setCameraShakeTimeToShake", &state);
ConsoleMethod<&L::list> s_list(list, "list", &whileMachine);
ConsoleMethod<&L::set1pAnimationSpeed> s_set1pAnimationSpeed(list, "set1pAnimationSpeed", &whileMachine);
ConsoleMethod<&L::set3pAnimationSpeed> s_set3pAnimationSpeed(list, "set3pAnimationSpeed", &whileMachine);

}  // namespace
}  // namespace animationstatemachinecommands

}  // namespace kesk::orn2::animationTools
