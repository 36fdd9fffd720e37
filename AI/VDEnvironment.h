#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "AI/IAIEnvironment.h"
#include "AI/InformationGrid.h"
#include "AI/PrimaryObjectSnapshot.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {
class ICollisionMesh;
}  // namespace kesk::orn2::geom
namespace kesk::orn2::world {
class IObject;
}  // namespace kesk::orn2::world

namespace kesk::vd::ai {

class AIPlayerRef;
class Bot;

// The game world as the AI sees it: its AI objects, the terrain, the water and the physics' gravity, and the
// game's damage. The AI main object makes one at its init and owns it. Without a terrain the ground is flat at
// 0 with no water and no material. It keeps the information grids, which the AI main object feeds with the
// objects the world reports moved.
//
// Later work adds what it needs of the bots and the strategic AI: the bots' sensing records, the ground under a bot
// and the lob trajectories of the AI's aimer.
class VDEnvironment final : public IAIEnvironment {
public:
    VDEnvironment();
    ~VDEnvironment() override;
    VDEnvironment(const VDEnvironment&) = delete;
    VDEnvironment& operator=(const VDEnvironment&) = delete;

    void getObjectsInFrustum(std::vector<AIObject*>& out, const orn2::Frustum& frustum,
                             AIObjectFilter* filter) override;
    bool hasLineOfFire(Weapon* weapon, const orn2::Vec3& start, const orn2::Vec3& point,
                       const std::vector<AIObject*>& exclude) override;
    bool isLineBlocked(const orn2::Vec3& from, const orn2::Vec3& to, const std::vector<AIObject*>& exclude,
                       bool reducedDetail, float threshold, int32_t mode) override;
    void getObjectsBelow(std::vector<uint32_t>& out, const orn2::Vec3& position, float radius, int32_t side,
                         bool units, InformationFilter* filter) override;
    // A point drawn at random (from the global generator) in the target's geometry box, or within half its radius
    // of its origin when it has no box.
    void pickTargetPoint(orn2::Vec3& world, orn2::Vec3& local, const orn2::Vec3& eye, AIObject* target) override;
    // A bone of the target soldier's skeleton drawn from the global generator, and the current points of a given
    // one: its joint in the soldier's frame (`local`) and in the world. False for a target that is no soldier or
    // has no skeleton, and for a bone outside the skeleton.
    bool pickSoldierBonePoint(orn2::Vec3& world, orn2::Vec3& local, AIObject* target, int32_t& bone) override;
    bool getSoldierBonePoint(orn2::Vec3& world, orn2::Vec3& local, AIObject* target, int32_t bone) override;
    IAIInformationGrid* getInformationGrid(int32_t side, bool units) override { return m_grids.get(side, units); }
    void findCoverCandidates(Bot* bot, std::vector<uint32_t>& out, const orn2::Vec3& position) override;
    // 0 while no score manager (or no object manager) exists.
    int32_t getTickets(int32_t side) const override;
    int32_t getNumberOfControlPoints(int32_t side) const override;
    float findVehicleCandidates(std::vector<uint32_t>& out, const orn2::Vec3& position, Bot* bot) override;
    void findInVolume(std::vector<uint32_t>& out, const orn2::Frustum& volume, int32_t side, bool units,
                      InformationFilter* predicate) override;
    void getNearbyEnemyInformation(std::vector<uint32_t>& out, Bot* bot, float radius) override;
    void getNearbyFriendlyUnits(std::vector<uint32_t>& out, const orn2::Vec3& position, Bot* bot) override;
    void queryIndirectTargets(std::vector<uint32_t>& out, Bot*) override { out.clear(); }
    void queryNearPosition(std::vector<uint32_t>& out, const orn2::Vec3&, Bot*) override { out.clear(); }
    void queryRepairTargets(std::vector<uint32_t>& out, const orn2::Vec3&, Bot*) override { out.clear(); }
    void queryResupplyTargets(std::vector<uint32_t>& out, Bot*) override { out.clear(); }
    // The estimates of the strategic AI of the bot's side; six zeros without one.
    CombatStrengths getEnemyStrengths(Bot* bot) override;
    CombatStrengths getEnemyPresence(Bot* bot) override;
    // The world tells the AI main object of a moved object, which tells the grids.
    void objectMoved(AIObject& object) { m_grids.objectMoved(object); }
    // A handle an AI object gives back as it goes.
    void handleReleased(uint32_t handle) { m_grids.handleReleased(handle); }

