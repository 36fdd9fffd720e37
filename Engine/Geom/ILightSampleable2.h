#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_ILightSampleable2 = 0xB99F8EFC;
constexpr uint32_t IID_ILightSampling2 = 0xB19EC2FC;

// A point of a geometry's surface handed to the tracer, which writes its light (0 to 1) into light.x.
struct LightSample {
    Vec3 position;
    Vec3 normal;
    Vec3 light;
    bool done = false;
};

// What a sampler tells before its batches: how many points it will hand out. The rest is fixed.
struct LightSamplingInfo {
    uint32_t usableSamples = 0;
    uint32_t reserved[8] = {};
    bool valid = true;
};

// The light sampler of one geometry: it hands out its sample points in batches and takes their light values
// into a light map. The caller asks getInfo once, then fills a buffer with getSamples, traces it and hands it
// back with setResults, until getSamples gives nothing more.
class ILightSampling2 : public IBase {
public:
    // Always 1.
    virtual uint32_t getVersion() = 0;
    virtual LightSamplingInfo getInfo() = 0;
    // Up to maxCount of the points not yet handed out into the buffer, which the sampler keeps for setResults;
    // the number written, 0 once all were handed out. The first argument is not used.
    virtual uint32_t getSamples(uint32_t unused, uint32_t maxCount, LightSample* buffer) = 0;
    // Takes the last batch's light values from its buffer.
    virtual bool setResults() = 0;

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
