/*
 * Carries out the script statements that steer a console: a handler gets one split line and either
 * settles it, returning true with a code, or returns false to leave it to others. Block state sits
 * in the console's ScriptLevel records, so the handlers themselves keep nothing between lines.
 * applyBlockRules has to see a line before loopStatement and conditionStatement, because it
 * swallows comments and untaken branches and records loop bodies. An if opens a level for its
 * block at once; a while collects its body first and opens one level per pass when endWhile
 * arrives.
 */
#include "Engine/Io/Console/ConsoleScriptStatements.h"

#include "Engine/Io/Console/ConsoleNames.h"
#include "Engine/Io/Console/ExpressionEvaluator.h"

namespace kesk::orn2::io {

using consolenames::equalsNoCase;

namespace {

bool is(std::string_view word, std::string_view keyword) { return equalsNoCase(word, keyword); }

// Settles the line as an error with the message.
bool fail(ConsoleLine& line, int32_t& code, const char* message) {
    // The true returned here means "settled", not "succeeded", so a handler can return this call's
    // value directly.
    line.result = message;
    code = CLCError;
    return true;
}

bool done(int32_t& code) {
    code = CLCDone;
    return true;
}

const char* const c_conditionSyntaxError = "Syntax error in boolean expression!";

// The condition of if, elseIf and while: one to three substituted tokens.
bool checkCondition(const ConsoleLine& line, const char* missingMessage, const char*& message) {
    if (line.tokenCount == 0) {
        message = missingMessage;
        return false;
    }
    if (line.tokenCount > 3) {
        message = c_conditionSyntaxError;
        return false;
    }
    return true;
}

}  // namespace

ConsoleScriptExtension& consoleScriptStatements() {
    static ConsoleScriptStatements statements;
    return statements;
}

bool OldConsole::evaluateCondition(const std::string& first, const std::string& second, const std::string& third,
                                   bool& truth, std::string& error) {
    // A false truth may come from a false condition or a failed one, so failure is read from the
    // error text, which evaluate empties on entry.
    truth = ExpressionEvaluator::evaluate(first, second, third, error);
    return error.empty();
}

int32_t OldConsole::defineAlias(const std::string& name, const std::string& text, std::string& error) {
    std::string lowered = name;
    // Names are stored in lower case, so the tests below need one spelling only: "Foo_1" becomes
    // "foo_1" and passes, "a-b" is refused.
    for (char& c : lowered) c = static_cast<char>(consolenames::foldLower(static_cast<unsigned char>(c)));
    const char* refused = nullptr;
    if (lowered == "exit" || lowered == "quit") {
        refused = "Wrong syntax!: \"exit\" not allowed as alias.";
    } else if (lowered == "run") {
        refused = "Wrong syntax!: \"run\" not allowed as alias.";
    } else if (lowered == "include") {
        refused = "Wrong syntax!: \"include\" not allowed as alias.";
    } else if (lowered == "alias") {
        refused = "Wrong syntax!: \"alias\" not allowed as alias.";
    } else if (lowered == "unalias" || lowered == "listalias") {
        refused = "Wrong syntax!: \"unalias\" not allowed as alias.";
    }
    if (refused) {
        error = refused;
        return CLCError;
    }
    for (const char c : lowered) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') continue;
        error = "Wrong syntax!: \"" + lowered + "\" not allowed as alias.";
        return CLCError;
    }
    // The first definition stays until it is removed.
    m_aliases.try_emplace(lowered, text);
    // A name that is already taken also ends as done, with its old text kept and no error set.
    return CLCDone;
}

bool ConsoleScriptStatements::expandAlias(OldConsole& console, ConsoleLine& line, int32_t& code) {
    ConsoleNameMap& aliases = console.aliases();
    if (aliases.empty()) return false;
    const auto it = aliases.find(line.firstWord);
    if (it == aliases.end()) return false;
    // A nonzero depth means an alias is already being expanded, so alias text that starts with
    // another alias, or with itself, is refused here instead of recursing. The depth returns to 0
    // so that later lines can use aliases again.
    if (console.getAliasDepth() != 0) {
        console.setAliasDepth(0);
        return fail(line, code, "Alias Error: Max alias depth has been reached!");
    }
    // The expansion is a string of its own, so the line it runs may remove the alias meanwhile.
    const std::string expanded = expandAliasLine(it->second, line.text, line.restOffset);
    console.setAliasDepth(console.getAliasDepth() + 1);
    // Only the echo is masked; the interpreter gets the full text, with the original line's access
    // mask.
    console.print(console.maskPasswords(expanded));
    code = console.interpretLine(expanded, line.result, line.accessMask);
    console.setAliasDepth(0);
    return true;
}

