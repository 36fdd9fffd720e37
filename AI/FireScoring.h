#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kesk::vd::ai {

class Bot;
class IPIUnit;
class Information;
class Weapon;
class WeaponTemplate;

// What the fire behaviours share in scoring their candidates. They only read.

// A bot's first eight weapons as every candidate of one update sees them: templates (null for an empty slot),
// rounds (-1 counts as 65536) and the reach, the largest maximum range of any weapon whatever its rounds.
struct FireWeapons {
    static constexpr size_t c_slots = 8;
    static constexpr float c_unlimitedRounds = 65536.0f;

    void load(const std::vector<Weapon*>& weapons);
    // The first slot of the strictly highest score strength / ((20 (fired − credited) + 10) / rounds + 1) against
    // the type, with its score; -1 and 0 when none scores. Null sums count as nothing wasted.
    int32_t bestSlot(int32_t type, const float* fired, const float* credited, float& score) const;

    const WeaponTemplate* templates[c_slots] = {};
    float rounds[c_slots] = {};
    size_t slots = 0;
    float reach = 0.0f;
};

// (1 + fire) × (1 + cover me) × (1 − hold fire) of the radio levels the bot's row has heard; 1 without a radio.
float fireRadioFactor(uint32_t row);

// Whether a fire behaviour values the object at all: not of the side, with a body, neither low-priority, vegetation
// nor cold, and not a wreck.
bool isFireCandidate(const Information* info, int32_t side);

// The settings' weight per combat-strength type, or the built-in ones without settings.
const float* fireCategoryWeights();

// The unit's battle strength against a combat-strength type; 0 outside the table.
int32_t battleStrengthOf(const IPIUnit& unit, int32_t type);

// How an order of the bot for a behaviour scales that behaviour's values for one update: a listed object counts
// the order weight, as many as the list is long; an order with no list scales the whole value instead.
class OrderScale {
public:
    OrderScale(Bot& bot, uint8_t behaviourId);
    // The order weight for a listed handle while the list is not used up (counting it), else 1.
    float of(uint32_t handle);
    // The factor of the whole value: the order weight for an order with no targets, else 1.
    float whole() const { return m_ordered && m_targets.empty() ? m_weight : 1.0f; }

private:
    const std::vector<uint32_t>& m_targets;
    float m_weight = 1.0f;
    bool m_ordered = false;
    size_t m_counted = 0;
};

}  // namespace kesk::vd::ai
