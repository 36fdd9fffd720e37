/*
 * Scores a bot's weapons against a target type and returns the index of the one to use. Each
 * picker walks the list once, in order, and passes over null entries, weapons of the wrong sort
 * and weapons without a positive usableScore. They differ in what decides between the rest: range
 * before score, score alone, or list order. No state is kept between calls, so the same weapons,
 * rounds and arguments give the same index.
 */
#include "AI/WeaponChoice.h"

#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"

namespace kesk::vd::ai {

namespace weaponchoice {
namespace {

// The weapon's score against the type when it has rounds; 0 otherwise.
int32_t usableScore(const Weapon& weapon, int32_t targetType) {
    // Only 0 means empty. An unlimited weapon reports -1 rounds and must still get its score.
    if (weapon.getAmmo() == 0) return 0;
    return weapon.getTemplate().getStrength(CombatStrengthType(targetType));
}

}  // namespace
}  // namespace weaponchoice

using weaponchoice::usableScore;

int32_t chooseWeapon(const std::vector<Weapon*>* weapons, int32_t preferred, float distance, int32_t targetType,
                     bool skipIndirect, bool healing) {
    if (!weapons) return -1;
    int32_t chosen = -1;
    int32_t best = 0;
    bool inRangeFound = false;
    for (size_t i = 0; i < weapons->size(); ++i) {
        const Weapon* weapon = (*weapons)[i];
        if (!weapon) continue;
        const WeaponTemplate& t = weapon->getTemplate();
        if (t.isHealing() != healing || (skipIndirect && t.m_indirect)) continue;
        const int32_t score = usableScore(*weapon, targetType);
        if (score <= 0) continue;
        const bool inRange = t.m_minRange < distance && distance < t.m_maxRange;
        bool take = false;
        if (inRange) {
            // The first weapon in range wins whatever best holds, even a tripled score from out of
            // range. From then on the out-of-range branch can take nothing.
            take = !inRangeFound || score >= best;
            inRangeFound = true;
        } else {
            take = !inRangeFound && score > best;
        }
        if (!take) continue;
        chosen = int32_t(i);
        // The tripling comes after the take test, so it only helps against later weapons. A
        // preferred weapon taken with 10 sets the bar to 30, and a later one in range with 25 then
        // loses.
        best = chosen == preferred ? int32_t(float(score) * 3.0f) : score;
    }
    return chosen;
}

int32_t chooseWeaponByStrength(int32_t preferred, int32_t targetType, const std::vector<Weapon*>* weapons,
                               uint32_t kinds) {
    if (!weapons) return -1;
    int32_t chosen = -1;
    int32_t best = 0;
    for (size_t i = 0; i < weapons->size(); ++i) {
        const Weapon* weapon = (*weapons)[i];
        if (!weapon) continue;
        const WeaponTemplate& t = weapon->getTemplate();
        if (t.isHealing() && !(kinds & 4u)) continue;
        // Together with the healing test above, a healing weapon needs two bits: kinds 4 alone
        // admits nothing, while 5 admits direct weapons, healing or not.
        if (t.m_indirect ? !(kinds & 2u) : !(kinds & 1u)) continue;
        int32_t score = usableScore(*weapon, targetType);
        if (score <= 0) continue;
        if (int32_t(i) == preferred) score *= 3;
        if (score > best) {
            best = score;
            chosen = int32_t(i);
        }
    }
    return chosen;
}

int32_t chooseThrownWeapon(const std::vector<Weapon*>* weapons, int32_t, float distance, int32_t targetType) {
    if (!weapons) return -1;
    for (size_t i = 0; i < weapons->size(); ++i) {
        const Weapon* weapon = (*weapons)[i];
        if (!weapon || !weapon->getTemplate().isThrown()) continue;
        // The score only has to be positive here. List order decides, not strength.
        if (usableScore(*weapon, targetType) > 0 && weapon->getTemplate().m_minRange <= distance) return int32_t(i);
    }
    return -1;
}

}  // namespace kesk::vd::ai
