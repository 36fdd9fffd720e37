/*
 * Checks strategy conditions by feeding them hand-filled statistics tables and comparing the
 * numeric verdict of `evaluate` with a known result. Conditions on quantities read a friendly and
 * a hostile table, indexed by what `parseCompareType` makes of a console word, so those tests rely
 * on the parser as well. Area conditions instead look their area up through the global
 * `strategicAreaDirectory`, which a fake stands in for and which has to be set before a name can
 * be resolved. The last test pins the words themselves in both directions.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AI/StrategyCondition.h"

namespace strategyconditiontest {
namespace {

using namespace kesk::vd::ai;
using SC = StrategyCondition;

// A table as a map resets it: 0 everywhere but 1 at "Security" and "UnitConstant".
struct Table {
    // The array's zero initializer runs before this body, although the member is declared below
    // it, so the two ones are not overwritten.
    Table() {
        values[SC::CTSecurity] = 1.0f;
        values[SC::CTUnitConstant] = 1.0f;
    }
    float values[c_statisticsEntries] = {};
};

// Only a known word may index a table with this: an unknown one gives CTNone, which lies outside
// the table's entries. The case rows use such words on purpose, but only as constructor arguments.
SC::CompareType entry(const char* name) { return parseCompareType(name); }

// One table over the conditionals, compare modes and sides: the operands each kind takes, the crisp, fuzzy and
// fuzzy-squared results, and the fixed answers for a quotient over 0.
TEST(StrategyConditionTest, EvaluatesByConditionalCompareAndSide) {
    // Entries not set here stay 0 apart from the two ones. The values are picked to give simple
    // results: tickets 100 against 40 make a quotient of 2.5, and enemy air less bombers is 6 - 2
    // = 4.
    Table friendly, hostile;
    friendly.values[entry("Ticket")] = 100.0f;
    hostile.values[entry("Ticket")] = 40.0f;
    friendly.values[entry("Infantery")] = 3.0f;
    hostile.values[entry("Air")] = 6.0f;
    hostile.values[entry("Bomber")] = 2.0f;
    struct Case {
        const char* what;
        SC::Conditional conditional;
        SC::Compare compare;
        // Friendly and Enemy take both operands from that side's table, while Both takes the first
        // from the friendly and the second from the hostile one. A constant condition of NoSide
        // reads the hostile table, hence 40 tickets. Homogeneous rows carry Both only for the
        // reader, as their constructor takes no side.
        SC::ConditionSide side;
        const char* first;
        const char* second;  // null: a constant condition against `constant`; "=": homogeneous
        float constant;
        // What a difference or quotient is measured against; plain Equal uses it too, so 100
        // tickets against the constant 90 match at target 10. The EqualGreater and EqualSmaller
        // rows leave it 0.
        float target;
        // Crisp gives 1 or -1, fuzzy the margin by which the comparison holds or fails. A
        // condition that cannot be judged gives 0, which a fuzzy one also gives exactly on its
        // mark.
        float expected;
    };
    // Worked margins: 100 tickets to be at most 97 miss by 3, squared with the sign kept to -9.
    // Equal against 90 with target 12 gives -|10 - 12| = -2, and target 8 gives -2 as well, so a
    // miss on either side is negative. A quotient of 2.5 beats 1.5 by 1 and stays 0.5 below 3.
    const Case cases[] = {
        {"unit constant, crisp", SC::Crisp, SC::EqualGreater, SC::Friendly, "UnitConstant", nullptr, 0.5f, 0, 1},
        {"unit constant, fuzzy", SC::Fuzzy, SC::EqualGreater, SC::Friendly, "UnitConstant", nullptr, 0.5f, 0, 0.5f},
        {"unit constant, sqr", SC::FuzzySqr, SC::EqualGreater, SC::Friendly, "UnitConstant", nullptr, 0.5f, 0, 0.25f},
        {"a failing square keeps its sign", SC::FuzzySqr, SC::EqualSmaller, SC::Friendly, "Ticket", nullptr, 97, 0, -9},
        {"fuzzy equal on the mark", SC::Fuzzy, SC::Equal, SC::Friendly, "Ticket", nullptr, 90, 10, 0},
        {"fuzzy equal off the mark", SC::Fuzzy, SC::Equal, SC::Friendly, "Ticket", nullptr, 90, 12, -2},
        {"fuzzy equal below the mark", SC::Fuzzy, SC::Difference, SC::Friendly, "Ticket", nullptr, 90, 8, -2},
        {"crisp difference within", SC::Crisp, SC::DifferenceSmaller, SC::Friendly, "Ticket", nullptr, 90, 10, 1},
        {"crisp equal misses", SC::Crisp, SC::Equal, SC::Friendly, "Ticket", nullptr, 90, 11, -1},
        {"a constant of the enemy", SC::Crisp, SC::Equal, SC::Enemy, "Ticket", nullptr, 40, 0, 1},
        {"so does one of no side", SC::Crisp, SC::Equal, SC::NoSide, "Ticket", nullptr, 40, 0, 1},
        {"quotient greater over 0, crisp", SC::Crisp, SC::QuotientGreater, SC::Friendly, "Ticket", nullptr, 0, 5, 1},
        {"quotient greater over 0, fuzzy", SC::Fuzzy, SC::QuotientGreater, SC::Friendly, "Ticket", nullptr, 0, 5, 1000},
        {"quotient over 0, crisp", SC::Crisp, SC::Quotient, SC::Friendly, "Ticket", nullptr, 0, 0, -1},
        {"quotient over 0, fuzzy", SC::Fuzzy, SC::Quotient, SC::Friendly, "Ticket", nullptr, 0, 0, -1000},
        {"smaller quotient over 0", SC::Crisp, SC::QuotientSmaller, SC::Friendly, "Ticket", nullptr, 0, 9, -1},
        {"smaller quotient over 0", SC::Fuzzy, SC::QuotientSmaller, SC::Friendly, "Ticket", nullptr, 0, 9, -1000},
        {"friends 2.5 times the enemy's tickets", SC::Crisp, SC::QuotientGreater, SC::Both, "Ticket", "=", 0, 1.5f, 1},
        {"by how much", SC::Fuzzy, SC::QuotientGreater, SC::Both, "Ticket", "=", 0, 1.5f, 1},
        {"smaller quotient, fuzzy", SC::Fuzzy, SC::QuotientSmaller, SC::Both, "Ticket", "=", 0, 3, 0.5f},
        {"enemy air, enemy bombers", SC::Fuzzy, SC::Difference, SC::Enemy, "Air", "Bomber", 0, 4, 0},
        {"friendly infantry, tickets", SC::Fuzzy, SC::EqualGreater, SC::Friendly, "Infantery", "Ticket", 0, 0, -97},
        {"friendly infantry, enemy air", SC::Fuzzy, SC::EqualSmaller, SC::Both, "Infantry", "Air", 0, 0, 3},
        {"two entries of no side", SC::Crisp, SC::Equal, SC::NoSide, "Ticket", "Ticket", 0, 0, 0},
        {"no compare mode", SC::Crisp, SC::NoCompare, SC::Friendly, "Ticket", nullptr, 100, 0, 0},
        {"no conditional", SC::NoConditional, SC::Equal, SC::Friendly, "Ticket", nullptr, 100, 0, 0},
        {"a quantity no word named", SC::Crisp, SC::Equal, SC::Friendly, "Tickets", nullptr, 0, 0, 0},
        {"a second quantity no word named", SC::Crisp, SC::Equal, SC::Friendly, "Ticket", "BattleShip", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const float f = [&] {
            // The null test has to come first, since building a std::string from a null pointer is
            // undefined.
            if (!c.second)
                return SCConstant("c", c.conditional, c.compare, c.side, entry(c.first), c.constant, c.target)
                    .evaluate(friendly.values, hostile.values, 1);
            if (std::string(c.second) == "=")
                return SCHomogeneous("c", c.conditional, c.compare, entry(c.first), c.target)
                    .evaluate(friendly.values, hostile.values, 1);
            return SCHeterogeneous("c", c.conditional, c.compare, c.side, entry(c.first), entry(c.second), c.target)
                .evaluate(friendly.values, hostile.values, 1);
        }();
        EXPECT_FLOAT_EQ(f, c.expected) << c.what;
    }
}

// The strategic areas as an area condition meets them: ids by name, a status per side.
class FakeAreas final : public IStrategicAreaDirectory {
public:
    int32_t selectArea(const std::string& name) override {
        auto it = ids.find(name);
        return it == ids.end() ? -1 : it->second;
    }
    // Only id 4 has a status. Any other id returns false and leaves `status` unwritten, so a
    // caller must check the result before reading it.
    bool getAreaStatus(int32_t id, int32_t side, StatusMap::Status& status) const override {
        if (id != 4) return false;
        status = side == 1 ? StatusMap::Owned : StatusMap::Hostile;
        return true;
    }
    std::map<std::string, int32_t> ids;
};

// An area condition holds for the side whose status it wants; unresolved, or naming an object that is no area, or
// with no areas at all, it fails (-1) and never reaches a missing area.
TEST(StrategyConditionTest, AnAreaConditionTestsTheAreasStatusForTheAskingSide) {
    Table table;
    FakeAreas areas;
    // Crate resolves by name to 9 but has no status, which separates an object that is no area
    // from a name that is not found.
    areas.ids = {{"Hill", 4}, {"Crate", 9}};
    SCArea owned("held", "Hill", -1, StatusMap::Owned);
    SCArea noArea("crate", "Crate", -1, StatusMap::Owned);
    SCArea missing("gone", "Nowhere", -1, StatusMap::Owned);
    EXPECT_EQ(owned.getType(), 3);
    EXPECT_EQ(owned.evaluate(table.values, table.values, 1), -1.0f) << "not resolved";
    EXPECT_EQ(owned.resolveArea(), -1) << "no areas yet";
    // The global now points at a local of this test, so it must be cleared before the test returns
    // or later tests would follow a dangling pointer.
    strategicAreaDirectory = &areas;
    // Resolving also stores the id in the condition: the evaluations below succeed without another
    // lookup by name.
    EXPECT_EQ(owned.resolveArea(), 4);
    EXPECT_EQ(noArea.resolveArea(), 9);
    EXPECT_EQ(missing.resolveArea(), -1);
    EXPECT_EQ(owned.evaluate(table.values, table.values, 1), 1.0f);
    EXPECT_EQ(owned.evaluate(table.values, table.values, 2), -1.0f);
    // Built with id 4 already given, so it needs no resolving.
    EXPECT_EQ(SCArea("lost", "Hill", 4, StatusMap::Hostile).evaluate(table.values, table.values, 2), 1.0f);
    EXPECT_EQ(noArea.evaluate(table.values, table.values, 1), -1.0f);
    EXPECT_EQ(missing.evaluate(table.values, table.values, 1), -1.0f);
    // `owned` still holds id 4 here, so the -1 that follows comes from the missing directory
    // alone.
    strategicAreaDirectory = nullptr;
    EXPECT_EQ(owned.evaluate(table.values, table.values, 1), -1.0f) << "the areas are gone";
    // Its comparison fields are fixed and unused.
    EXPECT_EQ(owned.getCompare(), SC::NoCompare);
    EXPECT_EQ(owned.getCompareType(), SC::CTNone);
}

// The console words: every name reads back to its value, the short forms of the comparisons, the quantities'
// other spellings, and the catch-all for any other word.
TEST(StrategyConditionTest, ReadsAndWritesTheConsoleWords) {
    // Both lists stand in the order of the Compare values 0 to 8, because the loop compares each
    // parsed word with its index.
    const char* shortForms[] = {"=", ">=", "<=", "/", ">/", "</", "-", ">-", "<-"};
    const char* compareNames[] = {"Equal",    "EqualGreater", "EqualSmaller", "Quotient", "QuotientGreater",
                                  "QuotientSmaller", "Difference", "DifferenceGreater", "DifferenceSmaller"};
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(parseCompare(shortForms[i]), i) << shortForms[i];
        EXPECT_EQ(parseCompare(compareNames[i]), i) << compareNames[i];
    }
    // Matching is exact and case-sensitive, and a bare ">" is not short for ">=".
    for (const char* word : {"equal", "==", ">", ""}) EXPECT_EQ(parseCompare(word), SC::NoCompare) << word;
    EXPECT_EQ(parseConditional("FuzzySqr"), SC::FuzzySqr);
    EXPECT_EQ(parseConditional("fuzzy"), SC::NoConditional);
    EXPECT_EQ(parseConditionSide("Both"), SC::Both);
    EXPECT_EQ(parseConditionSide("Hostile"), SC::NoSide);
    EXPECT_EQ(parseConditionStrength("AdvisoryNegative"), SC::AdvisoryNegative);
    EXPECT_EQ(parseConditionStrength("Vital"), SC::NoStrength);
    EXPECT_STREQ(conditionStrengthName(SC::RequiredNegative), "RequiredNegative");
    EXPECT_STREQ(conditionStrengthName(SC::NoStrength), "");

    for (int32_t i = 0; i < c_statisticsEntries; ++i) {
        const std::string name = compareTypeName(SC::CompareType(i));
        // Fatal, unlike the other checks: an entry without a name ends the test here.
        ASSERT_FALSE(name.empty()) << i;
        // Entry 1 is written as BattleShip but read from HeavyNaval, so its name does not read
        // back; the checks after the loop cover it.
        if (i != 1) {
            EXPECT_EQ(parseCompareType(name), i) << name;
        }
    }
    EXPECT_STREQ(compareTypeName(SC::CompareType(1)), "BattleShip");
    EXPECT_EQ(parseCompareType("HeavyNaval"), 1);
    EXPECT_EQ(parseCompareType("BattleShip"), SC::CTNone);
    EXPECT_EQ(parseCompareType("Infantry"), 8);
    EXPECT_EQ(parseCompareType("Infantery"), 8);
    EXPECT_EQ(parseCompareType("UnitConstant"), 47);
    EXPECT_EQ(parseCompareType("unitconstant"), SC::CTNone);
    EXPECT_STREQ(compareTypeName(SC::CTNone), "");
}

}  // namespace
}  // namespace strategyconditiontest
