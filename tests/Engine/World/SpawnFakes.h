#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ArmorFakes.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/VDSpawnPoint.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Engine/World/VDSpawnSystemModule.h"
#include "Engine/World/VehicleFinder.h"
#include "SimpleObjectFakes.h"
#include "support/LayeredSimpleObjectGame.h"
#include "support/TestTerrain.h"

namespace worldtest {

using kesk::vd::SpawnGroup;
using kesk::vd::VDSpawnPoint;
using kesk::vd::VDSpawnPointManager;
using kesk::vd::VDSpawnPointTemplate;

// The server part of a game, as spawn points ask it, installed while it lives.
class FakeSpawnPointGame final : public testsupport::LayeredSimpleObjectGame {
public:
    // Off: a client's game.
    bool hasServerPart() override { return serverPart; }

    bool getActiveCombatArea(float& x, float& z, float& width, float& depth) override {
        x = area[0];
        z = area[1];
        width = area[2];
        depth = area[3];
        return useArea;
    }
    int32_t getMaterialToGiveDamage() override { return damagingMaterial; }
    double getRoundTime() override { return gameTime; }

    bool serverPart = true;
    bool useArea = false;
    float area[4] = {};
    int32_t damagingMaterial = 7;
    double gameTime = 0.0;
};

// Vehicles as the free-vehicle search finds them: each one's entry point, its team and whether it can be taken.
// It answers the nearest takeable one within the radius of the team or of team 0, and keeps what it was asked.
class FakeVehicleSearch final : public IVehicleSearch {
public:
    FakeVehicleSearch() { VehicleFinder::search = this; }
    ~FakeVehicleSearch() override { VehicleFinder::search = nullptr; }
    FakeVehicleSearch(const FakeVehicleSearch&) = delete;
    FakeVehicleSearch& operator=(const FakeVehicleSearch&) = delete;

    struct Vehicle {
        IObject* entry;
        int32_t team;
        bool takeable;
    };
    struct Question {
        float radius;
        int32_t team;
    };

    IObject* findNearest(const Vec3& position, float radius, int32_t team, int32_t, IObject**) override {
        asked.push_back({radius, team});
        IObject* nearest = nullptr;
        float best = radius * radius;
        for (const Vehicle& v : vehicles) {
            const float d = distanceSquared(v.entry->getPosition(), position);
            if (!v.takeable || (v.team != team && v.team != 0) || d > best) continue;
            best = d;
            nearest = v.entry;
        }
        return nearest;
    }

    std::vector<Vehicle> vehicles;
    std::vector<Question> asked;
};

// Installs a game spawn point manager in the holder for its life. A base of the fixture below, so that it goes
// only after the fixture's objects: their destruction still reaches it.
class ScopedSpawnPointManager {
public:
    ScopedSpawnPointManager()
        : spawns(static_cast<VDSpawnPointManager*>(static_cast<ISpawnPointManager*>(
              createObject<VDSpawnPointManager>(IID_ISpawnPointManager, 0)))),
          m_saved(spawnPointManager) {
        spawnPointManager = spawns;
    }
    ~ScopedSpawnPointManager() {
        spawnPointManager = m_saved;
        spawns->release();
    }
    ScopedSpawnPointManager(const ScopedSpawnPointManager&) = delete;
    ScopedSpawnPointManager& operator=(const ScopedSpawnPointManager&) = delete;

    VDSpawnPointManager* spawns;

private:
    ISpawnPointManager* m_saved;
};

// Game spawn point templates by their script type name over the real template and object managers, a game
// manager, a 1024 by 1024 world of flat ground at height 10 under water at 5, and the spawn system's commands.
// The manager and the armours' pool go after the objects.
class SpawnFixture : protected ScopedSpawnPointManager, protected ScopedArmorPool, public SimpleObjectFixture {
protected:
    SpawnFixture() {
        static const bool once = [] {
            auto* module = new kesk::vd::VDSpawnSystemModule();
            classManager->registerModule(module);
            module->release();
            return true;
        }();
        (void)once;
        auto* module = new kesk::vd::VDSpawnSystemModule();
        EXPECT_TRUE(module->init());
        module->release();
        ground.worldSize = 1024.0f;
        ground.waterLevel = 5.0f;
        m_savedTerrain = geom::terrain;
        geom::terrain = &ground;
    }
    ~SpawnFixture() override { geom::terrain = m_savedTerrain; }

    // A game spawn point template of the group, active, with the lines run on it.
    VDSpawnPointTemplate* pointTemplate(const char* name, int32_t group, const std::vector<std::string>& lines = {}) {
        auto* t = dynamic_cast<VDSpawnPointTemplate*>(create("SpawnPoint", name));
        if (!t) return nullptr;
        t->m_group = group;
        manager->setActiveTemplate(t);
        runAll(lines);
        return t;
    }
    // A point of the template placed and initialised, or placed under a parent.
    VDSpawnPoint* point(VDSpawnPointTemplate* t, const Vec3& at, IObject* parent = nullptr) {
        auto* made = static_cast<VDSpawnPoint*>(t->createObject());
        if (!made) return nullptr;
        if (parent) parent->addChild(made);
        made->init();
        made->setPosition(at);
        return made;
    }

    testsupport::TestTerrain ground;

private:
    geom::ITerrain* m_savedTerrain = nullptr;
};

}  // namespace worldtest
