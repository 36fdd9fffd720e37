#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Vec3.h"
#include "Engine/Geom/IGeometryTemplate.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_ITerrainTemplate = 0x5A64AB1E;

// The settings a level's terrain is made from. Most describe drawing and are only kept, printed and saved.
class ITerrainTemplate : public IGeometryTemplate {
public:
    // The height-map name without ".raw".
    virtual void setFile(const std::string& value) = 0;
    virtual const std::string& getFile() = 0;
    // The material-map name without ".raw".
    virtual void setMaterialMap(const std::string& value) = 0;
    virtual const std::string& getMaterialMap() = 0;
    // The material map's side; read again by every material query.
    virtual void setMaterialSize(int value) = 0;
    virtual int getMaterialSize() = 0;
    virtual void setTexBaseName(const std::string& value) = 0;
    virtual const std::string& getTexBaseName() = 0;
    virtual void setDetailTexName(const std::string& value) = 0;
    virtual const std::string& getDetailTexName() = 0;
    virtual void setDetailTexScale(float value) = 0;
    virtual float getDetailTexScale() = 0;
    virtual void setTexOffsetX(int value) = 0;
    virtual int getTexOffsetX() = 0;
    virtual void setTexOffsetY(int value) = 0;
    virtual int getTexOffsetY() = 0;
    virtual void setTargetTriCount(int value) = 0;
    virtual int getTargetTriCount() = 0;
    // The side of the world in world units.
    virtual void setWorldSize(float value) = 0;
    virtual float getWorldSize() = 0;
    // The world height of 256 height-map units.
    virtual void setYScale(float value) = 0;
    virtual float getYScale() = 0;
    virtual void setWaterLevel(float value) = 0;
    virtual float getWaterLevel() = 0;
    virtual void setWaveHeight(float value) = 0;
    virtual float getWaveHeight() = 0;
    virtual void setWaterTexName(const std::string& value) = 0;
    virtual const std::string& getWaterTexName() = 0;
    virtual void setWaterTexScale(const Vec3& value) = 0;
    virtual const Vec3& getWaterTexScale() = 0;
    // The ground height where the height map is 0; read again by every height query.
    virtual void setSeaFloorLevel(float value) = 0;
    virtual float getSeaFloorLevel() = 0;
    virtual void setShadowPrecision(float value) = 0;
    virtual float getShadowPrecision() = 0;
    virtual void mergeLightmaps(float a, float b) = 0;

protected:
    ~ITerrainTemplate() override = default;
};

}  // namespace kesk::orn2::geom
