#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IStandardMeshRenderer = 0x822B03FF;

class IStandardMesh;

// Two floats of a renderer option.
struct FloatPair {
    float first = 0.0f;
    float second = 0.0f;
};

// The renderer of standard and animated meshes. The server draws nothing: it keeps the live meshes, the options
// the console reads and writes, its time and a pending light-map reload.
class IStandardMeshRenderer : public IBase {
public:
    virtual void addTime(float seconds) = 0;
    virtual float getTime() = 0;
    // Every mesh adds itself when it is made and removes itself when it goes.
    virtual void addMesh(IStandardMesh* mesh) = 0;
    virtual void removeMesh(IStandardMesh* mesh) = 0;
    virtual void setEnable(bool on) = 0;
    virtual bool getEnable() = 0;
    virtual void setFlagB(bool on) = 0;
    virtual bool getFlagB() = 0;
    virtual void setFlagC(bool on) = 0;
    virtual bool getFlagC() = 0;
    virtual void setValueA(float value) = 0;
    virtual float getValueA() = 0;
    virtual void setValueB(float value) = 0;
    virtual float getValueB() = 0;
    virtual void setVectorA(const Vec3& value) = 0;
    virtual const Vec3& getVectorA() = 0;
    virtual void setVectorB(const Vec3& value) = 0;
    virtual const Vec3& getVectorB() = 0;
    virtual void setVectorC(const Vec3& value) = 0;
    virtual const Vec3& getVectorC() = 0;
    virtual void setPair(float first, float second) = 0;
    virtual FloatPair& getPair() = 0;
    // Applies a reload left pending, then leaves a new one pending.
    virtual void reloadLightmaps() = 0;
    virtual void requestLightmapReload() = 0;
    virtual void updateLightmapReload() = 0;
    virtual void loadLightmapPalette() = 0;

protected:
    ~IStandardMeshRenderer() override = default;
};

// Created with the geometry singletons at start-up, before any mesh.
extern IStandardMeshRenderer* standardMeshRenderer;

}  // namespace kesk::orn2::geom
