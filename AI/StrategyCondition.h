#pragma once
// One scored test of a side's strategic situation, a leaf of the strategies' prerequisites: positive when it
// holds, negative when it does not, and for the fuzzy forms by how much. A condition compares entries of the two
// force-statistics tables of the asking side's map (a constant, the same entry of both sides, or two entries),
// or tests a strategic area's status for the side. The prerequisite combines the value by the condition's
// strength; an abort condition counts only for the strategy in force. The strategy manager owns every
// condition; prerequisites hold plain pointers.
#include <cstdint>
#include <string>
#include <utility>

#include "AI/StrategicObjectTypes.h"
#include "Engine/Io/Console/ConsoleValue.h"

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
    // The entry of a statistics table a condition reads (names in StrategyCondition.cpp); CTNone, for a word
    // that named no quantity, is never an index.
    enum CompareType : int32_t {
        CTCarrier = 0,
        CTBattleShip,
        CTLCVP,
        CTNaval,
        CTBomber,
        CTFighter,
        CTAntiAir,
        CTAir,
        CTInfantery,
        CTArtillery,
        CTAntiTank,
        CTHeavyAttack,
        CTFastAttack,
        CTSecurity,
        CTAverageStrategicStrength,
        CTAttackStrategicStrength,
        CTDefenceStrategicStrength,
        CTTicket,
        CTControlPoint,
        CTTime,
        CTStartTime,
        CTAttacks,
        CTDefences,
        CTNumberOfFriendlyAreas,
        CTNumberOfNeutralAreas,
        CTNumberOfHostileAreas,
        CTFlank,
        CTBase,
        CTClose,
        CTCentre,
        CTRemote,
        CTRoute,
        CTBridge,
        CTNorth,
        CTWest,
        CTSouth,
        CTEast,
        CTFrontFlank,
        CTFrontBase,
        CTFrontClose,
        CTFrontCentre,
        CTFrontRemote,
        CTFrontNeutral,
        CTFront,
        CTSafe,
        CTEnemyObject,
        CTUnReachable,
        CTUnitConstant,
        CTNone,
    };
    static_assert(CTSecurity == 13 && CTTicket == 17 && CTUnitConstant == 47 && CTNone == 48);

    static constexpr int32_t c_typeConstant = 0;
    static constexpr int32_t c_typeHomogeneous = 1;
    static constexpr int32_t c_typeHeterogeneous = 2;
    static constexpr int32_t c_typeArea = 3;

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
    // a against b and the target value t by the conditional and compare mode: crisp +1/-1, fuzzy the signed
    // margin, fuzzy-squared its square with its sign; a quotient with b of 0 answers fixed values.
    float compare(float a, float b) const;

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

protected:
    static bool isEntry(CompareType type) { return static_cast<uint32_t>(type) < c_statisticsEntries; }
    // The operands of the side's tables: a from the first entry, b from the second; false (nothing compared) for
    // a side that names none or an entry outside the tables.
    bool selectOperands(const float friendly[], const float hostile[], CompareType first, CompareType second,
                        float& a, float& b) const;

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

// An entry of the friendly table ("Friendly") or else of the hostile one, against a constant.
class SCConstant final : public StrategyCondition {
public:
    SCConstant(std::string name, Conditional conditional, Compare compare, ConditionSide side,
               CompareType compareType, float constant, float targetValue)
        : StrategyCondition(std::move(name), conditional, compare, side, compareType, targetValue),
          m_constant(constant) {}
    int32_t getType() const override { return c_typeConstant; }
    float evaluate(const float friendly[], const float hostile[], int32_t side) const override;
    float getConstant() const { return m_constant; }

private:
    float m_constant;
};

// One entry of the friendly table against the same entry of the hostile one.
class SCHomogeneous final : public StrategyCondition {
public:
    SCHomogeneous(std::string name, Conditional conditional, Compare compare, CompareType compareType,
                  float targetValue)
        : StrategyCondition(std::move(name), conditional, compare, Both, compareType, targetValue) {}
    int32_t getType() const override { return c_typeHomogeneous; }
    float evaluate(const float friendly[], const float hostile[], int32_t side) const override;
};

// Two entries: both friendly, both hostile, or the first friendly and the second hostile ("Both").
class SCHeterogeneous final : public StrategyCondition {
public:
    SCHeterogeneous(std::string name, Conditional conditional, Compare compare, ConditionSide side,
                    CompareType compareType, CompareType secondCompareType, float targetValue)
        : StrategyCondition(std::move(name), conditional, compare, side, compareType, targetValue),
          m_secondCompareType(secondCompareType) {}
    int32_t getType() const override { return c_typeHeterogeneous; }
    float evaluate(const float friendly[], const float hostile[], int32_t side) const override;
    CompareType getSecondCompareType() const { return m_secondCompareType; }

private:
    CompareType m_secondCompareType;
};

