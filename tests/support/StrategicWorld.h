#pragma once
// What a side's strategic AI knows, for AI tests: the AI's view of a world (AIWorld.h) shaped as the sample AI
// level (two sides over 1,024 × 1,024) on an AI clock the test sets, with helpers that place objects and vehicles
// with a player in them and answer side 1's information about them. Every holder it sets is given back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AISettings.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "support/AIWorld.h"
#include "support/RestoreGlobal.h"

namespace testsupport {

// The AI's clock; each read of the wall clock first calls the test's hook, which may move it on.
class HookedAIClock final : public kesk::vd::ai::IAITimer {
public:
    float getTime() const override { return time; }
    float getFrameTime() const override { return 0.1f; }
    double getWallClock() const override {
        if (onRead) onRead();
        return wallClock;
    }

    std::function<void()> onRead;
    double wallClock = 100.0;
    float time = 0.0f;
};

class StrategicWorld {
public:
    using Information = kesk::vd::ai::Information;
    using Vec3 = kesk::orn2::Vec3;

    StrategicWorld() {
        settings.setNSides(2);
        settings.setWorldMapSize(1024, 1024);
    }
    ~StrategicWorld() {
        for (kesk::orn2::world::IObject* vehicle : m_vehicles) {
            w.world.objects->removePlayerControlObject(vehicle);
            vehicle->destroy();
        }
    }
    StrategicWorld(const StrategicWorld&) = delete;
    StrategicWorld& operator=(const StrategicWorld&) = delete;

    // Side 1's information about a new object of the world template, of the side.
    Information& known(const std::string& kind, const Vec3& at, int32_t side) {
        return *w.info(AIWorld::ai(w.place(kind, at, side)), 1);
    }
    // The same of a new vehicle of the AI template, with a player in it or empty; the grids learn of it.
    Information& vehicle(const std::string& aiTemplate, const Vec3& at, int32_t side, bool manned = true) {
        auto* made = w.controlObject(aiTemplate + "Vehicle", aiTemplate);
        m_vehicles.push_back(made);
        made->occupied = manned;
        made->setPosition(at);
        AIWorld::ai(made)->setSide(side);
        settle();
        return *w.info(AIWorld::ai(made), 1);
    }
    // The grids learn where the objects stand.
    void settle() { w.world.objects->updateCullers(); }

    HookedAIClock clock;

private:
    vdtest::RestoreGlobal<kesk::vd::ai::IAITimer*> m_keepTimer{kesk::vd::ai::aiTimer, &clock};
    vdtest::RestoreGlobal<kesk::vd::ai::IAISettings*> m_keepSettings{kesk::vd::ai::aiSettings};
    vdtest::RestoreGlobal<kesk::vd::ai::IAISettingsModifier*> m_keepModifier{kesk::vd::ai::aiSettingsModifier};

public:
    kesk::vd::ai::AISettings settings;
    AIWorld w;

private:
    std::vector<kesk::orn2::world::IObject*> m_vehicles;
};

}  // namespace testsupport
