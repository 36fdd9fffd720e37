#pragma once
#include <cstdint>

#include "Engine/World/IObjectTemplate.h"

namespace kesk::orn2::fx {

constexpr uint32_t CID_EffectBundleTemplate = 38004;

// The template of effect bundles as the view queries and the wheels read it; a template of this class id is one of these.
class IEffectBundleTemplate : public world::IObjectTemplate {
public:
    // 501 unless an emitter of the bundle reaches farther.
    virtual float getVisibleDistance() const = 0;
    // Whether the material is among those the effect works on; a wheel runs its dust and spray by it.
    virtual bool hasMaterial(int32_t material) const = 0;
};

}  // namespace kesk::orn2::fx
