#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "AI/BotBehaviour.h"
#include "AI/IAIInformationGrid.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

struct BBArguments;
class BBPAvoidCollision;

// Where and when two spheres under constant velocities first touch: rel the other's centre minus ours, relVel
// its velocity minus ours, within the look-ahead and the radius sum. Overlapping spheres touch at once (the point
// not written); a relative speed below 0.2 never predicts a touch, nor does a receding or passing course or a
// touch beyond the look-ahead. The time is written once the courses meet, hit or not.
struct ContactPrediction {
    bool hit = false;
    float time = 0.0f;
    orn2::Vec3 point;
};
void predictContact(const orn2::Vec3& rel, const orn2::Vec3& relVel, float lookAhead, float radiusSum,
                    ContactPrediction& out);

// What the avoid behaviour looks at: primary objects other than soldiers that move (a mobile record) or float.
class MobilePredicate final : public IAIInformationGridPredicate {
public:
    bool accept(Information& information) override;
};

// Keeps a bot out of the way of moving objects. Each full update it collects the mobile objects within its
// look-ahead's reach (look-ahead × speed + radius) from its side's unit grid and the shared grid of the others,
// and predicts each one's first contact. An object slower than the path planner's obstacle speed limit (or one
// already touching) is handed to the bot's potential obstacles with its slow neighbours; a faster one adds its
// mass × relative speed / distance to the bid, and the most dangerous goes to the avoid-collision builder
// (AI/BBPAvoidCollision.h). No danger withdraws the request (and asks for a decision when one was pending); a
// cheap update keeps a pending request and its bid. A soldier ignores soldiers; every bot ignores what it drives
// and what it is getting into. The bid is weighed by the bot's order when the order names the behaviour.
class BBAvoid final : public BotBehaviour {
public:
    BBAvoid(uint8_t id, uint8_t group, BBPAvoidCollision* planGenerator, const std::list<unsigned char>& kinds,
            UrgeCurve* urgeCurve, const float* modifiers);
    ~BBAvoid() override;

    // The factory's builder: the behaviour takes the generator; one of another family is refused.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;
    void reset(Bot* bot) override;

private:
    // The object and its slow neighbours become the bot's potential obstacles.
    void handOver(Bot* bot, uint32_t handle);

    std::unique_ptr<BBPAvoidCollision> m_avoid;
    std::vector<uint32_t> m_candidates;
    // The hand-over's neighbours, kept allocated like the candidates.
    std::vector<uint32_t> m_neighbours;
    MobilePredicate m_predicate;
};

}  // namespace kesk::vd::ai
