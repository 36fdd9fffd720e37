#pragma once
// Tables of console lines with the code and result text each must give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/Io/Console/OldConsole.h"

namespace consoletest {

// The result text a line that sets none leaves behind.
inline const char* const c_keep = "<keep>";

struct LineCase {
    const char* line;
    int32_t code;
    const char* result;  // c_keep: the line leaves the result text as it was
    int32_t access = kesk::orn2::c_totalAccess;
};

inline void runLineTable(kesk::orn2::io::OldConsole& console, const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::string result = c_keep;
        EXPECT_EQ(console.interpretLine(c.line, result, c.access), c.code);
        EXPECT_EQ(result, c.result);
    }
}

}  // namespace consoletest
