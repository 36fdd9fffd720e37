#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

class Bot;
class SAIMap;
class Strategy;

// The strategic AI of one side as the rest of the AI reaches it (the AI main object, the console, the bots, the
// strategic areas, the map). The operations keep the order of the strategic AI's own table. `SAI` (AI/SAI.h) is
// its one implementation.
class ISAI {
public:
    // A position in one of a strategic object's unit sets.
    using UnitIterator = std::set<uint32_t>::const_iterator;

    virtual void addStrategy(Strategy* strategy) = 0;
    virtual void update(float timeSlice) = 0;
    virtual void selectBestCells() = 0;
    virtual void addBot(Bot* bot) = 0;
    virtual void requeueUnit(int32_t botIndex) = 0;
    virtual void placeUnit(int32_t botIndex) = 0;
    virtual void removeBot(Bot* bot) = 0;
    virtual void setMapXDimension(int32_t) = 0;
    virtual void setMapYDimension(int32_t) = 0;
    virtual SAIMap* getSAIMap() = 0;
    virtual bool isHostileSide(int32_t side) const = 0;
    virtual bool isFriendlySide(int32_t side) const = 0;
    virtual float* getEnemyStrength() = 0;
    virtual float* getEnemyClassCount() = 0;
    virtual void completeStatistics(float* friendly, float* hostile) = 0;
    virtual void updateUnitLocation(int32_t botIndex) = 0;
    virtual int32_t releaseAssignedUnits(int32_t objectId) = 0;
    virtual bool releaseUnit(int32_t objectId, UnitIterator& at) = 0;
    virtual bool eraseMark(int32_t key) = 0;
    virtual bool hasFlag(int32_t key) const = 0;
    virtual void eraseFlag(int32_t key) = 0;
    virtual int32_t assignUnit(UnitIterator& at, int32_t objectId, int32_t botIndex, bool attack) = 0;
    virtual bool haveObjectsChanged() const = 0;
    virtual void addTeleportedBot(int32_t botIndex) = 0;
    virtual orn2::Vec2 getStrategyHeat(uint32_t index) const = 0;
    virtual std::string listStrategies() const = 0;
    virtual Strategy* getCurrentStrategy() const = 0;
    virtual void addPendingSpawn(int32_t spawnGroup) = 0;
    virtual int32_t getPendingSpawns(int32_t spawnGroup) const = 0;
    virtual int32_t getUnitLocation(int32_t botIndex) const = 0;
    virtual int32_t getUnitTarget(int32_t botIndex) const = 0;
    virtual int32_t getAssignedArea(int32_t botIndex) const = 0;
    virtual ~ISAI() = default;
};

}  // namespace kesk::vd::ai
