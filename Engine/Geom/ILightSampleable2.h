#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_ILightSampleable2 = 0xB99F8EFC;
constexpr uint32_t IID_ILightSampling2 = 0xB19EC2FC;

// The light sampler of one geometry: it hands out its sample points in batches and takes their light values
// into a light map. Only the reference counting exists until the mesh light sampler brings its batch operations.
class ILightSampling2 : public IBase {
protected:
    ~ILightSampling2() override = default;
};

// A geometry whose light can be traced offline into a light map.
class ILightSampleable2 : public IBase {
public:
    virtual bool hasLightSamples() = 0;
    // A new sampler with one reference for the caller, or null.
    virtual ILightSampling2* createLightSampling() = 0;
    // Takes back a sampler made by createLightSampling.
    virtual bool releaseLightSampling(ILightSampling2* sampler) = 0;

protected:
    ~ILightSampleable2() override = default;
};

}  // namespace kesk::orn2::geom
