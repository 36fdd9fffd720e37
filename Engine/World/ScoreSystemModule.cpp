#include "Engine/World/ScoreSystemModule.h"

#include "Engine/Core/IClassManager.h"

namespace kesk::orn2::world {

IBase* scoreManager = nullptr;

IBase* createScoreManager(uint32_t classId) {
    if (scoreManager) scoreManager->release();
    scoreManager = classManager->createInstance(classId, IID_IScoreManager, 0);
    return scoreManager;
}

}  // namespace kesk::orn2::world
