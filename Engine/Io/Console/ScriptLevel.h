#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleNames.h"

namespace kesk::orn2::io {

// Names compare without regard to case and list in strcasecmp order.
using ConsoleNameMap = std::map<std::string, std::string, consolenames::NoCaseLess>;

constexpr int32_t c_scriptLevelCount = 10;

// One level of a console's script-level stack: level 0 is the console's own, every script run, executed if block
// and loop pass opens one above. Variables and constants live here beside the block state.
struct ScriptLevel {
    ConsoleNameMap m_variables;
    ConsoleNameMap m_constants;
    bool m_recordingLoop = false;
    std::vector<std::string> m_loopLines;
    int32_t m_nestedLoopCount = 0;
    std::string m_loopCondition[3];
    int32_t m_remDepth = 0;
    int32_t m_noExecutionDepth = 0;
    int32_t m_skippedIfDepth = 0;
    bool m_branchActive = false;
    bool m_branchTaken = false;
    bool m_inIf = false;
    bool m_elseSeen = false;
    bool m_returned = false;
    // An if or while refused for want of a level above: its lines are passed over up to its closing line.
    int32_t m_refusedBlockDepth = 0;
};

}  // namespace kesk::orn2::io
