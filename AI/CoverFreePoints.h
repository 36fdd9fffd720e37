#pragma once
#include <bit>
#include <cstdint>
#include <vector>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class IAIPathfinding;

// The free points found behind covers, kept from one update to the next: covers stand still, so while the danger
// does too the question of a cover's free point repeats. An answer is handed back only for the same cover
// handle, vehicle, cover position, cover radius and danger point (bit for bit) under the same validity revision of
// the path finding: a cover that moved, a danger that moved, a cover that was removed (it no longer comes up, and
// an object put in its place has another handle), a written path map, new search types or another map geometry
// each ask afresh. The answers sit in a table of fixed size by the handle's slot, so two covers that meet in one
// place only cost each other walks.
class CoverFreePoints {
public:
    static constexpr uint32_t c_places = 1024;

    struct Question {
        uint32_t cover;
        int32_t vehicle;
        orn2::Vec3 place;
        float radius;
        orn2::Vec3 danger;
    };

    // What paths.findValidOnLine(question.vehicle, from, to, found) answers on the line `line(from, to)` draws,
    // which the question alone decides; drawn and walked only when no answer to the same question is kept.
    // `revision` is paths.getValidityRevision(question.vehicle), read by the caller once for the questions it asks
    // before anything can change the maps.
    template <typename Line>
    bool find(const IAIPathfinding& paths, uint64_t revision, const Question& question, Line&& line,
              orn2::Vec2& found) {
        if (m_kept.empty()) m_kept.resize(c_places);
        Kept& kept = m_kept[question.cover % c_places];
        if (!answers(kept, revision, question)) {
            orn2::Vec2 from, to;
            line(from, to);
            walk(kept, paths, revision, question, from, to);
        }
        if (kept.any) found = kept.found;
        return kept.any;
    }

private:
    struct Kept {
        // 0, which no revision is, for a place never filled.
        uint64_t revision = 0;
        uint32_t cover = 0;
        int32_t vehicle = 0;
        // The question's floats as bits, so it is the same only when the line it draws is.
        uint32_t place[3] = {}, radius = 0, danger[3] = {};
        orn2::Vec2 found;
        bool any = false;
    };

    static bool same(uint32_t kept, float asked) { return kept == std::bit_cast<uint32_t>(asked); }
    static bool answers(const Kept& kept, uint64_t revision, const Question& question) {
        return kept.revision == revision && kept.cover == question.cover && kept.vehicle == question.vehicle &&
               same(kept.place[0], question.place.x) && same(kept.place[1], question.place.y) &&
               same(kept.place[2], question.place.z) && same(kept.radius, question.radius) &&
               same(kept.danger[0], question.danger.x) && same(kept.danger[1], question.danger.y) &&
               same(kept.danger[2], question.danger.z);
    }
    static void walk(Kept& kept, const IAIPathfinding& paths, uint64_t revision, const Question& question,
                     const orn2::Vec2& from, const orn2::Vec2& to);

    // Made at the first question, so a behaviour no bot asks through costs nothing.
    std::vector<Kept> m_kept;
};

}  // namespace kesk::vd::ai
