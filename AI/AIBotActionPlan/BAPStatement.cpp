/*
 * Maps statement kinds to their names and back through two tables indexed by the kind's number,
 * and supplies the fallback debugger line. Both directions share the tables, so a full name turned
 * into a kind and back comes out unchanged.
 */
#include "AI/AIBotActionPlan/BAPStatement.h"


namespace kesk::vd::ai {

namespace bapstatement {
namespace {

// The order must match BAPStatementType, here and in the short names. A forgotten entry would
// shift the later names and leave a null at the end, which parseStatementType would then compare
// against.
constexpr const char* c_names[c_statementTypeCount] = {
    "BAPSTParallel",      "BAPSTSerial",          "BAPSTPlanEnd",         "BAPSTIf",
    "BAPSTWait",          "BAPSTWhile",           "BAPSTAimAt",           "BAPSTMoveTo",
    "BAPSTMoveToDirection", "BAPSTMoveToObject",  "BAPSTTrigger",         "BAPSTTriggerContinously",
    "BAPSTIdle",          "BAPSTResetControls",   "BAPSTInfoWrapper",     "BAPSTAimingWrapper",
    "BAPSTFinishedWrapper", "BAPSTWeaponWrapper", "BAPSTSense",           "BAPSTLookAt",
    "BAPSTTurn",          "BAPSTRoll3d",          "BAPSTSoldierPose",     "BAPSTUpdateVehicle",
    "BAPSTChangeWeapon",  "BAPSTICChangeVehicle", "BAPSTICScout",         "BAPSTICTurnLock",
    "BAPSTEvaluate",      "BAPSTNotifyBot",       "BAPSTPhysicsEnable",
};

// The short names the scripts may use; the interrupt controls drop their "IC" too.
constexpr const char* c_shortNames[c_statementTypeCount] = {
    "Parallel",        "Serial",        "PlanEnd",       "If",           "Wait",          "While",
    "AimAt",           "MoveTo",        "MoveToDirection", "MoveToObject", "Trigger",     "TriggerContinously",
    "Idle",            "ResetControls", "InfoWrapper",   "AimingWrapper", "FinishedWrapper", "WeaponWrapper",
    "Sense",           "LookAt",        "Turn",          "Roll3d",       "SoldierPose",   "UpdateVehicle",
    "ChangeWeapon",    "ChangeVehicle", "Scout",         "TurnLock",     "Evaluate",      "NotifyBot",
    "PhysicsEnable",
};

}  // namespace
}  // namespace bapstatement

const char* getStatementTypeName(uint32_t type) {
    return type < c_statementTypeCount ? bapstatement::c_names[type] : "";
}

uint32_t parseStatementType(const std::string& word) {
    // Matching is exact and case-sensitive. "BAPSTICScout" and "Scout" both give 26, but "ICScout"
    // is in neither table and gives 31.
    for (uint32_t type = 0; type < c_statementTypeCount; ++type)
        if (word == bapstatement::c_names[type] || word == bapstatement::c_shortNames[type]) return type;
    // The AI scripts have always spelt the aim kind's short name this way too.
    if (word == "AImAt") return BAPSTAimAt;
    // One past the last kind, so callers must test for it before indexing a table.
    return c_statementTypeCount;
}

void BAPStatement::describe(int32_t, std::string& out) const { out += "Standard debug."; }

}  // namespace kesk::vd::ai
