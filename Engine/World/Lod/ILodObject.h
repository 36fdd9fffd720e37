#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObject;

constexpr uint32_t IID_ILodObject = 50400;
constexpr uint32_t CID_LodObjectTemplate = 38055;
constexpr uint32_t c_distanceCompareLodSelector = 38065;

// Picks the level a level-of-detail object shows.
class ILodSelector {
public:
    // The value a compare selector holds against its thresholds; selectors that compare nothing ignore it and
    // answer 0.
    virtual void setCompareValue(float value) = 0;
    virtual float getCompareValue() = 0;
    virtual uint32_t getTypeId() = 0;

protected:
    ~ILodSelector() = default;
};

// An object whose children are the levels of one thing, most detailed first.
class ILodObject : public IBase {
public:
    virtual ILodSelector* getSelector() = 0;
    // The level shown now; the first level while lodForceFirstLevel is raised.
    virtual IObject* getActiveChild() = 0;

protected:
    ~ILodObject() override = default;
};

// While raised, every level-of-detail object answers its first level, whatever its selector picks. Lookups that
// need the full-detail geometry raise it around one getActiveChild call only.
inline bool lodForceFirstLevel = false;

}  // namespace kesk::orn2::world
