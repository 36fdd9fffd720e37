#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AI/BBPPattern.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// The roam plans, which send a bot where the roam behaviour (AI/BBRoam.h) chose: a surface vehicle drives by path
// finding to a position, an aircraft flies towards an object until it sees it. The behaviour asks the kind and
// hands over through the kind's setter, which raises the request.
class BBPRoam : public BBPPattern {
public:
    // 1 surface vehicles, 2 aircraft.
    virtual int32_t getKind() const = 0;

    // The plan generator a pattern key of the roam behaviour names; null (with a warning) for another.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

protected:
    BBPRoam(int32_t behaviourId, const char* builder);
};

// Drives to the position handed over until within four of the bot's radii of it. Every call with a request builds a new plan
// (and starts a new path search); a bot without a request keeps its plan.
class BBPRoam2d final : public BBPRoam {
public:
    explicit BBPRoam2d(int32_t behaviourId);
    int32_t getKind() const override { return 1; }
    void setTarget(Bot* bot, const orn2::Vec3& position);
    // (0, 0, 0) before the first and for a bot beyond the rows.
    orn2::Vec3 getTarget(Bot* bot);

protected:
    BAPStatement* build(Bot* bot) override;

private:
    std::unique_ptr<orn2::Vec3[]> m_positions;
};

// Flies towards the object under a roam label until the bot sees it, to twice the object's radius when the object
// moves itself (to its very point otherwise, when the bot has no size). A running plan towards the same handle is
// kept; a handle that no longer resolves gives no plan, and the request stays.
class BBPRoam3d final : public BBPRoam {
public:
    static constexpr float c_minimumAltitude = 50.0f;

    explicit BBPRoam3d(int32_t behaviourId);
    int32_t getKind() const override { return 2; }
    void setTarget(uint32_t objectHandle, Bot* bot);

protected:
    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    BAPStatement* build(Bot* bot) override;

private:
    std::unique_ptr<uint32_t[]> m_targets;
};

}  // namespace kesk::vd::ai
