/*
 * Registers the score manager's class and its console properties, and holds the current manager in
 * one global pointer. createScoreManager replaces that manager, and the properties reach it
 * through active() at the time of use, so they follow the replacement.
 */
#include "Engine/World/ScoreSystemModule.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/ScoreManager.h"

namespace kesk::orn2::world {

IScoreManager* scoreManager = nullptr;

IScoreManager* createScoreManager(uint32_t classId) {
    if (IScoreManager* old = scoreManager) {
        // The pointer is cleared before the release, so code that runs during it does not find a
        // manager that is going away.
        scoreManager = nullptr;
        old->release();
    }
    scoreManager = static_cast<IScoreManager*>(classManager->createInstance(classId, IID_IScoreManager, 0));
    return scoreManager;
}

void ScoreSystemModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_ScoreManager, c_scoreManagerClassName, createObject<ScoreManager>});
}

bool ScoreSystemModule::init() {
    consoleRegistry.registerConsoleObjects(scoreManagerConsoleObjects());
    return true;
}

ConsoleObjectList& scoreManagerConsoleObjects() {
    // A function-local static is built on first use, so the list exists before the properties
    // below are constructed, whatever order the program's files are initialised in.
    static ConsoleObjectList list;
    return list;
}

namespace scoresystemmodule {
namespace {

using S = IScoreManager;
IScoreManager* active() { return scoreManager; }
// Must stay above the properties, which are initialised after it in order of declaration.
ConsoleObjectList& list = scoreManagerConsoleObjects();

ConsoleCategory s_scoreManager("ScoreManager", c_fullAccess);
ConsoleProperty<&S::getDeathPoints, &S::setDeathPoints> s_death(list, "death", &active);
ConsoleProperty<&S::getKillPoints, &S::setKillPoints> s_kill(list, "kill", &active);
ConsoleProperty<&S::getTKPoints, &S::setTKPoints> s_tk(list, "TK", &active);
ConsoleProperty<&S::getAttackPoints, &S::setAttackPoints> s_attack(list, "attack", &active);
ConsoleProperty<&S::getDefencePoints, &S::setDefencePoints> s_defence(list, "defence", &active);
ConsoleProperty<&S::getCapturePoints, &S::setCapturePoints> s_capture(list, "capture", &active);
ConsoleProperty<&S::getObjectivePoints, &S::setObjectivePoints> s_objective(list, "Objective", &active);
ConsoleProperty<&S::getObjectiveTKPoints, &S::setObjectiveTKPoints> s_objectiveTK(list, "ObjectiveTK", &active);

}  // namespace
}  // namespace scoresystemmodule

}  // namespace kesk::orn2::world