// The strategic-object registry answers area names and an object's status for a side through this; while none is
// set no area condition resolves and each evaluates to -1.
class IStrategicAreaDirectory {
public:
    // Makes the area of the name the active area of the area commands (none for a name no area has) and answers
    // its strategic object id, or -1.
    virtual int32_t selectArea(const std::string& name) = 0;
    // The status for the side (1 or 2) of the strategic object of the id; false when the id names no area.
    virtual bool getAreaStatus(int32_t objectId, int32_t side, StatusMap::Status& status) const = 0;

protected:
    ~IStrategicAreaDirectory() = default;
};

// Set by the strategic-object registry while it exists.
inline IStrategicAreaDirectory* strategicAreaDirectory = nullptr;

// +1 when the area's status for the asking side is the wanted one, else -1; an area never resolved (id -1) or an
// object that is no area answers -1, as does every area while no registry is there.
class SCArea final : public StrategyCondition {
public:
    SCArea(std::string name, std::string areaName, int32_t areaId, StatusMap::Status status)
        : StrategyCondition(std::move(name), Crisp, NoCompare, Friendly, CTNone, 0.0f),
          m_areaId(areaId),
          m_areaName(std::move(areaName)),
          m_status(status) {}
    int32_t getType() const override { return c_typeArea; }
    float evaluate(const float friendly[], const float hostile[], int32_t side) const override;
    // Looks the area name up (which selects it as the active area), stores the id and answers it.
    int32_t resolveArea();

    int32_t getAreaId() const { return m_areaId; }
    const std::string& getAreaName() const { return m_areaName; }
    StatusMap::Status getStatus() const { return m_status; }

private:
    int32_t m_areaId;
    std::string m_areaName;
    StatusMap::Status m_status;
};

// The console words of the enumerations: exact names (and the short forms of Compare); any other word reads as
// the enumeration's catch-all (the last value). CompareType 1 is written "BattleShip" and read as "HeavyNaval".
StrategyCondition::Compare parseCompare(const std::string& word);
StrategyCondition::Conditional parseConditional(const std::string& word);
StrategyCondition::ConditionSide parseConditionSide(const std::string& word);
StrategyCondition::ConditionStrength parseConditionStrength(const std::string& word);
StrategyCondition::CompareType parseCompareType(const std::string& word);
// Empty for a value without a name.
const char* conditionStrengthName(StrategyCondition::ConditionStrength strength);
const char* compareTypeName(StrategyCondition::CompareType type);
// Never written: the commands take these but answer none.
inline const char* unnamedValue(StrategyCondition::Compare) { return ""; }
inline const char* unnamedValue(StrategyCondition::Conditional) { return ""; }
inline const char* unnamedValue(StrategyCondition::ConditionSide) { return ""; }

}  // namespace kesk::vd::ai

namespace kesk::orn2 {

#define VD_AI_CONDITION_VALUE(Type, text, parse, name)                                          \
    template <>                                                                                 \
    struct ConsoleTypeName<vd::ai::StrategyCondition::Type> {                                   \
        static constexpr const char* value = text;                                              \
    };                                                                                          \
    template <>                                                                                 \
    struct ConsoleValueIo<vd::ai::StrategyCondition::Type>                                      \
        : NamedValueIo<vd::ai::StrategyCondition::Type, &vd::ai::parse,                         \
                       static_cast<const char* (*)(vd::ai::StrategyCondition::Type)>(&vd::ai::name)> {};

VD_AI_CONDITION_VALUE(Compare, "StrategyCondition::Compare", parseCompare, unnamedValue)
VD_AI_CONDITION_VALUE(Conditional, "StrategyCondition::Conditional", parseConditional, unnamedValue)
VD_AI_CONDITION_VALUE(ConditionSide, "StrategyCondition::ConditionSide", parseConditionSide, unnamedValue)
VD_AI_CONDITION_VALUE(ConditionStrength, "StrategyCondition::ConditionStrength", parseConditionStrength,
                      conditionStrengthName)
VD_AI_CONDITION_VALUE(CompareType, "StrategyCondition::CompareType", parseCompareType, compareTypeName)

#undef VD_AI_CONDITION_VALUE

}  // namespace kesk::orn2
