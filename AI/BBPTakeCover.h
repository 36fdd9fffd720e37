#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AI/BBPPattern.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class Information;

// What the take-cover plans read of the bot's own vehicle.
struct TakeCoverVehicle {
    uint64_t driveMask = 0;
    uint64_t lookMask = 0;
    float maxSpeed = 0.0f;
    float turnRadius = 0.0f;
    int32_t searchType = -1;
};
// False without its mobile or control-info knowledge. The 32-bit masks are widened with their sign.
bool readTakeCoverVehicle(const Information& own, TakeCoverVehicle& out);

// What a take-cover behaviour hands its plan builder, per bot row: the danger (a point, or an object's handle with
// the point it stood at) and the cover (an object's handle, or one that does not resolve for open ground, and the
// position the behaviour chose). A running plan is kept while the danger stays within 3 m of the one its take-cover
// wrapper records (a danger given as an object: while it is the same object and has moved less than 1 m); the new
// cover is not looked at. The rows are not cleared: only those of bots that went through a setter are read.
class BBPTakeCoverRequests : public BBPPattern {
public:
    ~BBPTakeCoverRequests() override;

    // A danger at a point; the request is raised.
    void setCoverPosition(Bot* bot, const orn2::Vec3& dangerPosition, const orn2::Vec3& coverPosition,
                          uint32_t coverInformation);
    // A danger that is an object: the request is raised while its handle resolves (the danger position becomes
    // its position), and withdrawn when it does not.
    void setCoverObject(Bot* bot, uint32_t dangerObject, const orn2::Vec3& coverPosition, uint32_t coverInformation);

    // The bot's row as the setters left it; false beyond the rows.
    struct Request {
        uint32_t coverInformation = 0;
        orn2::Vec3 coverPosition;
        orn2::Vec3 dangerPosition;
        uint32_t dangerObject = 0;
        bool dangerIsObject = false;
    };
    bool getRequest(Bot* bot, Request& out);

protected:
    BBPTakeCoverRequests(int32_t behaviourId, const char* builder);
    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    // The danger's point now: the request's, or where its object stands; false when that object is gone.
    static bool dangerNow(const Request& request, orn2::Vec3& out);

private:
    // The bot's row with the cover and the danger's kind written; -1 beyond the rows.
    int32_t recordCover(Bot* bot, const orn2::Vec3& coverPosition, uint32_t coverInformation, bool dangerIsObject);

    std::unique_ptr<uint32_t[]> m_coverInformation;
    std::unique_ptr<orn2::Vec3[]> m_coverPosition;
    std::unique_ptr<orn2::Vec3[]> m_dangerPosition;
    std::unique_ptr<uint32_t[]> m_dangerObject;
    std::unique_ptr<uint8_t[]> m_dangerIsObject;
};

// The take-cover plan of vehicles that move by path finding: drive to a spot on the hidden side of the cover
// object the take-cover behaviour chose (AI/BBTakeCover.h) while looking at the danger. The spot lies on the line
// from the behaviour's cover position towards a random point of the cover object's surface, as far as the path
// map lets the vehicle go, so each new plan shifts it along the cover. The tree is wrapped in a take-cover
// wrapper recording the danger.
class BBPTakeCover final : public BBPTakeCoverRequests {
public:
    static constexpr float c_lookTolerance = 0.314f;

    explicit BBPTakeCover(int32_t behaviourId) : BBPTakeCoverRequests(behaviourId, "BBPTakeCover") {}

    // The plan generator a pattern key of the take-cover behaviours names; null (with a warning) for another.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

protected:
    BAPStatement* build(Bot* bot) override;
};

// The take-cover plan of aircraft: a roll through three quarters of a turn, then a flight to a point two turn
// radii to one side, the side drawn at random (the roll to the left for the left side). Any running plan of its
// behaviour is kept.
class BBPTakeCover3d final : public BBPPattern {
public:
    static constexpr float c_rollAngle = 4.712389f;
    static constexpr float c_minimumClearance = 100.0f;
    static constexpr float c_minimumAltitude = 100.0f;

    explicit BBPTakeCover3d(int32_t behaviourId) : BBPPattern(behaviourId, "BBPTakeCover3d") {}
    void setCover(Bot* bot) { requestPlan(bot); }

protected:
    bool keepsPlan(Bot*, BAPStatement*) override { return true; }
    BAPStatement* build(Bot* bot) override;
};

}  // namespace kesk::vd::ai
