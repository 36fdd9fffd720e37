/*
 * Holds the settings that the vehicles made from one template share, with defaults that stand
 * until a setter or a direct write changes them. Setters store what they are given without
 * checking it, and the vehicle gets at the values through its pointer to the template. Several
 * defaults double as "not set": saving compares against them and leaves the matching script line
 * out. A new setting that should survive saving therefore needs a field, a default and a line in
 * vehicleScript.
 */
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IPlayerControlObjectTemplate.h"

namespace kesk::orn2::world {

// The template of a vehicle position or a stationary weapon: where a leaving soldier goes, the vehicle's identity
// for the game and the clients' display (id, flags, category, type, tool tip, icons, bars, cross hair, minimap,
// direction bar), the submarine limits, the damage outside the world, the push on entering and the camera.
// It makes `PlayerControlObject`s, each replicated as a vehicle position.
class PlayerControlObjectTemplate : public BundleTemplate, public IPlayerControlObjectTemplate {
public:
    // Oxygen usage, fill and damage rates, the periscope's minimum and maximum depth, the maximum depth and the
    // damage rate below it, in the order "ObjectTemplate.submarineData" takes them.
    using SubmarineData = std::array<float, 7>;
    // Index of the maximum depth, the sixth of the seven values. It has to move along if the order
    // in setSubmarineData changes, because saving reads this element to tell whether there is
    // submarine data at all.
    static constexpr size_t c_maxDepth = 5;

    // The way in from outside, since the constructor is protected. Returns null when outer is not
    // zero.
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    // Both calls go to the bundle's count, so references taken through either base class keep the
    // same object alive.
    uint32_t addRef() override { return BundleTemplate::addRef(); }
    uint32_t release() override { return BundleTemplate::release(); }
    IBase* queryInterface(uint32_t iid) override;
    uint32_t getClassId() override { return CID_PlayerControlObjectTemplate; }
    // Matches this class's id, then asks the bundle part, so the template also answers to whatever
    // class ids its base accepts.
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    void setPcoId(int32_t id) override { m_pcoId = id; }
    int32_t getPcoId() override { return m_pcoId; }
    // Adds to the flags already set and returns the combined value: 1 followed by 4 gives 5, and
    // adding 4 again changes nothing. A flag can't be cleared through this call.
    int32_t addPcoFlags(int32_t flags) override { return m_pcoFlags |= flags; }
    int32_t getPcoFlags() override { return m_pcoFlags; }
    void setGUIIndex(int32_t index) override { m_GUIIndex = index; }
    int32_t getGUIIndex() override { return m_GUIIndex; }
    // The text settings are copied in and handed back as copies, so a caller may keep a returned
    // name after the setting changes.
    void setVehicleIcon(const std::string& name) override { m_vehicleIcon = name; }
    std::string getVehicleIcon() override { return m_vehicleIcon; }
    void setVehicleIconPos(const Vec2& position) override { m_vehicleIconPos = position; }
    Vec2 getVehicleIconPos() override { return m_vehicleIconPos; }
    void setNumberOfWeaponIcons(int32_t count) override { m_numberOfWeaponIcons = count; }
    int32_t getNumberOfWeaponIcons() override { return m_numberOfWeaponIcons; }
    void setPrimaryAmmoIcon(const std::string& name) override { m_primaryAmmoIcon = name; }
    std::string getPrimaryAmmoIcon() override { return m_primaryAmmoIcon; }
    void setPrimaryAmmoBar(AmmoBar bar) override { m_primaryAmmoBar = bar; }
    AmmoBar getPrimaryAmmoBar() override { return m_primaryAmmoBar; }
    void setSecondaryAmmoIcon(const std::string& name) override { m_secondaryAmmoIcon = name; }
    std::string getSecondaryAmmoIcon() override { return m_secondaryAmmoIcon; }
    void setSecondaryAmmoBar(AmmoBar bar) override { m_secondaryAmmoBar = bar; }
    AmmoBar getSecondaryAmmoBar() override { return m_secondaryAmmoBar; }
    void setHasTurretIcon(bool on) override { m_hasTurretIcon = on; }
    bool getHasTurretIcon() override { return m_hasTurretIcon; }
    void setCrossHairType(CrossHairType type) override { m_crossHairType = type; }
    CrossHairType getCrossHairType() override { return m_crossHairType; }
    void setCrossHairIcon(const std::string& name) override { m_crossHairIcon = name; }
    std::string getCrossHairIcon() override { return m_crossHairIcon; }
    void setVehicleCategory(VehicleCategory category) override { m_vehicleCategory = category; }
    VehicleCategory getVehicleCategory() override { return m_vehicleCategory; }
    void setVehicleType(VehicleType type) override { m_vehicleType = type; }
    VehicleType getVehicleType() override { return m_vehicleType; }
    void setToolTipType(ToolTipType type) override { m_toolTipType = type; }
    ToolTipType getToolTipType() override { return m_toolTipType; }
    void setMinimapIcon(const std::string& name) override { m_minimapIcon = name; }
    std::string getMinimapIcon() override { return m_minimapIcon; }
    // Independent of the icon's name: choosing another icon leaves the size as it was, so an icon
    // of a different size needs both calls.
    void setMinimapIconSize(int32_t size) override { m_minimapIconSize = size; }
    int32_t getMinimapIconSize() override { return m_minimapIconSize; }
    // Position and rotation are always replaced together, and they share one script line when
    // saved.
    void setSoldierExitLocation(const Vec3& position, const Vec3& rotation) override {
        m_soldierExitPosition = position;
        m_soldierExitRotation = rotation;
    }
    void setArtPos(bool on) override { m_artPos = on; }
    bool getArtPos() override { return m_artPos; }
    void setSubPos(bool on) override { m_subPos = on; }
    bool getSubPos() override { return m_subPos; }
    void setSonarPos(bool on) override { m_sonarPos = on; }
    bool getSonarPos() override { return m_sonarPos; }
    void setDirBarXScale(float scale) override { m_dirBarXScale = scale; }
    float getDirBarXScale() override { return m_dirBarXScale; }
    void setDirBarYScaleAbove(float scale) override { m_dirBarYScaleAbove = scale; }
    float getDirBarYScaleAbove() override { return m_dirBarYScaleAbove; }
    void setDirBarYScaleBelow(float scale) override { m_dirBarYScaleBelow = scale; }
    float getDirBarYScaleBelow() override { return m_dirBarYScaleBelow; }
    void setDirBarRotate(float angle) override { m_dirBarRotate = angle; }
    float getDirBarRotate() override { return m_dirBarRotate; }
    void setDirBarYScaleMin(float scale) override { m_dirBarYScaleMin = scale; }
    float getDirBarYScaleMin() override { return m_dirBarYScaleMin; }
    void setDirBarYScaleMax(float scale) override { m_dirBarYScaleMax = scale; }
    float getDirBarYScaleMax() override { return m_dirBarYScaleMax; }

