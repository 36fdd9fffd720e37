/*
 * Turns two numbers from the statistics tables into a signed verdict and translates the script
 * words that configure it. Each evaluate picks its operands and passes them to compare, which
 * applies the compare mode, the target value and the crisp or fuzzy form; area conditions skip
 * this and ask the area directory instead. The parse functions rely on the name tables standing in
 * enumerator order, because a word's position is cast straight to the enumeration. Evaluation
 * changes no state, but an area condition needs resolveArea to have stored an id before it can
 * hold.
 */
#include "AI/StrategyCondition.h"

#include <cmath>
#include <iterator>

namespace kesk::vd::ai {

namespace {

using SC = StrategyCondition;

// Rows follow the Compare enumerators, long word first and short form second; moving a row changes
// what scripts mean by it.
constexpr const char* c_compareNames[][2] = {
    {"Equal", "="},          {"EqualGreater", ">="},      {"EqualSmaller", "<="},
    {"Quotient", "/"},       {"QuotientGreater", ">/"},   {"QuotientSmaller", "</"},
    {"Difference", "-"},     {"DifferenceGreater", ">-"}, {"DifferenceSmaller", "<-"}};
constexpr const char* c_conditionalNames[] = {"Crisp", "Fuzzy", "FuzzySqr"};
constexpr const char* c_sideNames[] = {"Friendly", "Enemy", "Both"};
constexpr const char* c_strengthNames[] = {"Required",  "RequiredPositive", "RequiredNegative",
                                           "Advisory",  "AdvisoryPositive", "AdvisoryNegative"};
// The position is also the index into the statistics tables. A surplus name would not compile, but
// a missing one would leave a null pointer at the end for indexOf to compare with a string.
constexpr const char* c_compareTypeNames[c_statisticsEntries] = {
    "Carrier",          "BattleShip",      "LCVP",           "Naval",
    "Bomber",           "Fighter",         "AntiAir",        "Air",
    "Infantery",        "Artillery",       "AntiTank",       "HeavyAttack",
    "FastAttack",       "Security",        "AverageStrategicStrength", "AttackStrategicStrength",
    "DefenceStrategicStrength", "Ticket",  "ControlPoint",   "Time",
    "StartTime",        "Attacks",         "Defences",       "NumberOfFriendlyAreas",
    "NumberOfNeutralAreas", "NumberOfHostileAreas", "Flank", "Base",
    "Close",            "Centre",          "Remote",         "Route",
    "Bridge",           "North",           "West",           "South",
    "East",             "FrontFlank",      "FrontBase",      "FrontClose",
    "FrontCentre",      "FrontRemote",     "FrontNeutral",   "Front",
    "Safe",             "EnemyObject",     "UnReachable",    "UnitConstant"};

// An unknown word gives N, which is the value of the catch-all enumerator: 3 for NoConditional and
// NoSide, 6 for NoStrength, 48 for CTNone. Adding an enumerator therefore needs a name in the
// table too.
template <size_t N>
int32_t indexOf(const char* const (&names)[N], const std::string& word) {
    for (size_t i = 0; i < N; ++i)
        if (word == names[i]) return static_cast<int32_t>(i);
    return static_cast<int32_t>(N);
}

float crisp(bool holds) { return holds ? 1.0f : -1.0f; }

}  // namespace

// With a 30, b 20 and target 5, EqualGreater has a difference of 10 and a margin of 5: crisp gives
// 1, fuzzy 5, squared fuzzy 25. With a 22 the margin is -3, giving -1, -3 and -9. The Equal and
// Difference families share their arithmetic, so the target shifts both.
float StrategyCondition::compare(float a, float b) const {
    const float d = a - b;
    const float t = m_targetValue;
    const bool quotient = m_compare == Quotient || m_compare == QuotientGreater || m_compare == QuotientSmaller;
    // Stays 0 for a zero divisor; the quotient cases below test b again before they use it.
    const float q = quotient && b != 0.0f ? a / b : 0.0f;
    if (m_conditional == Crisp) {
        switch (m_compare) {
            case Equal:
            case Difference: return crisp(d == t);
            case EqualGreater:
            case DifferenceGreater: return crisp(d >= t);
            case EqualSmaller:
            case DifferenceSmaller: return crisp(d <= t);
            case Quotient: return b == 0.0f ? -1.0f : crisp(q == t);
            // A zero divisor counts as an endlessly large ratio whatever a is: "greater" holds,
            // while "equal" and "smaller" fail.
            case QuotientGreater: return b == 0.0f ? 1.0f : crisp(q >= t);
            case QuotientSmaller: return b == 0.0f ? -1.0f : crisp(q <= t);
            default: return 0.0f;
        }
    }
    // An unrecognised conditional yields 0, which neither vetoes a prerequisite nor moves its sum.
    if (m_conditional != Fuzzy && m_conditional != FuzzySqr) return 0.0f;
    float f = 0.0f;
    switch (m_compare) {
        case Equal:
        // Fuzzy equality peaks at 0 on an exact match and is negative elsewhere, so with a
        // positive weight and strength Required the slightest deviation vetoes.
        case Difference: f = -std::fabs(d - t); break;
        case EqualGreater:
        case DifferenceGreater: f = d - t; break;
        case EqualSmaller:
        case DifferenceSmaller: f = t - d; break;
        // The fixed margin is squared as well under FuzzySqr, becoming -1000000.
        case Quotient: f = b == 0.0f ? -1000.0f : -std::fabs(q - t); break;
        case QuotientGreater: f = b == 0.0f ? 1000.0f : q - t; break;
        case QuotientSmaller: f = b == 0.0f ? -1000.0f : t - q; break;
        default: return 0.0f;
    }
    if (m_conditional == Fuzzy) return f;
    // Squaring alone would lose the sign, and a failed condition would then count as met.
    return f > 0.0f ? f * f : (f < 0.0f ? -(f * f) : 0.0f);
}

bool StrategyCondition::selectOperands(const float friendly[], const float hostile[], CompareType first,
                                       CompareType second, float& a, float& b) const {
    // Both entries are checked before the tables are touched, as CTNone is one past their end.
    if (!isEntry(first) || !isEntry(second)) return false;
    switch (m_side) {
        case Friendly: a = friendly[first], b = friendly[second]; return true;
        case Enemy: a = hostile[first], b = hostile[second]; return true;
        case Both: a = friendly[first], b = hostile[second]; return true;
        default: return false;
    }
}

float SCConstant::evaluate(const float friendly[], const float hostile[], int32_t) const {
    if (!isEntry(getCompareType())) return 0.0f;
    // Sides other than Friendly read the hostile table, Both and NoSide included.
    const float a = getSide() == Friendly ? friendly[getCompareType()] : hostile[getCompareType()];
    return compare(a, m_constant);
}

float SCHomogeneous::evaluate(const float friendly[], const float hostile[], int32_t) const {
    float a = 0.0f, b = 0.0f;
    // The constructor fixes the side to Both, so one entry used twice yields the friendly figure
    // against the hostile one.
    return selectOperands(friendly, hostile, getCompareType(), getCompareType(), a, b) ? compare(a, b) : 0.0f;
}

float SCHeterogeneous::evaluate(const float friendly[], const float hostile[], int32_t) const {
    float a = 0.0f, b = 0.0f;
    return selectOperands(friendly, hostile, getCompareType(), m_secondCompareType, a, b) ? compare(a, b) : 0.0f;
}

float SCArea::evaluate(const float*, const float*, int32_t side) const {
    StatusMap::Status status = StatusMap::Unknown;
    // The id is tested before the directory is asked. The status is fetched anew at each
    // evaluation, so a change of ownership counts at once, while the id stays as last resolved.
    if (m_areaId < 0 || !strategicAreaDirectory || !strategicAreaDirectory->getAreaStatus(m_areaId, side, status))
        return -1.0f;
    return status == m_status ? 1.0f : -1.0f;
}

int32_t SCArea::resolveArea() {
    // Without a directory an id found earlier is overwritten with -1.
    m_areaId = strategicAreaDirectory ? strategicAreaDirectory->selectArea(m_areaName) : -1;
    return m_areaId;
}

StrategyCondition::Compare parseCompare(const std::string& word) {
    for (int32_t i = 0; i < SC::NoCompare; ++i)
        if (word == c_compareNames[i][0] || word == c_compareNames[i][1]) return SC::Compare(i);
    return SC::NoCompare;
}

StrategyCondition::Conditional parseConditional(const std::string& word) {
    return SC::Conditional(indexOf(c_conditionalNames, word));
}

StrategyCondition::ConditionSide parseConditionSide(const std::string& word) {
    return SC::ConditionSide(indexOf(c_sideNames, word));
}

StrategyCondition::ConditionStrength parseConditionStrength(const std::string& word) {
    return SC::ConditionStrength(indexOf(c_strengthNames, word));
}

StrategyCondition::CompareType parseCompareType(const std::string& word) {
    // These words are settled before the table search. "HeavyNaval" is the accepted word for entry
    // 1, and "Infantry" is a second spelling beside the table's "Infantery".
    if (word == "HeavyNaval") return SC::CompareType(1);
    if (word == "Infantry") return SC::CompareType(8);
    // The table would find this word at 1, so it has to be turned away before the search.
    if (word == c_compareTypeNames[1]) return SC::CTNone;
    return SC::CompareType(indexOf(c_compareTypeNames, word));
}

const char* conditionStrengthName(StrategyCondition::ConditionStrength strength) {
    return static_cast<uint32_t>(strength) < std::size(c_strengthNames) ? c_strengthNames[strength] : "";
}

// CTNone gives the empty string. The name given for entry 1 is not read back by parseCompareType.
const char* compareTypeName(StrategyCondition::CompareType type) {
    return static_cast<uint32_t>(type) < std::size(c_compareTypeNames) ? c_compareTypeNames[type] : "";
}

}  // namespace kesk::vd::ai
