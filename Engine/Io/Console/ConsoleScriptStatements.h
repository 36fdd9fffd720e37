#pragma once
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2::io {

// The statements beside the interpreter: alias expansion and the alias statements, comments, no-execution
// blocks, if blocks, while loops, return and quit. Installed in every console from the start.
class ConsoleScriptStatements : public ConsoleScriptExtension {
public:
    bool expandAlias(OldConsole& console, ConsoleLine& line, int32_t& code) override;
    bool applyBlockRules(OldConsole& console, ConsoleLine& line, int32_t& code) override;
    bool loopStatement(OldConsole& console, ConsoleLine& line, int32_t& code) override;
    bool conditionStatement(OldConsole& console, ConsoleLine& line, int32_t& code) override;
    bool aliasStatement(OldConsole& console, ConsoleLine& line, int32_t& code) override;
};

// The one instance that the consoles use unless another extension is set.
ConsoleScriptExtension& consoleScriptStatements();

// A while loop's body runs at most this many times.
constexpr int32_t c_maxLoopPasses = 1000;
// Open comment or no-execution blocks per level.
constexpr int32_t c_maxBlockDepth = 10;

}  // namespace kesk::orn2::io
