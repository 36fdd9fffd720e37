#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "AI/AIPlugInTypes.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2 {
struct Frustum;
}

namespace kesk::vd::ai {

class AIObject;
class Bot;
class IAIInformationGrid;
class Information;
class Weapon;

// One value per `CombatStrengthType`.
using CombatStrengths = std::array<float, c_combatStrengthTypeCount>;

// A test on an AI object that a query of the environment keeps those it accepts of.
class AIObjectFilter {
public:
    virtual ~AIObjectFilter() = default;
    virtual bool accept(AIObject& object) = 0;
};

// The same for the information a query answers.
class InformationFilter {
public:
    virtual ~InformationFilter() = default;
    virtual bool accept(Information& information) = 0;
};

// What bots ask of the world around them: which AI objects lie in a view, whether a line of sight is free and
// what they stand on; and what the strategic AI asks of the game's spawn groups.
class IAIEnvironment {
public:
    virtual ~IAIEnvironment() = default;

    // Appends the AI objects whose owner's bounding sphere meets the frustum and that the filter (when given)
    // accepts; objects of disabled owners are left out.
    virtual void getObjectsInFrustum(std::vector<AIObject*>& out, const orn2::Frustum& frustum,
                                     AIObjectFilter* filter) = 0;
    // The terrain cuts the segment, or a world object does that is not the owner (or a part of the owner) of an
    // excluded AI object (null entries exclude nothing). At reduced detail a crossing of an object's bounds
    // counts; at full detail its collision mesh is tested at the collision level of detail `mode`. The threshold
    // is the transparency from which an object is seen through; no object is transparent until cover objects
    // exist.
    virtual bool isLineBlocked(const orn2::Vec3& from, const orn2::Vec3& to, const std::vector<AIObject*>& exclude,
                               bool reducedDetail, float threshold, int32_t mode) = 0;
    // The weapon's shot from `start` reaches the point: its arc, solved with the weapon's launch speed, drag and
    // gravity, is tested as two lines (start to the arc's middle, middle to the point) as `isLineBlocked` tests a
    // ray. False when no arc reaches the point.
    virtual bool hasLineOfFire(Weapon* weapon, const orn2::Vec3& start, const orn2::Vec3& point,
                               const std::vector<AIObject*>& exclude) = 0;
    // Appends, for `side`, the handles of the information about the AI objects of that side whose template has
    // a unit plug-in (or has none, for `units` false), whose owner stands within `radius` of the position on the
    // ground plane and no higher than it, and that the filter (when given) accepts.
    virtual void getObjectsBelow(std::vector<uint32_t>& out, const orn2::Vec3& position, float radius, int32_t side,
                                 bool units, InformationFilter* filter) = 0;
    // A point on a target that is not a soldier to aim a sight ray from the eye at, in the world and in the
    // target's own frame.
    virtual void pickTargetPoint(orn2::Vec3& world, orn2::Vec3& local, const orn2::Vec3& eye, AIObject* target) = 0;
    // A bone of a soldier target to aim a sight ray at, chosen at random, or the current points of a given bone:
    // false for any target that is not a soldier.
    virtual bool pickSoldierBonePoint(orn2::Vec3& world, orn2::Vec3& local, AIObject* target, int32_t& bone) = 0;
    virtual bool getSoldierBonePoint(orn2::Vec3& world, orn2::Vec3& local, AIObject* target, int32_t bone) = 0;
    // One of the two information grids of a side from 0 to the number of sides: of the informations whose AI
    // template has the unit plug-in (`units`), or of the others; null for any other side.
    virtual IAIInformationGrid* getInformationGrid(int32_t side, bool units) = 0;
    // Appends the handles of the cover objects within the "coverSearchRadius" of the bot's mobile template
    // around the bot, from the grids of side 0 and of the bot's side: those of `ITCover` with a cover plug-in
    // that are `ITStructure`, or of side 0 or the bot's side and neither `ITAir` nor `ITNaval`. Nothing for a bot
    // whose object is not known or has no mobile plug-in; the position is not read.
    virtual void findCoverCandidates(Bot* bot, std::vector<uint32_t>& out, const orn2::Vec3& position) = 0;
    // The side's (team's) tickets, and the number of the world's control points it holds.
    virtual int32_t getTickets(int32_t side) const = 0;
    virtual int32_t getNumberOfControlPoints(int32_t side) const = 0;
    // Clears the list and, when the bot's own information resolves, appends the handles of the unit informations
    // of the bot's side and of side 0 standing on the ground plane within 50 plus their object's radius of the
    // position, the bot's own left out, and answers 50; otherwise answers 0.
    virtual float findVehicleCandidates(std::vector<uint32_t>& out, const orn2::Vec3& position, Bot* bot) = 0;
    // Appends the handles of the informations of side 0 and of the side (their unit grids, or the others) whose
    // object's sphere meets the placed volume and that the predicate (when given) accepts.
    virtual void findInVolume(std::vector<uint32_t>& out, const orn2::Frustum& volume, int32_t side, bool units,
                              InformationFilter* predicate) = 0;
    // Appends the handles of the unit informations the bot's side holds (its grids and side 0's) of objects of
    // other sides around the bot's own position, within the radius, whose vehicle is taken; a radius of 0 or less reaches 600 for a bot in an aircraft and 75 otherwise.
    virtual void getNearbyEnemyInformation(std::vector<uint32_t>& out, Bot* bot, float radius) = 0;
    // Clears the list and, when the bot's own information resolves, appends the handles of the unit informations
    // about objects of the bot's side (its grids and side 0's) standing within 40 of the position on the ground
    // plane, the bot's own included.
    virtual void getNearbyFriendlyUnits(std::vector<uint32_t>& out, const orn2::Vec3& position, Bot* bot) = 0;
    // The candidates of the behaviours no script can build (indirect fire, manning a weapon, repair, resupply):
    // nothing in this game answers them, so each only clears the list.
    virtual void queryIndirectTargets(std::vector<uint32_t>& out, Bot* bot) = 0;
    virtual void queryNearPosition(std::vector<uint32_t>& out, const orn2::Vec3& position, Bot* bot) = 0;
    virtual void queryRepairTargets(std::vector<uint32_t>& out, const orn2::Vec3& position, Bot* bot) = 0;
    virtual void queryResupplyTargets(std::vector<uint32_t>& out, Bot* bot) = 0;
    // What the strategic AI of the bot's side knows of the enemy units with an occupant: their battle strength
    // against each type, and their weight by their own type.
    virtual CombatStrengths getEnemyStrengths(Bot* bot) = 0;
    virtual CombatStrengths getEnemyPresence(Bot* bot) = 0;

    // The numbers of the spawn groups the side owns that have a spawn point, ascending, in place of what `out`
    // held (so a caller that keeps its list allocates nothing once it has grown).
    virtual void getSpawnGroupsOfSide(int32_t side, std::vector<int32_t>& out) = 0;
    // False for group 0, a group that does not exist, one of another side and one kept for human players;
    // otherwise whether a bot can spawn there now (active, open to bots, a point free).
    virtual bool canSideSpawnAt(int32_t side, int32_t group) = 0;
    // Where the group's points stand; 0/0/0 for a group that does not exist.
    virtual orn2::Vec3 getSpawnGroupPosition(int32_t group) = 0;
};

// The environment the bots' senses ask: set while the AI's environment exists (a test may put its own in place).
inline IAIEnvironment* aiEnvironment = nullptr;

}  // namespace kesk::vd::ai
