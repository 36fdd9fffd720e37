#include "Matchmaking/SourceLimiter.h"

namespace kesk::matchmaking {

uint32_t SourceLimiter::decayed(uint32_t weight, uint32_t elapsed, uint32_t decayPerSecond) {
    const uint64_t decay = (static_cast<uint64_t>(elapsed) * decayPerSecond + 500u) / 1000u;
    return decay >= weight ? 0 : weight - static_cast<uint32_t>(decay);
}

bool SourceLimiter::admit(uint32_t address, uint32_t now) {
    Slot* slot = nullptr;
    Slot* weakest = nullptr;
    uint32_t weakestWeight = 0;
    for (Slot& candidate : m_slots) {
        if (candidate.used && candidate.address == address) {
            slot = &candidate;
            break;
        }
        const uint32_t left = candidate.used ? decayed(candidate.weight, now - candidate.last, m_rates.decayPerSecond) : 0;
        if (!weakest || left < weakestWeight) {
            weakest = &candidate;
            weakestWeight = left;
        }
    }
    if (!slot) {
        slot = weakest;
        *slot = Slot{address, now, 0, true};
    }
    // The clock moves on only when some score went, so a rapid stream cannot round every decay away.
    const uint32_t left = decayed(slot->weight, now - slot->last, m_rates.decayPerSecond);
    if (left != slot->weight || slot->weight == 0) {
        slot->weight = left;
        slot->last = now;
    }
    if (slot->weight >= m_rates.limit) return false;
    slot->weight += m_rates.cost;
    return true;
}

uint32_t SourceLimiter::weight(uint32_t address, uint32_t now) const {
    for (const Slot& slot : m_slots)
        if (slot.used && slot.address == address) return decayed(slot.weight, now - slot.last, m_rates.decayPerSecond);
    return 0;
}

}  // namespace kesk::matchmaking