// The order of the tests decides: a return comes before comments, then refused blocks, untaken
// branches and loop recording. Only a line that none of these claims reaches the statements at the
// end.
bool ConsoleScriptStatements::applyBlockRules(OldConsole& console, ConsoleLine& line, int32_t& code) {
    ScriptLevel& level = console.currentLevel();
    const std::string_view word = line.firstWord;
    const bool topLevel = console.levelIndex() == 0;

    if (level.m_returned) return done(code);
    if (is(word, "rem")) return done(code);
    if (is(word, "beginRem")) {
        if (topLevel) return fail(line, code, "\"beginRem\" not allowed on the highest level!");
        if (level.m_remDepth >= c_maxBlockDepth) return fail(line, code, "\"beginRem\" max depth has been reached!");
        ++level.m_remDepth;
        return done(code);
    }
    if (is(word, "endRem")) {
        if (level.m_remDepth == 0) return fail(line, code, "Can not have a \"endRem\" without a \"beginRem\"!");
        --level.m_remDepth;
        return done(code);
    }
    if (level.m_remDepth > 0) return done(code);
    if (is(word, "beginNoExecution")) {
        if (topLevel) return fail(line, code, "\"beginNoExecution\" not allowed on the highest level!");
        if (level.m_noExecutionDepth >= c_maxBlockDepth)
            return fail(line, code, "\"beginNoExecution\" max depth has been reached!");
        // This function only keeps the count; lines inside the block still go through the rules
        // below.
        ++level.m_noExecutionDepth;
        return done(code);
    }
    if (is(word, "endNoExecution")) {
        if (level.m_noExecutionDepth == 0)
            return fail(line, code, "Can not have a \"endNoExecution\" without a \"beginNoExecution\"!");
        --level.m_noExecutionDepth;
        return done(code);
    }

    // An if or while that found no free level has set this count to 1. Openers and closers then
    // move it whatever their kind: if, endIf, endWhile after a refused while give 2, 1, 0. That
    // last endWhile is swallowed too, as there is no recording for it to close.
    if (level.m_refusedBlockDepth > 0) {
        if (is(word, "if") || is(word, "while")) {
            ++level.m_refusedBlockDepth;
        } else if (is(word, "endIf") || is(word, "endWhile")) {
            --level.m_refusedBlockDepth;
        }
        return done(code);
    }

    // In an untaken branch a nested if is counted without opening a level, so that its else,
    // elseIf and endIf are not taken for this block's own. At count 0 those three go on to
    // conditionStatement, which can switch the branch or close the block.
    if (level.m_inIf && !level.m_branchActive) {
        if (is(word, "if")) {
            ++level.m_skippedIfDepth;
            return done(code);
        }
        if (is(word, "endIf")) {
            if (level.m_skippedIfDepth == 0) return false;  // closes this level's block
            --level.m_skippedIfDepth;
            return done(code);
        }
        if (is(word, "elseIf") || is(word, "else")) return level.m_skippedIfDepth > 0 ? done(code) : false;
        return done(code);
    }

    if (level.m_recordingLoop) {
        // The line is stored before it is examined, so the loop's own endWhile is recorded as well
        // and loopStatement has to take it off. Comments have returned earlier and never enter the
        // body.
        level.m_loopLines.push_back(line.text);
        if (is(word, "while")) {
            ++level.m_nestedLoopCount;
            return done(code);
        }
        if (is(word, "endWhile")) {
            if (level.m_nestedLoopCount == 0) return false;  // the loop's closing line
            --level.m_nestedLoopCount;
            return done(code);
        }
        return done(code);
    }

    if (is(word, "return")) {
        if (topLevel) return fail(line, code, "\"return\" not allowed on the highest level!");
        // The mark applies to the current level only; inside an if, that is the level the if
        // opened, not the one around it.
        level.m_returned = true;
        return done(code);
    }
    if (is(word, "quit") || is(word, "exit")) {
        if (ConsoleQuitHandler handler = console.getQuitHandler()) handler();
        line.result = "*** Game will exit! ***";
        code = CLCShowResult;
        return true;
    }
    return false;
}

