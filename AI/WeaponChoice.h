#pragma once
#include <cstdint>
#include <vector>

namespace kesk::vd::ai {

class Weapon;

// Which of a bot's weapons a plan builder takes against a target of a combat-strength type: an index into the
// list, or -1 when none qualifies (also for a null or empty list). A weapon's score is its strength against the
// type; only weapons with rounds and a score above 0 are ever taken, and null entries are passed over. They only
// read.

// For direct fire and healing: a weapon in range (strictly between its minimum and maximum range) beats every
// weapon out of range; in range a later weapon of an equal score wins, out of range an earlier one. Taking the
// preferred weapon raises the bar for the weapons after it to three times its score.
int32_t chooseWeapon(const std::vector<Weapon*>* weapons, int32_t preferred, float distance, int32_t targetType,
                     bool skipIndirect, bool healing);

// Kinds: 1 direct, 2 indirect, 4 healing. No range test; the preferred weapon competes with three times its score,
// and of equal scores the earlier wins.
int32_t chooseWeaponByStrength(int32_t preferred, int32_t targetType, const std::vector<Weapon*>* weapons,
                               uint32_t kinds);

// The first thrown weapon whose minimum range the distance reaches; the maximum range is not tested and the
// preferred index not read.
int32_t chooseThrownWeapon(const std::vector<Weapon*>* weapons, int32_t preferred, float distance,
                           int32_t targetType);

}  // namespace kesk::vd::ai
