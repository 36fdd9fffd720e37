#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/GameTemplateEnums.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IPlayerControlObjectTemplate = 50372;

// What the game, the vehicles and the clients' display settings ask of a vehicle position's template. Every setter
// stores its value as it is; only the flags combine.
class IPlayerControlObjectTemplate : public IBase {
public:
    virtual void setPcoId(int32_t id) = 0;
    virtual int32_t getPcoId() = 0;
    // Ors the bits in; answers the flags after it.
    virtual int32_t addPcoFlags(int32_t flags) = 0;
    virtual int32_t getPcoFlags() = 0;
    virtual void setGUIIndex(int32_t index) = 0;
    virtual int32_t getGUIIndex() = 0;
    virtual void setVehicleIcon(const std::string& name) = 0;
    virtual std::string getVehicleIcon() = 0;
    virtual void setVehicleIconPos(const Vec2& position) = 0;
    virtual Vec2 getVehicleIconPos() = 0;
    virtual void setNumberOfWeaponIcons(int32_t count) = 0;
    virtual int32_t getNumberOfWeaponIcons() = 0;
    virtual void setPrimaryAmmoIcon(const std::string& name) = 0;
    virtual std::string getPrimaryAmmoIcon() = 0;
    virtual void setPrimaryAmmoBar(AmmoBar bar) = 0;
    virtual AmmoBar getPrimaryAmmoBar() = 0;
    virtual void setSecondaryAmmoIcon(const std::string& name) = 0;
    virtual std::string getSecondaryAmmoIcon() = 0;
    virtual void setSecondaryAmmoBar(AmmoBar bar) = 0;
    virtual AmmoBar getSecondaryAmmoBar() = 0;
    virtual void setHasTurretIcon(bool on) = 0;
    virtual bool getHasTurretIcon() = 0;
    virtual void setCrossHairType(CrossHairType type) = 0;
    virtual CrossHairType getCrossHairType() = 0;
    virtual void setCrossHairIcon(const std::string& name) = 0;
    virtual std::string getCrossHairIcon() = 0;
    virtual void setVehicleCategory(VehicleCategory category) = 0;
    virtual VehicleCategory getVehicleCategory() = 0;
    virtual void setVehicleType(VehicleType type) = 0;
    virtual VehicleType getVehicleType() = 0;
    virtual void setToolTipType(ToolTipType type) = 0;
    virtual ToolTipType getToolTipType() = 0;
    virtual void setMinimapIcon(const std::string& name) = 0;
    virtual std::string getMinimapIcon() = 0;
    virtual void setMinimapIconSize(int32_t size) = 0;
    virtual int32_t getMinimapIconSize() = 0;
    // Where a leaving soldier is put, in the position's own frame, and the yaw, pitch and roll that turn it.
    virtual void setSoldierExitLocation(const Vec3& position, const Vec3& rotation) = 0;
    virtual void setArtPos(bool on) = 0;
    virtual bool getArtPos() = 0;
    virtual void setSubPos(bool on) = 0;
    virtual bool getSubPos() = 0;
    virtual void setSonarPos(bool on) = 0;
    virtual bool getSonarPos() = 0;
    virtual void setDirBarXScale(float scale) = 0;
    virtual float getDirBarXScale() = 0;
    virtual void setDirBarYScaleAbove(float scale) = 0;
    virtual float getDirBarYScaleAbove() = 0;
    virtual void setDirBarYScaleBelow(float scale) = 0;
    virtual float getDirBarYScaleBelow() = 0;
    virtual void setDirBarRotate(float angle) = 0;
    virtual float getDirBarRotate() = 0;
    virtual void setDirBarYScaleMin(float scale) = 0;
    virtual float getDirBarYScaleMin() = 0;
    virtual void setDirBarYScaleMax(float scale) = 0;
    virtual float getDirBarYScaleMax() = 0;
    virtual void setNameTagOffset(Vec3 offset) = 0;
    virtual const Vec3& getNameTagOffset() = 0;
    virtual void setSpareVector(Vec3 value) = 0;
    virtual const Vec3& getSpareVector() = 0;
    virtual void setSpareFactor(float value) = 0;
    virtual float getSpareFactor() = 0;
    virtual void setVehicleCameraShake(CameraShakeTriggers triggers) = 0;
    virtual CameraShakeTriggers getVehicleCameraShake() = 0;
    virtual void setVehicleFov(float fov) = 0;
    virtual float getVehicleFov() = 0;
    // What share of the vehicle's speed a soldier getting out keeps ("ObjectTemplate.exitSpeedMod").
    virtual float getExitSpeedMod() { return 1.0f; }
    // How long an occupant whose vehicle is destroyed watches the wreck, and how far behind it the view stands
    // ("ObjectTemplate.cameraDelayTime", "ObjectTemplate.cameraDelayDistance"); 0 time shows no wreck.
    virtual float getCameraDelayTime() { return 0.0f; }
    virtual float getCameraDelayDistance() { return 0.0f; }

protected:
    ~IPlayerControlObjectTemplate() override = default;
};

}  // namespace kesk::orn2::world
