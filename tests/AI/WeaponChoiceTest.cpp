// Which of a bot's weapons a plan builder takes against a target: by range and score, by strength alone, and the
// thrown weapon.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "AI/WeaponChoice.h"
#include "support/NeutralWeapon.h"

namespace weaponchoicetest {
namespace {

using namespace kesk::vd::ai;

// One weapon of a list: its strength against infantry (type 0), ranges, rounds and kind.
struct Arm {
    // The one field without a default: {10} in a case is a direct weapon of strength 10 with a
    // range of 0 to 100 and unlimited rounds, so it is in range at distance 30.
    int32_t strength;
    float minRange = 0.0f;
    float maxRange = 100.0f;
    // -1 means unlimited rounds; 0 is an empty weapon, which the cases expect to be passed over.
    int32_t ammo = -1;
    bool indirect = false;
    bool thrown = false;
    bool healing = false;
    bool null = false;
};

class WeaponChoiceTest : public ::testing::Test {
protected:
    // Rebuilds both containers and returns a reference to m_list, so a later call replaces what an
    // earlier result refers to. Finish with one list before asking for the next.
    const std::vector<Weapon*>& list(const std::vector<Arm>& arms) {
        m_weapons.clear();
        m_list.clear();
        for (const Arm& a : arms) {
            // A null entry still takes a place in the list, so the expected indexes count it: a
            // null followed by {3} expects 1.
            if (a.null) {
                m_list.push_back(nullptr);
                continue;
            }
            testsupport::NeutralWeapon& w = m_weapons.emplace_back();
            w.weaponTemplate.setStrength(CSTInfantry, a.strength);
            w.weaponTemplate.m_minRange = a.minRange;
            w.weaponTemplate.m_maxRange = a.maxRange;
            w.weaponTemplate.m_indirect = a.indirect;
            w.weaponTemplate.setThrown(a.thrown);
            w.weaponTemplate.setHealing(a.healing);
            w.ammo = a.ammo;
            m_list.push_back(&w);
        }
        return m_list;
    }

