/*
 * Fills one place of the table of kept answers by walking a question's line on the path map and
 * storing the result beside the key that later questions are compared with.
 */
#include "AI/CoverFreePoints.h"

#include "AI/PathFinding/IAIPathfinding.h"

namespace kesk::vd::ai {

void CoverFreePoints::walk(Kept& kept, const IAIPathfinding& paths, uint64_t revision, const Question& question,
                           const orn2::Vec2& from, const orn2::Vec2& to) {
    // A line without a free point is kept as well, so the same failure costs only one walk.
    kept.any = paths.findValidOnLine(question.vehicle, from, to, kept.found);
    kept.revision = revision;
    kept.cover = question.cover;
    kept.vehicle = question.vehicle;
    const float place[3] = {question.place.x, question.place.y, question.place.z};
    const float danger[3] = {question.danger.x, question.danger.y, question.danger.z};
    for (int i = 0; i < 3; ++i) {
        kept.place[i] = std::bit_cast<uint32_t>(place[i]);
        kept.danger[i] = std::bit_cast<uint32_t>(danger[i]);
    }
    kept.radius = std::bit_cast<uint32_t>(question.radius);
}

}  // namespace kesk::vd::ai
