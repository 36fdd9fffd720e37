#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kesk::matchmaking {

// A flood score per sender address: each answer adds `cost`, time takes off `decayPerSecond`, and a sender whose
// score has reached `limit` is refused until it decays. Only the busiest recent senders are tracked: a new one
// takes the slot whose score has decayed the most, so a flood of spoofed addresses cannot grow the table.
class SourceLimiter {
public:
    struct Rates {
        uint32_t cost;
        uint32_t decayPerSecond;
        uint32_t limit;
    };

    explicit SourceLimiter(const Rates& rates) : m_rates(rates) {}

    // True when the sender at `address` (IPv4, network order) may be answered at `now` (milliseconds, 32 bits,
    // allowed to wrap); then its answer is counted.
    bool admit(uint32_t address, uint32_t now);
    void clear() { m_slots = {}; }
    // The sender's score at `now`, rounded down (0 when it is not tracked).
    uint32_t weight(uint32_t address, uint32_t now) const;

    // The part of a whole-number `weight` left after `elapsed` milliseconds at `decayPerSecond`, the decay rounded
    // to the nearest whole; in 64 bits, so a long idle time cannot wrap the product.
    static uint32_t decayed(uint32_t weight, uint32_t elapsed, uint32_t decayPerSecond);

    static constexpr size_t c_slots = 64;

private:
    struct Slot {
        uint32_t address = 0;
        uint32_t last = 0;
        uint64_t weight = 0;  // thousandths
        bool used = false;
    };

    Rates m_rates;
    std::array<Slot, c_slots> m_slots{};
};

}  // namespace kesk::matchmaking
