#pragma once
// One scored test of a side's strategic situation, a leaf of the strategies' prerequisites: positive when it
// holds, negative when it does not, and for the fuzzy forms by how much. The prerequisite combines the value by
// the condition's strength; an abort condition counts only for the strategy in force. The strategy manager owns
// every condition; prerequisites hold plain pointers.
//
// Seam: the condition kinds (constant, homogeneous, heterogeneous, area) and the console readers of Compare,
// Conditional, ConditionSide, ConditionStrength and CompareType come with the condition commands; here is the
// base that prerequisites score through.
#include <cstdint>
#include <string>
#include <utility>

namespace kesk::vd::ai {

// A force-statistics table: 48 floats indexed by StrategyCondition::CompareType.
constexpr int32_t c_statisticsEntries = 48;

class StrategyCondition {
public:
    enum Compare : int32_t {
        Equal = 0,
        EqualGreater,
        EqualSmaller,
        Quotient,
        QuotientGreater,
        QuotientSmaller,
        Difference,
        DifferenceGreater,
        DifferenceSmaller,
        NoCompare
    };
    enum Conditional : int32_t { Crisp = 0, Fuzzy, FuzzySqr, NoConditional };
    enum ConditionSide : int32_t { Friendly = 0, Enemy, Both, NoSide };
    enum ConditionStrength : int32_t {
        Required = 0,
        RequiredPositive,
        RequiredNegative,
        Advisory,
        AdvisoryPositive,
        AdvisoryNegative,
        NoStrength
    };
    // 0..47 index a statistics table; 48 is a word that named no quantity.
    using CompareType = int32_t;
    static constexpr CompareType c_noCompareType = c_statisticsEntries;

    StrategyCondition(std::string name, Conditional conditional, Compare compare, ConditionSide side,
                      CompareType compareType, float targetValue)
        : m_targetValue(targetValue),
          m_compare(compare),
          m_conditional(conditional),
          m_side(side),
          m_compareType(compareType),
          m_name(std::move(name)) {}
    virtual ~StrategyCondition() = default;
    StrategyCondition(const StrategyCondition&) = delete;
    StrategyCondition& operator=(const StrategyCondition&) = delete;

    // 0 constant, 1 homogeneous, 2 heterogeneous, 3 area; 4 for the base.
    virtual int32_t getType() const { return 4; }
    // The tables are the asking side's friendly and hostile statistics; side is 1 or 2.
    virtual float evaluate(const float friendly[c_statisticsEntries], const float hostile[c_statisticsEntries],
                           int32_t side) const = 0;

    const std::string& getName() const { return m_name; }
    bool isAbortCondition() const { return m_isAbortCondition; }
    void setIsAbortCondition(bool abort) { m_isAbortCondition = abort; }
    float getTargetValue() const { return m_targetValue; }
    void setTargetValue(float value) { m_targetValue = value; }
    ConditionStrength getConditionStrength() const { return m_strength; }
    void setConditionStrength(ConditionStrength strength) { m_strength = strength; }
    Compare getCompare() const { return m_compare; }
    Conditional getConditional() const { return m_conditional; }
    ConditionSide getSide() const { return m_side; }
    CompareType getCompareType() const { return m_compareType; }

private:
    bool m_isAbortCondition = false;
    float m_targetValue;
    Compare m_compare;
    Conditional m_conditional;
    ConditionSide m_side;
    CompareType m_compareType;
    ConditionStrength m_strength = Required;
    std::string m_name;
};

}  // namespace kesk::vd::ai
