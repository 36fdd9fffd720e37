#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIPlugInTypes.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/PathFinding/ICoverPortals.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIObject;
class Information;
class InformationPlugIn;
class Weapon;
class WeaponFireArm;

// One aspect of one AI object, made by its template's plug-in of the same type; the object owns it. Its
// operations read the owner world object as it is now.
class AIObjectPlugIn {
public:
    explicit AIObjectPlugIn(AIObject& object) : m_object(object) {}
    virtual ~AIObjectPlugIn() = default;
    AIObjectPlugIn(const AIObjectPlugIn&) = delete;
    AIObjectPlugIn& operator=(const AIObjectPlugIn&) = delete;

    virtual AIObjectPlugInType getType() const = 0;
    virtual const AITemplatePlugIn& getTemplatePlugIn() const = 0;
    // The owner's init has run.
    virtual void onOwnerInit() {}
    // What the owner carries has changed.
    virtual void refresh() {}
    // The mirror of this plug-in in one information record; null when it cannot be made.
    virtual std::unique_ptr<InformationPlugIn> createInformationPlugIn(Information& information) = 0;

    AIObject& getObject() const { return m_object; }

private:
    AIObject& m_object;
};

class AIObjectPhysical final : public AIObjectPlugIn {
public:
    AIObjectPhysical(AIObject& object, std::shared_ptr<AITemplatePhysical> plugInTemplate);

    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Physical; }
    const AITemplatePlugIn& getTemplatePlugIn() const override { return *m_template; }
    std::unique_ptr<InformationPlugIn> createInformationPlugIn(Information& information) override;
    AITemplatePhysical& getTemplate() const { return *m_template; }

    // The owner's physics node is awake; false while it rests or when the owner has none.
    bool isPhysicsEnabled() const;
    // Wakes (or rests) the owner's node when the key is the AI object's side and there is a node; otherwise
    // nothing, and false.
    bool enablePhysics(int32_t key);
    bool disablePhysics(int32_t key);
    // The owner's collision response touched the terrain in its last step (filling the mean contact point);
    // false without one.
    bool hasTerrainContact(orn2::Vec3& out) const;

    // The owner's geometry box in its own axes, as six floats: min x, y, z, then max x, y, z; all 0 without
    // geometry. The pointer stays valid while the plug-in lives.
    const float* getBoundingBox();
    // The sphere about that box: its centre in object coordinates and half its diagonal.
    orn2::Vec3 getCenter();
    float getBoundingRadius();
    // The radius the template keeps for the kind.
    float getRadius();
    // The template's mass of the kind (AITemplatePhysical::getMass).
    float getMass();
    // The hit points of the nearest armour up the owner's tree as a share of its maximum (1 without one), and
    // that maximum (0 without one).
    float getHealth() const;
    float getMaxHealth() const;
    int32_t getStrengthType() const { return m_template->m_strType; }

private:
    std::shared_ptr<AITemplatePhysical> m_template;
    std::array<float, 6> m_box{};
};

class AIObjectMobile final : public AIObjectPlugIn {
public:
    AIObjectMobile(AIObject& object, std::shared_ptr<AITemplateMobile> plugInTemplate);

    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Mobile; }
    const AITemplatePlugIn& getTemplatePlugIn() const override { return *m_template; }
    std::unique_ptr<InformationPlugIn> createInformationPlugIn(Information& information) override;
    AITemplateMobile& getTemplate() const { return *m_template; }

    // The owner's physics node's motion; zero without a node.
    const orn2::Vec3& getVelocity() const;
    const orn2::Vec3& getAngularVelocity() const;
    float getSpeed() const;
    // How far the moving object is heard: the template's fast radius from its top speed on, below it the still
    // and fast radii mixed by the share of the top speed.
    float getNoiseRadius() const;

    // The last place where the object could stand on its path map, once one is known.
    void setLastValidPosition(const orn2::Vec3& position) {
        m_lastValidPosition = position;
        m_hasLastValidPosition = true;
    }
    bool getLastValidPosition(orn2::Vec3* out) const;
    // The heat of the first engine in the owner's tree, 0 to 1; 0 without an engine.
    float getEngineHeat() const;

private:
    std::shared_ptr<AITemplateMobile> m_template;
    orn2::Vec3 m_lastValidPosition;
    bool m_hasLastValidPosition = false;
};

class AIObjectUnit final : public AIObjectPlugIn {
public:
    AIObjectUnit(AIObject& object, std::shared_ptr<AITemplateUnit> plugInTemplate);

    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Unit; }
    const AITemplatePlugIn& getTemplatePlugIn() const override { return *m_template; }
    std::unique_ptr<InformationPlugIn> createInformationPlugIn(Information& information) override;
    AITemplateUnit& getTemplate() const { return *m_template; }

    // The first object a player can control, walking up from the owner, has an occupant.
    bool isVehicleTaken() const;
    // The AI object of that occupant's soldier; null when the vehicle is empty or the soldier has none.
    AIObject* getDriverAIObject() const;
    // That object's team (its last occupant's, 0 once the vehicle is left); 0 without one.
    int32_t getVehicleTeam() const;
    // The AI time of the last exit from that object; `c_neverLeft` when nobody has left it.
    float getLastExitTime() const;

    static constexpr float c_neverLeft = -1000000.0f;