    // Owns the weapons that m_list points to. A deque keeps its elements in place as emplace_back
    // adds more; a vector could move them and leave the earlier pointers dangling.
    std::deque<testsupport::NeutralWeapon> m_weapons;
    std::vector<Weapon*> m_list;
};

// Range comes first and strength second. Both range ends are exclusive here: at distance 30 a
// weapon of 30 to 100 and one of 0 to 30 both count as out of range. Equal strengths go to the
// later weapon in range but to the earlier one out of range.
TEST_F(WeaponChoiceTest, ChooseWeaponPrefersRangeThenScoreWithTheTiesAndTheBarOfTheRules) {
    struct Case {
        const char* what;
        std::vector<Arm> arms;
        // Index of the preferred weapon, -1 for none. Its strength is compared as it stands, but
        // once taken it sets a tripled bar: 10 taken first asks 30 of the next, so 25 fails and 30
        // passes, while 10 coming after 25 loses.
        int32_t preferred;
        float distance;
        bool skipIndirect;
        bool healing;
        // Index into the list, or -1 when no weapon qualifies.
        int32_t expected;
    };
    // Its range ends at 20, so at the distance of 30 used below it is out of range despite its
    // strength of 50.
    const Arm far{50, 0.0f, 20.0f};
    const Case cases[] = {
        {"in range beats a stronger weapon out of range", {far, {10}}, -1, 30.0f, false, false, 1},
        {"at the minimum range is out of range", {{10, 30.0f}, far}, -1, 30.0f, false, false, 1},
        {"at the maximum range is out of range", {{10, 0.0f, 30.0f}, {5}}, -1, 30.0f, false, false, 1},
        {"in range, equal scores: the later wins", {{10}, {10}}, -1, 30.0f, false, false, 1},
        {"out of range, equal scores: the earlier wins", {far, far}, -1, 30.0f, false, false, 0},
        {"the first in range is taken over a better score out of range", {far, {1}}, -1, 30.0f, false, false, 1},
        {"preferred 10 first raises the bar to 30 over 25", {{10}, {25}}, 0, 30.0f, false, false, 0},
        {"preferred 10 after 25 does not beat it", {{25}, {10}}, 1, 30.0f, false, false, 0},
        {"preferred 10 first loses to 30", {{10}, {30}}, 0, 30.0f, false, false, 1},
        {"no ammunition is never chosen", {{10}, {90, 0.0f, 100.0f, 0}}, -1, 30.0f, false, false, 0},
        {"unlimited ammunition is usable", {{10, 0.0f, 100.0f, -1}}, -1, 30.0f, false, false, 0},
        {"a score of 0 or below is never chosen", {{0}, {-5}}, -1, 30.0f, false, false, -1},
        {"skip indirect", {{10, 0.0f, 100.0f, 5, true}, {3}}, -1, 30.0f, true, false, 1},
        {"indirect allowed", {{10, 0.0f, 100.0f, 5, true}, {3}}, -1, 30.0f, false, false, 0},
        {"healing tools only when healing", {{10, 0.0f, 100.0f, 5, false, false, true}, {3}}, -1, 30.0f, false,
         true, 0},
        {"no healing tool otherwise", {{10, 0.0f, 100.0f, 5, false, false, true}, {3}}, -1, 30.0f, false, false,
         1},
        {"null entries are passed over", {{0, 0, 0, 0, false, false, false, true}, {3}}, -1, 30.0f, false, false,
         1},
    };
    for (const Case& c : cases) {
        const std::vector<Weapon*>& weapons = list(c.arms);
        EXPECT_EQ(chooseWeapon(&weapons, c.preferred, c.distance, CSTInfantry, c.skipIndirect, c.healing),
                  c.expected)
            << c.what;
    }
}

// Here the preferred weapon's own strength is tripled wherever it stands: 10 counts as 30 and
// beats 29 from either place. Against an equal 30 the earlier entry wins, unlike the in-range tie
// of chooseWeapon.
TEST_F(WeaponChoiceTest, ChooseWeaponByStrengthTriplesThePreferredAndAdmitsByKind) {
    struct Case {
        const char* what;
        std::vector<Arm> arms;
        int32_t preferred;
        // Bit mask of the kinds admitted: 1 direct, 2 indirect, 4 healing, 7 all three. A direct
        // healing tool needs both 1 and 4, so 4 alone finds nothing.
        uint32_t kinds;
        int32_t expected;
    };
    // At 40 this and the healing tool below outrank the direct weapon of 5, so a result naming the
    // 5 shows that they were refused and not outscored.
    const Arm indirect{40, 0.0f, 100.0f, -1, true};
    const Arm healing{40, 0.0f, 100.0f, -1, false, false, true};
    const Case cases[] = {
        {"preferred 10 first beats 29", {{10}, {29}}, 0, 7, 0},
        {"preferred 10 last beats 29", {{29}, {10}}, 1, 7, 1},
        {"preferred 10 against 30: the earlier, the preferred", {{10}, {30}}, 0, 7, 0},
        {"preferred 10 against 30: the earlier, the other", {{30}, {10}}, 1, 7, 0},
        {"no range test", {{10, 500.0f, 600.0f}}, -1, 7, 0},
        {"direct only", {indirect, healing, {5}}, -1, 1, 2},
        {"indirect only", {indirect, {50}}, -1, 2, 0},
        {"healing needs its bit", {healing, {5}}, -1, 1, 1},
        {"a direct healing tool with bit 4 alone is still not direct", {healing}, -1, 4, -1},
        {"no ammunition", {{50, 0.0f, 100.0f, 0}, {5}}, -1, 7, 1},
    };
    for (const Case& c : cases) {
        const std::vector<Weapon*>& weapons = list(c.arms);
        EXPECT_EQ(chooseWeaponByStrength(c.preferred, CSTInfantry, &weapons, c.kinds), c.expected) << c.what;
    }
}

// The minimum range is inclusive here, unlike in chooseWeapon: a grenade with a minimum of 5 is
// taken at 5.0 and refused at 4.9. Weapons that are not thrown are passed over, even a stronger
// one of 50.
TEST_F(WeaponChoiceTest, ChooseThrownWeaponIgnoresTheMaximumRangeAndThePreference) {
    const Arm grenade{30, 5.0f, 20.0f, 2, false, true};
    struct Case {
        const char* what;
        std::vector<Arm> arms;
        float distance;
        int32_t expected;
    };
    const Case cases[] = {
        {"beyond its maximum range", {{50}, grenade}, 60.0f, 1},
        {"at its minimum range", {grenade}, 5.0f, 0},
        {"inside its minimum range", {grenade}, 4.9f, -1},
        {"the first of two", {grenade, grenade}, 10.0f, 0},
        {"without rounds", {{30, 5.0f, 20.0f, 0, false, true}, grenade}, 10.0f, 1},
        {"with no score", {{0, 5.0f, 20.0f, 2, false, true}}, 10.0f, -1},
    };
    for (const Case& c : cases) {
        const std::vector<Weapon*>& weapons = list(c.arms);
        // The preference stays at 1 in every case, so the answer 0 for two equal grenades shows
        // that it carries no weight.
        EXPECT_EQ(chooseThrownWeapon(&weapons, 1, c.distance, CSTInfantry), c.expected) << c.what;
    }
}

TEST_F(WeaponChoiceTest, AnEmptyNullOrAllNullListAnswersNoWeapon) {
    const std::vector<Weapon*> empty;
    // The fields before the last are spelled out just to reach the null flag; list() does not read
    // them for such an entry.
    const std::vector<Weapon*>& nulls = list({{0, 0, 0, 0, false, false, false, true}, {0, 0, 0, 0, false, false, false, true}});
    // The cast gives the null pointer the same type as the two addresses, without which the
    // element type of the braced list could not be deduced. The preference of 0 names no usable
    // weapon in any of the three.
    for (const std::vector<Weapon*>* weapons : {&empty, &nulls, static_cast<const std::vector<Weapon*>*>(nullptr)}) {
        EXPECT_EQ(chooseWeapon(weapons, 0, 10.0f, CSTInfantry, false, false), -1);
        EXPECT_EQ(chooseWeaponByStrength(0, CSTInfantry, weapons, 7), -1);
        EXPECT_EQ(chooseThrownWeapon(weapons, 0, 10.0f, CSTInfantry), -1);
    }
}

}  // namespace
}  // namespace weaponchoicetest
