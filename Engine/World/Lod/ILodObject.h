#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObject;
class ILodObject;

constexpr uint32_t IID_ILodObject = 50400;
constexpr uint32_t IID_ILodObjectTemplate = 50401;
constexpr uint32_t IID_ILodSelector = 50402;
constexpr uint32_t IID_IPathLodSelector = 50406;

constexpr uint32_t CID_LodObject = 38054;
constexpr uint32_t CID_LodObjectTemplate = 38055;
constexpr uint32_t CID_DistLodSelector = 38057;
constexpr uint32_t CID_CompareLodSelector = 38059;
constexpr uint32_t CID_DistCompareLodSelector = 38065;
constexpr uint32_t CID_DistCompareLodSelector2 = 38066;

// Picks the level a level-of-detail object shows. Asked at every look at the object: nothing is cached.
class ILodSelector : public IBase {
public:
    // The index of the level to show.
    virtual int32_t selectLod(ILodObject* object) = 0;
    // The value the compare kinds hold against their thresholds; the other kinds ignore it and answer 0.
    virtual void setCompareValue(float value) = 0;
    virtual float getCompareValue() = 0;
    // Tells the kinds apart: the camera, the armour and the geometry lookups act on one kind only.
    virtual int32_t getClassId() = 0;

protected:
    ~ILodSelector() override = default;
};

// An object that holds the levels of one thing, most detailed first, and shows one of them as its only child.
class ILodObject : public IBase {
public:
    // Null until a selector template gave one.
    virtual ILodSelector* getLodSelector() = 0;
    // Every level, level i at index i.
    virtual const std::vector<IObject*>& getChildren() = 0;

protected:
    ~ILodObject() override = default;
};

// While raised, every level-of-detail object answers level 0 as its first child, whatever its selector picks.
// Lookups that need the full-detail geometry raise it around one call only.
inline bool forceLodLevelZero = false;

// Raised by a simple object's update just around the one look at its level-of-detail child; outside it the
// destroyable selectors answer 0.
inline bool distCompareSelector2Enabled = false;

// Multiplies every squared distance a selector measures ("Renderer.lodObjectDistanceLodFactor").
inline float lodObjectDistanceLodFactor = 1.0f;

}  // namespace kesk::orn2::world