bool ConsoleScriptStatements::loopStatement(OldConsole& console, ConsoleLine& line, int32_t& code) {
    const std::string_view word = line.firstWord;
    if (is(word, "while")) {
        if (console.levelIndex() == 0) return fail(line, code, "\"while\" not allowed on the highest level!");
        const char* message = nullptr;
        if (!checkCondition(line, "\"while\" requires a expression!", message)) return fail(line, code, message);
        // This test only finds conditions that cannot be evaluated. Its truth is not used, since
        // endWhile tests again before each pass.
        bool truth = false;
        if (!console.evaluateCondition(line.substituted[0], line.substituted[1], line.substituted[2], truth,
                                       line.result)) {
            code = CLCError;
            return true;
        }
        ScriptLevel& level = console.currentLevel();
        // Every pass needs a level above this one; without it the body is passed over, never run here.
        if (console.levelIndex() >= c_scriptLevelCount - 1) {
            level.m_refusedBlockDepth = 1;
            return fail(line, code, "No script level left for \"while\", its body is skipped!");
        }
        // The raw tokens are kept so that every pass substitutes them afresh and sees values the
        // body has changed. Missing tokens become empty, which the evaluator takes as absent.
        for (int32_t i = 0; i < 3; ++i) level.m_loopCondition[i] = i < line.tokenCount ? line.raw[i] : std::string();
        level.m_loopLines.clear();
        level.m_nestedLoopCount = 0;
        level.m_recordingLoop = true;
        return done(code);
    }

    if (!is(word, "endWhile")) return false;
    if (line.tokenCount > 0) return fail(line, code, "\"endWhile\" takes no arguments!");
    ScriptLevel& level = console.currentLevel();
    if (!level.m_recordingLoop) return fail(line, code, "Can not have a \"endWhile\" without a \"while\"!");
    // Recording ends before the first pass, so no early return below can leave it on.
    level.m_recordingLoop = false;
    // The last recorded line is the closing endWhile itself, which the passes must not run.
    if (!level.m_loopLines.empty()) level.m_loopLines.pop_back();

    // The passes run over a copy: a body may reach this level's record through the lines it runs.
    std::vector<std::string> body;
    body.reserve(level.m_loopLines.size());
    for (const std::string& recorded : level.m_loopLines) body.push_back(recorded + '\n');
    const std::string condition[3] = {level.m_loopCondition[0], level.m_loopCondition[1], level.m_loopCondition[2]};
    // Each pass goes back to this level even when the body leaves more than one open, as an if
    // without its endIf does.
    const int32_t loopIndex = console.levelIndex();

    std::string values[3];
    // The condition is tested before each pass, at most 1000 times. If it is false on the
    // thousandth test, after 999 passes, the loop still ends quietly.
    for (int32_t passesLeft = c_maxLoopPasses; passesLeft > 0; --passesLeft) {
        for (int32_t i = 0; i < 3; ++i) {
            if (!console.substituteWord(condition[i], values[i], line.result)) {
                code = CLCError;
                return true;
            }
        }
        bool truth = false;
        if (!console.evaluateCondition(values[0], values[1], values[2], truth, line.result)) {
            code = CLCError;
            return true;
        }
        if (!truth) return done(code);
        // A pass counts on the run's budget even when its body is empty.
        if (!console.countRunLine()) return done(code);
        if (!console.pushScriptLevel()) return fail(line, code, "No script level left for a pass of \"while\"!");
        // Answers of body lines go to the scratch result, not to this line's, and the returned
        // codes are not looked at, so a failing line does not end the pass.
        for (const std::string& bodyLine : body) {
            console.executeString(bodyLine, consoleScratchResult, false, false, false, false, false);
        }
        while (console.levelIndex() > loopIndex) console.popScriptLevel();
        if (console.isRunStopped()) return done(code);
    }
    return fail(line, code, "Number of loops in while loop exceeded 1000, breaking!!");
}

