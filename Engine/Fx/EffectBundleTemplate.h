#pragma once
#include <cstdint>

namespace kesk::orn2::fx {

constexpr uint32_t CID_EffectBundleTemplate = 38004;

// What the view queries and the wheels read of the template of effect bundles, beside its object-template part:
// a template of this class id is one of these too, found with a dynamic_cast from its object-template part.
class IEffectBundleTemplate {
public:
    // 501 unless an emitter of the bundle reaches farther.
    virtual float getVisibleDistance() const = 0;
    // Whether the material is among those the effect works on; a wheel runs its dust and spray by it.
    virtual bool hasMaterial(int32_t material) const = 0;

protected:
    virtual ~IEffectBundleTemplate() = default;
};

}  // namespace kesk::orn2::fx