    // Duplicates are kept, in order.
    void addPcoPosId(int32_t id) { m_pcoPosIds.push_back(id); }
    // The arguments are stored in the order they come, which must stay the order described at
    // SubmarineData. A call with 50 as maxDepth puts 50 at index 5. Passing -1 there makes the
    // template count as having no submarine data when it is saved, whatever the other six values
    // are.
    void setSubmarineData(float oxygenUsageRate, float oxygenFillRate, float oxygenDamageRate,
                          float periscopeMinDepth, float periscopeMaxDepth, float maxDepth,
                          float maxDepthDamageRate) {
        m_submarineData = {oxygenUsageRate,   oxygenFillRate, oxygenDamageRate,  periscopeMinDepth,
                           periscopeMaxDepth, maxDepth,       maxDepthDamageRate};
    }
    // Refers to the template's own array, so a later setSubmarineData shows through a reference
    // that was kept.
    const SubmarineData& getSubmarineData() const { return m_submarineData; }
    void setSubmarineHudDepthModifier(float modifier) { m_submarineHudDepthModifier = modifier; }
    float getSubmarineHudDepthModifier() const { return m_submarineHudDepthModifier; }
    void setSubmarineHudDirModifier(float modifier) { m_submarineHudDirModifier = modifier; }
    float getSubmarineHudDirModifier() const { return m_submarineHudDirModifier; }

