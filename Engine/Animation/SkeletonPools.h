#pragma once
#include <cstdint>

#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/MemoryPool.h"

namespace kesk::orn2::animationTools {

constexpr uint32_t c_skeletonElementSize = sizeof(Skeleton);
constexpr uint32_t c_largeBoneElementSize = c_maxSkeletonBones * sizeof(SkeletonBone);
constexpr uint32_t c_smallBoneElementSize = c_smallSkeletonBones * sizeof(SkeletonBone);
constexpr uint32_t c_skeletonsPerBlock = 256;
constexpr uint32_t c_largeBoneArraysPerBlock = 256;
constexpr uint32_t c_smallBoneArraysPerBlock = 1024;

// Skeleton objects, arrays of more than 10 bones and arrays of up to 10; null outside the animation module's
// lifetime.
extern IMemoryPool* skeletonPool;
extern IMemoryPool* largeBonePool;
extern IMemoryPool* smallBonePool;

// Makes the pools that are missing; a pool that exists already may hold live skeletons and is kept.
void createSkeletonPools();
// Releases the three pools.
void releaseSkeletonPools();

}  // namespace kesk::orn2::animationTools
