#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Vec3.h"
#include "Engine/Geom/IGeometryTemplate.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IStandardMeshTemplate = 0x43B6C2FE;

// The template of standard and animated meshes: a ".sm" file and the drawing settings the mesh commands set.
class IStandardMeshTemplate : public IGeometryTemplate {
public:
    // The file name without folder and extension.
    virtual void setFile(const std::string& file) = 0;
    virtual const std::string& getFile() = 0;
    // The levels of detail kept from the file.
    virtual uint32_t getLods() = 0;
    // A level of 10 or more changes nothing.
    virtual void setLodDistance(uint32_t lod, float distance) = 0;
    // 0 for a level the file did not give.
    virtual float getLodDistance(uint32_t lod) = 0;
    // Drops what was read and reads the file again.
    virtual void reload() = 0;
    virtual void setTextureFadeMaxDist(float distance) = 0;
    virtual float getTextureFadeMaxDist() = 0;
    virtual void setAlphaLodDistance(float distance) = 0;
    virtual float getAlphaLodDistance() = 0;
    virtual void setAlphaTestValue(float value) = 0;
    virtual float getAlphaTestValue() = 0;
    virtual void setTriangleSortLodDistance(float distance) = 0;
    virtual float getTriangleSortLodDistance() = 0;
    virtual void setAuxName(const std::string& name) = 0;
    virtual const std::string& getAuxName() = 0;
    virtual void setHasDynamicShadow(bool on) = 0;
    virtual bool getHasDynamicShadow() = 0;
    virtual void setShadowAmbient(const Vec3& ambient) = 0;
    virtual const Vec3& getShadowAmbient() = 0;
    virtual void setCullFactor(float factor) = 0;
    virtual float getCullFactor() = 0;

protected:
    ~IStandardMeshTemplate() override = default;
};

}  // namespace kesk::orn2::geom
