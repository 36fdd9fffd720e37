#include "Engine/Animation/AnimModule.h"

#include "Engine/Animation/SkeletonPools.h"

namespace kesk::orn2::animationTools {

bool AnimModule::init() {
    createSkeletonPools();
    return true;
}

bool AnimModule::shutdown() {
    releaseSkeletonPools();
    return true;
}

}  // namespace kesk::orn2::animationTools