private:
    std::shared_ptr<AITemplateUnit> m_template;
};

class AIObjectArmament final : public AIObjectPlugIn {
public:
    AIObjectArmament(AIObject& object, std::shared_ptr<AITemplateArmament> plugInTemplate);
    ~AIObjectArmament() override;

    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Armament; }
    const AITemplatePlugIn& getTemplatePlugIn() const override { return *m_template; }
    std::unique_ptr<InformationPlugIn> createInformationPlugIn(Information& information) override;
    AITemplateArmament& getTemplate() const { return *m_template; }
    // The weapon models of the owner's fire arms become the list, in slot order, each held while listed; a list
    // set by hand stays while the owner carries no model.
    void onOwnerInit() override { refresh(); }
    void refresh() override;

    // The object's weapons in slot order (entries may be null); the plug-in does not own those set here.
    const std::vector<Weapon*>& getWeapons() const { return m_weapons; }
    void setWeapons(std::vector<Weapon*> weapons);
    Weapon* getWeapon(int32_t index) const;
    // The weapon with the latest last-fire time, the later one in the list on a tie; null without weapons.
    Weapon* getLastFiredWeapon() const;
    // The weapon in use: -1 for none. For a soldier whose weapons are its fire arms' models, the one in its hands
    // as they are now.
    int32_t getCurrentWeaponIndex() const;
    // With the key of the AI object's side, the weapon at the index is the one in use (the first for an index
    // outside the list); another key changes nothing.
    void setActiveWeapon(int32_t index, int32_t key);
    // For an object of the side, each weapon gains step times its refill rate in rounds; the whole rounds go to
    // its magazines and the fraction waits for the next call.
    void addAmmoTime(float step, uint32_t side);

private:
    std::shared_ptr<AITemplateArmament> m_template;
    std::vector<Weapon*> m_weapons;
    // The models behind the list when it came from the owner's fire arms.
    std::vector<orn2::RefPtr<WeaponFireArm>> m_models;
    // The rounds each weapon is owed that do not yet make a whole one.
    std::vector<float> m_ammoOwed;
    int32_t m_currentWeapon = -1;
};

// How the owner, a controlled vehicle or mounted part, may aim: a world direction's yaw and pitch in the owner's
// axes against its template's limits (first component yaw, to the right; second pitch, down positive; -pi..pi
// leaves an angle free), and the owner's turn on what it is mounted on (its parent, or the world's axes).
class AIObjectControlInfo final : public AIObjectPlugIn {
public:
    AIObjectControlInfo(AIObject& object, std::shared_ptr<AITemplateControlInfo> plugInTemplate);

    AIObjectPlugInType getType() const override { return AIObjectPlugInType::ControlInfo; }
    const AITemplatePlugIn& getTemplatePlugIn() const override { return *m_template; }
    std::unique_ptr<InformationPlugIn> createInformationPlugIn(Information& information) override;
    // The 3-D form for aircraft is the same plug-in over an `AITemplateControlInfo3d`.
    AITemplateControlInfo& getTemplate() const { return *m_template; }

    bool isValidAiming(const orn2::Vec3& direction) const;
    bool isValidPitchAiming(const orn2::Vec3& direction) const;
    bool isValidYawAiming(const orn2::Vec3& direction) const;
    // The transform of the camera the owner's occupant looks through now (its third row the viewing axis); false,
    // `out` untouched, for an owner that is no control position or has no such camera.
    bool getCameraMatrix(orn2::Mat4& out) const;
    // Radians: the yaw of the owner's forward axis on its mount (past a quarter turn when it points backwards, so
    // within -pi..pi), its pitch (down positive) and 0.
    void getRelativeRotation(orn2::Vec3& out) const;

private:
    std::shared_ptr<AITemplateControlInfo> m_template;
};

// A shelter: the portals of its owner's portal mesh (none without one) and, per portal, the template's entrance
// point and vector (zero for a portal the template gives none). Its mirror in the information records reads it.
class AIObjectCover final : public AIObjectPlugIn, public ICoverPortals {
public:
    AIObjectCover(AIObject& object, std::shared_ptr<AITemplateCover> plugInTemplate);

    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Cover; }
    const AITemplatePlugIn& getTemplatePlugIn() const override { return *m_template; }
    std::unique_ptr<InformationPlugIn> createInformationPlugIn(Information& information) override;
    AITemplateCover& getTemplate() const { return *m_template; }

    uint32_t getPortalCount() const override;
    // 0, and the zero point, for a portal or point the mesh does not have.
    uint32_t getPortalPointCount(uint32_t portal) const override;
    orn2::Vec3 getPortalPoint(uint32_t portal, uint32_t point) const override;
    orn2::Vec3 getCoverPoint(uint32_t portal) const override;
    orn2::Vec3 getCoverPointVector(uint32_t portal) const override;
    // 0 for a point the cover data do not hold.
    float getCoverPointValueA(uint32_t portal) const;
    float getCoverPointValueB(uint32_t portal) const;

private:
    std::shared_ptr<AITemplateCover> m_template;
};

}  // namespace kesk::vd::ai