    // Taken by value but returned by reference: the result is valid only while the template lives,
    // and it follows later changes. The same goes for the spare vector below.
    void setNameTagOffset(Vec3 offset) override { m_nameTagOffset = offset; }
    const Vec3& getNameTagOffset() override { return m_nameTagOffset; }
    void setSpareVector(Vec3 value) override { m_spareVector = value; }
    const Vec3& getSpareVector() override { return m_spareVector; }
    void setSpareFactor(float value) override { m_spareFactor = value; }
    float getSpareFactor() override { return m_spareFactor; }
    void setVehicleCameraShake(CameraShakeTriggers triggers) override { m_vehicleCameraShake = triggers; }
    CameraShakeTriggers getVehicleCameraShake() override { return m_vehicleCameraShake; }
    void setVehicleFov(float fov) override { m_vehicleFov = fov; }
    float getVehicleFov() override { return m_vehicleFov; }
    // This and the two camera delays have a getter but no setter here; their public fields are
    // written directly.
    float getExitSpeedMod() override { return m_exitSpeedMod; }
    float getCameraDelayTime() override { return m_cameraDelayTime; }
    float getCameraDelayDistance() override { return m_cameraDelayDistance; }

    // The settings, public as the base templates' are: the vehicle, the game server and the commands without a
    // setter reach them directly.
    Vec3 m_soldierExitPosition;
    Vec3 m_soldierExitRotation;
    Vec3 m_nameTagOffset;
    Vec3 m_spareVector;
    float m_spareFactor = 1.0f;
    float m_damageForBeingOutSideWorld = 999999.0f;
    bool m_dontClearTeamOnExit = false;
    bool m_destroyOnExit = false;
    bool m_hasRestrictedExit = false;
    Vec3 m_altSoldierExitPosition;
    // -1 stands for no id and is left out of the saved script.
    int32_t m_pcoId = -1;
    int32_t m_pcoFlags = 0;
    int32_t m_GUIIndex = 0;
    int32_t m_numberOfWeaponIcons = 0;
    std::string m_primaryAmmoIcon;
    AmmoBar m_primaryAmmoBar = ABNone;
    std::string m_secondaryAmmoIcon;
    AmmoBar m_secondaryAmmoBar = ABNone;
    bool m_hasTurretIcon = false;
    CrossHairType m_crossHairType = CHTNone;
    std::string m_crossHairIcon = "hk.tga";
    std::string m_vehicleIcon;
    Vec2 m_vehicleIconPos;
    VehicleCategory m_vehicleCategory = VCLand;
    // Category and type are saved unconditionally, so these defaults reach the script too when
    // nothing has set them.
    VehicleType m_vehicleType = VTNumTypes;
    ToolTipType m_toolTipType = TTNumTypes;
    std::string m_minimapIcon = "Minimap/minimap_icon_common_16x16.tga";
    // Matches the 16x16 default icon above.
    int32_t m_minimapIconSize = 16;
    bool m_artPos = false;
    bool m_subPos = false;
    bool m_sonarPos = false;
    // Kept in the order added, which is also the order of the saved lines. Empty means no such
    // lines.
    std::vector<int32_t> m_pcoPosIds;
    float m_dirBarXScale = 100.0f;
    float m_dirBarYScaleAbove = 100.0f;
    float m_dirBarYScaleBelow = 100.0f;
    float m_dirBarRotate = 0.0f;
    float m_dirBarYScaleMax = 0.0f;
    float m_dirBarYScaleMin = 0.0f;
    // Only the maximum depth has a value of its own, -1: no submarine data. "submarineData" sets all seven.
    SubmarineData m_submarineData{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f};
    float m_submarineHudDepthModifier = 0.0f;
    float m_submarineHudDirModifier = 0.0f;
    float m_exitSpeedMod = 1.0f;
    // Saved as 0 or 1 in either state, unlike the position flags, which get a line only when they
    // are on.
    bool m_disableSpawnPointsOnEnter = false;
    CameraShakeTriggers m_vehicleCameraShake = CstNoShake;
    // Zero means not set and is left out when saving.
    float m_vehicleFov = 0.0f;
    // Any value but zero is saved, a negative one included, while the delay time below is saved
    // only when it is above zero.
    float m_cameraDelayDistance = 0.0f;
    float m_cameraDelayTime = 0.0f;
    // Starts below zero so that the default stays out of the script, which takes only values above
    // zero.
    float m_forwardMod = -1.0f;

protected:
    // Protected, so templates come from create or a derived class and live on the heap, where they
    // are counted.
    PlayerControlObjectTemplate() = default;
    // Protected so that outside code can't delete a template directly; holders give up their
    // reference with release instead.
    ~PlayerControlObjectTemplate() override = default;

private:
    // The lines of this class alone, after the bundle part's.
    std::string vehicleScript() const;
};

}  // namespace kesk::orn2::world
