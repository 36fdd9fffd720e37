/*
 * Connects the animation system to the engine: init makes its console commands, skeleton pools and
 * script constants available, and shutdown withdraws the commands, destroys the state machine and
 * releases the pools, in that order.
 */
#include "Engine/Animation/AnimModule.h"

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Animation/AnimationStateMachineCommands.h"
#include "Engine/Animation/SkeletonPools.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2::animationTools {

bool AnimModule::init() {
    consoleRegistry.registerConsoleObjects(animationStateMachineCommands());
    createSkeletonPools();
    // The object-template module defines the same names with the same values.
    io::addConsoleConstant("c_True", "1");
    io::addConsoleConstant("c_False", "0");
    io::addConsoleConstant("c_AsmLooping", "1");
    io::addConsoleConstant("c_AsmPlayOnce", "0");
    // Success is reported whatever the calls above did.
    return true;
}

bool AnimModule::shutdown() {
    consoleRegistry.unregisterConsoleObjects(animationStateMachineCommands());
    AnimationStateMachine::destroy();
    releaseSkeletonPools();
    return true;
}

}  // namespace kesk::orn2::animationTools