    // A point drawn (from the global generator) on the surface of the object: one of its owner and the owner's
    // children that have a collision mesh, then a uniform point of a random face of that mesh (a random vertex of
    // a mesh without faces), in the world and in the object's frame. Without a mesh: its position and zero.
    void getRandomSurfacePoint(orn2::Vec3& world, orn2::Vec3& local, AIObject* object);
    // The game's spawn groups (none without its spawn point manager).
    void getSpawnGroupsOfSide(int32_t side, std::vector<int32_t>& out) override;
    bool canSideSpawnAt(int32_t side, int32_t group) override;
    orn2::Vec3 getSpawnGroupPosition(int32_t group) override;

    // The physics' gravity along y (negative downwards); 0 without a physics system.
    float getGravity() const;
    float getHeight(float x, float z) const;
    // The height of the point above the terrain.
    float getHeightAbove(const orn2::Vec3& point) const;
    float getWaterHeight(float x, float z) const;
    // The height of the point above the terrain or the water, whichever is higher there: one query for the
    // clearance probes that flying bots take at every step.
    float getHeightAboveGroundOrWater(const orn2::Vec3& point) const;
    // The least of those heights at the start and at each tenth of the segment from it.
    float getLeastHeightAlong(const orn2::Vec3& start, const orn2::Vec3& segment) const;
    int32_t getMaterial(float x, float z) const;
    float getHeightAndNormal(float x, float z, orn2::Vec3* normal) const;
    void getNormal(float x, float z, orn2::Vec3& out) const;

    // The amount as game damage to the owner of the target's AI object, credited to the attacker's player; true
    // when the game answered. Nothing without a game server, a target object or an attacker with a player.
    bool damageObject(Information* target, const AIPlayerRef* attacker, float amount);
    // An impact seen by the AI; the server draws nothing of it.
    void reportImpact(const orn2::Vec3&, uint32_t, int32_t) {}
    // What the strategic AI of the bot's side values the strategic object it gave the bot; with no strategic AI
    // no object is given: a factor of 1.0 and a value of 0.0.
    float getAssignedAreaFactor(Bot*) const { return 1.0f; }
    float getAssignedAreaValue(Bot*) const { return 0.0f; }

    // The index in the world's control-point list of the first point whose ground position lies in the
    // rectangle from the corner to its mirror through the centre (edges inside); -1 for none.
    int32_t findControlPoint(const orn2::Vec2& corner, const orn2::Vec2& centre) const;
    // The team that holds the control point of that index in the world's list; -1 for none there.
    int32_t getControlPointTeam(int32_t index) const;
    // The handles of the side's information about every enabled primary AI object standing in the rectangle
    // from the corner to its mirror through the centre, in the order of the living objects. Seam: this walks the
    // living objects; answering it from the information grids (the neutral and the side's, of units and of other
    // objects) is left to the strategic areas' own work, whose tests pin the walk's answers. While the objects
    // stand still it answers from one snapshot of them, taken at the first question.
    void getInformationInRectangle(std::vector<uint32_t>& out, const orn2::Vec2& corner, const orn2::Vec2& centre,
                                   int32_t side);
    // For its life the caller promises that no AI object moves, goes or is made (one call of a side's strategic
    // object pass): the rectangle questions share one snapshot, dropped when the last one ends.
    class StillObjects {
    public:
        explicit StillObjects(VDEnvironment* environment);
        ~StillObjects();
        StillObjects(const StillObjects&) = delete;
        StillObjects& operator=(const StillObjects&) = delete;

    private:
        VDEnvironment* m_environment;
    };
    // Appends the handles of the side's information about every enabled primary AI object within the radius of
    // the position on the ground plane that the filter accepts. Seam: a walk of the living objects, as above.
    void collectInformationInRadius(std::vector<uint32_t>& out, const orn2::Vec3& position, float radius,
                                    int32_t side, InformationFilter& filter) const;

private:
    InformationGrids m_grids;
    PrimaryObjectSnapshot m_snapshot;
    int32_t m_stillObjects = 0;
    std::vector<AIObject*> m_inRectangle;  // one question's objects, before their handles
    // One surface point's parts with their meshes: take-cover plans ask for one each time they are built.
    std::vector<std::pair<orn2::world::IObject*, orn2::geom::ICollisionMesh*>> m_surfaceParts;
};

// Set while the environment exists.
inline VDEnvironment* vdEnvironment = nullptr;

}  // namespace kesk::vd::ai