bool ConsoleScriptStatements::conditionStatement(OldConsole& console, ConsoleLine& line, int32_t& code) {
    const std::string_view word = line.firstWord;
    ScriptLevel& level = console.currentLevel();
    const char* message = nullptr;

    if (is(word, "if")) {
        if (console.levelIndex() == 0) return fail(line, code, "\"if\" not allowed on the highest level!");
        if (!checkCondition(line, "\"if\" requires a expression!", message)) return fail(line, code, message);
        bool truth = false;
        if (!console.evaluateCondition(line.substituted[0], line.substituted[1], line.substituted[2], truth,
                                       line.result)) {
            code = CLCError;
            return true;
        }
        if (!console.pushScriptLevel()) {
            // No level was opened, so the count goes on the level that holds the if, where
            // applyBlockRules uses it to pass over the block up to its endIf.
            level.m_refusedBlockDepth = 1;
            return fail(line, code, "No script level left for \"if\", its block is skipped!");
        }
        ScriptLevel& block = console.currentLevel();
        block.m_inIf = true;
        // m_branchActive tells whether lines run now, m_branchTaken whether a branch has been
        // chosen so far. For a false if, a true elseIf and an else, active goes false, true, false
        // and taken goes false, true, true.
        block.m_branchActive = truth;
        block.m_branchTaken = truth;
        return done(code);
    }
    if (is(word, "endIf")) {
        if (line.tokenCount > 0) return fail(line, code, "\"endIf\" takes no arguments!");
        if (!level.m_inIf) return fail(line, code, "Can not have an \"endIf\" without an \"if\"!");
        console.popScriptLevel();
        return done(code);
    }
    if (is(word, "else")) {
        if (line.tokenCount > 0) return fail(line, code, "\"else\" takes no arguments!");
        if (!level.m_inIf) return fail(line, code, "Can not have an \"else\" without an \"if\"!");
        if (level.m_elseSeen) return fail(line, code, "Can not have an \"else\" after an \"else\"!");
        level.m_branchActive = !level.m_branchTaken;
        level.m_elseSeen = true;
        return done(code);
    }
    if (is(word, "elseIf")) {
        if (!level.m_inIf) return fail(line, code, "Can not have an \"elseIf\" without an \"if\"!");
        if (level.m_elseSeen) return fail(line, code, "Can not have an \"elseIf\" after an \"else\"!");
        if (!checkCondition(line, "\"elseIf\" requires a expression!", message)) return fail(line, code, message);
        // Once a branch has been chosen, later conditions are not evaluated, though their token
        // count is still checked.
        if (level.m_branchTaken) {
            level.m_branchActive = false;
            return done(code);
        }
        bool truth = false;
        if (!console.evaluateCondition(line.substituted[0], line.substituted[1], line.substituted[2], truth,
                                       line.result)) {
            // Both flags are still false here, so a condition that cannot be evaluated leaves its
            // branch skipped.
            code = CLCError;
            return true;
        }
        level.m_branchActive = truth;
        level.m_branchTaken = truth;
        return done(code);
    }
    return false;
}

bool ConsoleScriptStatements::aliasStatement(OldConsole& console, ConsoleLine& line, int32_t& code) {
    const std::string_view word = line.firstWord;
    const int32_t n = line.tokenCount;
    ConsoleNameMap& aliases = console.aliases();

    if (is(word, "alias")) {
        if (n == 2) {
            code = console.defineAlias(line.substituted[0], line.substituted[1], line.result);
            return true;
        }
        if (n != 1) return fail(line, code, "Wrong syntax!: most have 2 arg.");
        const auto it = aliases.find(line.substituted[0]);
        if (it == aliases.end()) return done(code);
        // Passwords are masked only in what is shown; the stored text stays complete.
        line.result = "Alias: " + it->first + " = \"" + maskConsolePasswords(it->second) + "\"";
        code = CLCShowResult;
        return true;
    }
    if (is(word, "listalias")) {
        if (n != 0) return fail(line, code, "Wrong syntax!");
        for (const auto& [name, text] : aliases)
            console.print("Alias: " + name + " = \"" + maskConsolePasswords(text) + "\"");
        return done(code);
    }
    if (is(word, "unalias")) {
        if (n != 1) return fail(line, code, "Wrong syntax!: most have 1 arg.");
        const auto it = aliases.find(line.substituted[0]);
        // An unknown name is no error. Removal is also what makes room for a new text, since
        // defineAlias keeps an existing one.
        if (it != aliases.end()) aliases.erase(it);
        return done(code);
    }
    return false;
}

}  // namespace kesk::orn2::io
