/*
 * Keeps a score for each sender in a fixed table and refuses those that ask too often. `admit`
 * finds the sender's slot or takes one over, brings the score down for the time passed, tests it
 * against the limit and only then charges the answer. `weight` works out the same decay without
 * storing it.
 */
#include "Matchmaking/SourceLimiter.h"

namespace kesk::matchmaking {

namespace {

// Scores are kept in thousandths, so that decay over a millisecond is exact and nothing is lost to rounding
// however close together the queries come.
constexpr uint64_t c_scale = 1000;

// Milliseconds times points per second give thousandths of a point directly: 250 ms at 4 per
// second take off 1000, which is one point.
uint64_t decayedScaled(uint64_t weight, uint32_t elapsed, uint32_t decayPerSecond) {
    const uint64_t decay = static_cast<uint64_t>(elapsed) * decayPerSecond;
    return decay >= weight ? 0 : weight - decay;
}

}  // namespace

uint32_t SourceLimiter::decayed(uint32_t weight, uint32_t elapsed, uint32_t decayPerSecond) {
    const uint64_t decay = (static_cast<uint64_t>(elapsed) * decayPerSecond + 500u) / 1000u;
    return decay >= weight ? 0 : weight - static_cast<uint32_t>(decay);
}

bool SourceLimiter::admit(uint32_t address, uint32_t now) {
    Slot* slot = nullptr;
    Slot* weakest = nullptr;
    uint64_t weakestWeight = 0;
    for (Slot& candidate : m_slots) {
        if (candidate.used && candidate.address == address) {
            slot = &candidate;
            break;
        }
        // The unsigned difference stays right across a clock wrap; a free slot counts as 0.
        const uint64_t left =
            candidate.used ? decayedScaled(candidate.weight, now - candidate.last, m_rates.decayPerSecond) : 0;
        if (!weakest || left < weakestWeight) {
            weakest = &candidate;
            weakestWeight = left;
        }
    }
    if (!slot) {
        slot = weakest;
        *slot = Slot{address, now, 0, true};
    }
    slot->weight = decayedScaled(slot->weight, now - slot->last, m_rates.decayPerSecond);
    slot->last = now;
    // Tested before charging, and a refusal adds nothing: with cost 4 and limit 10 an idle sender
    // gets three answers at once (at 0, 4 and 8) and is refused at 12.
    if (slot->weight >= static_cast<uint64_t>(m_rates.limit) * c_scale) return false;
    slot->weight += static_cast<uint64_t>(m_rates.cost) * c_scale;
    return true;
}

uint32_t SourceLimiter::weight(uint32_t address, uint32_t now) const {
    for (const Slot& slot : m_slots)
        if (slot.used && slot.address == address)
            return static_cast<uint32_t>(decayedScaled(slot.weight, now - slot.last, m_rates.decayPerSecond) / c_scale);
    return 0;
}

}  // namespace kesk::matchmaking
