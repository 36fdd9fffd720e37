/*
 * Keeps the server's settings as static console objects that each describe one setting completely:
 * its command, its default, its line in the settings script, and where the server report and the
 * game server take it. A console line passes through parseArgument, which may refuse it, then
 * execute, which limits or cleans the value and stores it in the set-up's ServerSettings record.
 * Saving, resetting, reporting and pushing to the game are separate passes over the same objects,
 * so a new setting needs just one declaration here. The vote properties differ in that their
 * values live in the running game server's rules and not in the record. Declaration order matters,
 * because it fixes the order of the saved lines.
 */
#include "VDMainNewRend/GameSettings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <type_traits>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleNames.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Game/GameServer/GameServer.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

// The list is a function-local static, so it is constructed on first use. The command objects at
// the end of the file take it in their constructors during static initialisation, and this way it
// exists before the first of them.
orn2::ConsoleObjectList& gameSettingsCommands() {
    static orn2::ConsoleObjectList list;
    return list;
}

bool registerGameSettingsCommands() { return orn2::consoleRegistry.registerConsoleObjects(gameSettingsCommands()); }

// The result is all or nothing: on success `out` holds the whole script and `refused` is empty, on
// failure `out` is empty and `refused` says what stopped it. A caller can therefore never write
// half a script over a good one by using `out` after a failure.
bool buildServerSettingsScript(const ServerSettings& settings, std::string& out, std::string& refused) {
    out.clear();
    refused.clear();
    forEachSetting([&](const DeclaredSetting& setting) {
        // Once one setting has refused, the empty check skips the rest, so `refused` keeps the
        // first name and later settings do not overwrite it.
        if (refused.empty() && !setting.appendSettingLines(settings, out)) refused = setting.getSettingName();
    });
    // The length of the lines is checked again here for the whole text, because parseArgument
    // measures only values that arrive as console text, while a record can also be filled directly
    // by code.
    if (refused.empty() && fitsConsoleLines(out)) return true;
    if (refused.empty()) refused = "a line longer than the console reads";
    out.clear();
    return false;
}

// The vote properties share one list with the other commands, so the cast picks them out and
// passes over the rest. The values come from `votes` and not from a running game server, so the
// lines can be built without one.
std::string buildVoteSettingsLines(const AdminVoteSettings& votes) {
    std::string lines;
    for (orn2::ConsoleObject* command : gameSettingsCommands())
        if (const DeclaredVoteSetting* setting = dynamic_cast<const DeclaredVoteSetting*>(command))
            setting->appendSettingLines(votes, lines);
    return lines;
}

// Drops the name of the refusing setting. A record that cannot be written comes back as an empty
// string, so a caller that has to tell why needs the form with `refused`.
std::string buildServerSettingsScript(const ServerSettings& settings) {
    std::string text;
    std::string refused;
    buildServerSettingsScript(settings, text, refused);
    return text;
}

// The defaults come from the `initial` values of the declarations at the end of this file, so
// those statics must already be constructed when a record is made. A record made earlier would
// lack the defaults of the settings not yet declared.
ServerSettings::ServerSettings() {
    forEachSetting([this](const DeclaredSetting& setting) { setting.applyDefault(*this); });
}

namespace {

// Takes an unsigned char so that bytes from 0x80 up, as in accented letters, compare as large
// values and count as text. As a signed char they would be negative and fall under 0x20.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A std::set iterates in sorted order, so equal sets give equal text whatever order the names were
// typed in: "b a" is read back as "a, b". parseModNames turns the joined text into the same set
// again.
std::string joinModNames(const std::set<std::string>& mods) {
    std::string joined;
    for (const std::string& mod : mods) {
        if (!joined.empty()) joined += ", ";
        joined += mod;
    }
    return joined;
}

// Only a space or a comma separates names; other characters that are not letters or digits are
// dropped without ending the name. "My-Mod, other" thus gives the two names "mymod" and "other".
// Duplicates, also those differing only in case, fall together in the set.
std::set<std::string> parseModNames(const std::string& text) {
    std::set<std::string> mods;
    std::string token;
    for (unsigned char c : text) {
        if (c == ' ' || c == ',') {
            // Two separators in a row, such as the ", " that joinModNames writes, leave an empty
            // token between them, which must not become a name.
            if (!token.empty()) mods.insert(orn2::toLowerCase(token));
            token.clear();
        } else if (std::isalnum(c)) {
            token.push_back(static_cast<char>(c));
        }
    }
    // The last name has no separator after it, so the loop leaves it in `token`.
    if (!token.empty()) mods.insert(orn2::toLowerCase(token));
    return mods;
}

}  // namespace

// Removes what would break a quoted script text: a quote would end it early and a newline would
// split the line. Spaces stay, so `My "best" server` becomes `My best server`.
std::string cleanQuotedSettingText(const std::string& text) {
    std::string clean;
    for (unsigned char c : text)
        if (!isControl(c) && c != '"') clean.push_back(static_cast<char>(c));
    return clean;
}

// For values that must stay one bare word, spaces go as well: "my host" becomes "myhost". A space
// left in would make getScriptTextForm answer Quoted, and a setting saved bare would then refuse
// the whole script.
std::string cleanWordSettingText(const std::string& text) {
    std::string clean;
    for (unsigned char c : text)
        if (!isControl(c) && c != '"' && c != ' ') clean.push_back(static_cast<char>(c));
    return clean;
}

// Decides how a text can stand in a script line so that the console reads the same text back: as a
// bare word, only between quotes, or not at all.
ScriptTextForm getScriptTextForm(std::string_view text) {
    // A text that looks like a variable name, a constant name or the "->" sign means something
    // else to the console than its own characters. It is refused outright and not merely quoted.
    if (orn2::consolenames::isVariableName(text) || orn2::consolenames::isConstantName(text) || text == "->")
        return ScriptTextForm::Refused;
    // An empty text counts as blank, since a bare empty word would leave no argument on the line;
    // written as "" it stays visible.
    bool blank = text.empty();
    for (unsigned char c : text) {
        // Neither a control character nor a quote can be carried inside quotes, so one of them
        // settles the answer at once. A tab is among the control characters and is refused, unlike
        // a space.
        if (isControl(c) || c == '"') return ScriptTextForm::Refused;
        if (c == ' ') blank = true;
    }
    return blank ? ScriptTextForm::Quoted : ScriptTextForm::Word;
}

// `alwaysQuoted` adds quotes to a text that could stand bare, but does not rescue a refused one.
// With it, `abc` is written as `"abc"`; without it, `abc` stays bare and `a b` still gets its
// quotes. On refusal `out` is left as it was.
bool appendScriptText(std::string& out, std::string_view text, bool alwaysQuoted) {
    const ScriptTextForm form = getScriptTextForm(text);
    if (form == ScriptTextForm::Refused) return false;
    const bool quoted = alwaysQuoted || form == ScriptTextForm::Quoted;
    if (quoted) out += '"';
    out += text;
    if (quoted) out += '"';
    return true;
}

// Checks each line of the text by itself, not counting its newline. An empty text fits, and a last
// line without a newline is measured like the others.
bool fitsConsoleLines(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // When no newline is left, the rest of the text is the line to measure. A line of exactly
        // c_consoleMaxLineLength characters still fits.
        if ((end == std::string_view::npos ? text.size() : end) > orn2::io::c_consoleMaxLineLength) return false;
        if (end == std::string_view::npos) break;
        // Steps past the line and its newline. A text that ends in a newline leaves an empty view
        // here, which ends the loop without a further line being counted.
        text.remove_prefix(end + 1);
    }
    return true;
}

// The table is indexed by the enum value, so its order must follow the enumerators; a new type
// needs its name at the matching place. The bound check keeps CTNumTypes and anything above it
// from reading past the table.
const char* getConnectionTypeName(ConnectionType type) {
    static const char* const names[] = {"CTConnecting",   "CTModem28Kbps",  "CTModem56Kbps",
                                        "CTCable128Kbps", "CTCable256Kbps", "CTLanT1"};
    return type < CTNumTypes ? names[type] : "CTNumTypes";
}

// Searches the names that getConnectionTypeName gives, so both directions share one table and a
// saved value reads back as itself. The match is exact, including case. CTNumTypes is the answer
// for a word that names no type.
ConnectionType parseConnectionType(std::string_view word) {
    for (uint32_t type = CTConnecting; type < CTNumTypes; ++type)
        if (word == getConnectionTypeName(static_cast<ConnectionType>(type))) return static_cast<ConnectionType>(type);
    return CTNumTypes;
}

// Underscores turn into spaces, so a line can be typed without quotes: `Welcome_to_us` is kept as
// `Welcome to us`.
void Setup::setServerWelcomeMessage(int32_t index, const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '_') c = ' ';
    ServerSettings& settings = serverSettings();
    // Lines must arrive in order, each at the index just after the last one in use. With two lines
    // set only index 2 is taken; index 0, 1 or 3 changes nothing. This keeps the lines below
    // welcomeLineCount free of gaps, which saving relies on, and the bounds check keeps the index
    // inside the array.
    if (index < 0 || index >= c_maxWelcomeLines || index != settings.welcomeLineCount) return;
    settings.welcomeLines[index] = cleanQuotedSettingText(line);
    settings.welcomeLineCount = index + 1;
}

// The check is reported as 0 while the current mod is among the unpure ones. The stored field is
// not changed, so the configured value applies again as soon as another mod runs or the list
// changes. The lower-casing matches the form in which parseModNames stores the names.
int32_t Setup::getServerContentCheck() const {
    const ServerSettings& settings = getServerSettings();
    return settings.unpureMods.count(orn2::toLowerCase(m_currentModName)) ? 0 : settings.contentCheck;
}

// Replaces the whole set and does not add to it; an empty text clears it.
void Setup::setServerUnpureMods(const std::string& text) { serverSettings().unpureMods = parseModNames(text); }

std::string Setup::getServerUnpureMods() const { return joinModNames(getServerSettings().unpureMods); }

void Setup::saveServerSettings() { writeServerSettings(ServerSettings(getServerSettings())); }

namespace gamesettings {
namespace {

using orn2::ConsoleBindingBase;
using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleObjectList;
using orn2::ConsoleProperty;
using orn2::ConsoleTarget;
using orn2::ConsoleTypeName;

// Every command here is active while the set-up exists.
Setup* currentSetup() { return setup; }

void appendValue(std::string& out, int32_t value) { out += std::to_string(value); }
// Written as a digit and not as a word.
void appendValue(std::string& out, bool value) { out += value ? '1' : '0'; }
// "%f" gives six decimals and no exponent, so 0.5 is saved as 0.500000. Digits beyond the sixth
// decimal are lost over a save and a load.
void appendValue(std::string& out, float value) { out += orn2::formatString("%f", static_cast<double>(value)); }
// An enum value needs this overload of its own to be saved by name, which is the form
// parseConnectionType understands.
void appendValue(std::string& out, ConnectionType value) { out += getConnectionTypeName(value); }

// How a setting appears in the settings script.
enum class Saved { No, Bare, Quoted };

// A value whose line in the settings script the console could not read back is refused when it is set: kept, it
// would stop every later save of the whole file. `text` is the value as the line holds it.
bool fitsSavedLine(std::string_view command, std::string_view text, bool quoted) {
    // Counts the command, one space, the text and, if quoted, its two quotes. For
    // "game.serverName" with a ten-character name that is 15 + 1 + 10 + 2 = 28. The newline is not
    // counted, in step with fitsConsoleLines.
    const size_t length = command.size() + 1 + text.size() + (quoted ? 2 : 0);
    if (length <= orn2::io::c_consoleMaxLineLength) return true;
    VD_LOG_AT(orn2::c_DTWarning, "VDMainNewRend/GameSettings")
        << command << " not set: its line in the settings script would be " << length
        << " characters long, more than the " << orn2::io::c_consoleMaxLineLength << " the console reads";
    return false;
}

// A plain function pointer, so a declaration can leave it null when the game server has no rule to
// take the value.
template <typename V>
using GamePush = void (*)(GameServer&, const V&);

// Hands a value to a rule of the game server's record, in the rule's type; a percentage goes over as a ratio.
template <auto Rule, bool Ratio>
struct ToRule {
    // Stateless, so its address can serve as a GamePush. `V` is the setting's own type, and the
    // conversion to the rule's type happens here, which lets an integer setting feed a rule of
    // another type.
    template <typename V>
    static void push(GameServer& game, const V& value) {
        // Dividing by 100.0f keeps the fraction: a setting of 75 arrives as 0.75, where an integer
        // division would give 0.
        if constexpr (Ratio)
            game.setRule<Rule>(static_cast<float>(value) / 100.0f);
        else
            game.setRule<Rule>(static_cast<RuleValue<Rule>>(value));
    }
    // Lets a declaration write just `toRule<&GR::spawnDelay>`. The compiler takes `V` from the
    // type of the `push` member being initialised, so the setting's type need not be repeated.
    template <typename V>
    operator GamePush<V>() const {
        return &push<V>;
    }
};
template <auto Rule>
constexpr ToRule<Rule, false> toRule{};
template <auto Rule>
constexpr ToRule<Rule, true> toRuleAsRatio{};

// One setting of the record, declared once: console name, field, default, what a value set is held to, how it
// is saved, whether a load's reset keeps it, and where the report and the game server take it.
template <typename V>
struct Declaration {
    // Without the "game." prefix, which the saving and the length check put in front themselves.
    const char* name;
    V ServerSettings::*field;
    // A declaration that leaves this out starts at zero, false or an empty text. It goes into the
    // record unchecked, so it must itself lie between `low` and `high`.
    V initial{};
    Saved saved = Saved::Bare;
    // When false, a load starts the setting from `initial`, so a script without its line leaves
    // the default and not the value from before.
    bool keptOverReset = false;
    // Integers only.
    int32_t low = std::numeric_limits<int32_t>::min();
    // Must not be less than `low`, since std::clamp requires ordered bounds.
    int32_t high = std::numeric_limits<int32_t>::max();
    // Texts only.
    std::string (*clean)(const std::string&) = nullptr;
    // Through the set-up, where setting or reading the value means more than the field.
    void (*set)(Setup&, const V&) = nullptr;
    // Changes only what the console answers. Saving, the report and the push read the field
    // itself, so a password shown as "****" is still saved in full.
    V (*get)(const Setup&) = nullptr;
    // Null leaves the report without this setting's value; reportValue then does nothing.
    V ServerReportSettings::*report = nullptr;
    GamePush<V> push = nullptr;
};

// The console property of a declared setting, and every other use of it.
template <typename V>
class SettingProperty final : public ConsoleBindingBase<Setup>, public DeclaredSetting {
public:
    // Takes zero to one argument: without one the command reads the setting, with one it writes
    // it.
    SettingProperty(ConsoleObjectList& list, const Declaration<V>& declaration)
        : ConsoleBindingBase<Setup>(list, orn2::CBKProperty, declaration.name, ConsoleTarget<Setup>(&currentSetup), 0,
                                    1, ConsoleTypeName<V>::value,
                                    std::array<const char*, 1>{ConsoleTypeName<V>::value}.data()),
          m_declaration(declaration) {
        // A text that is not saved keeps this standard conversion, as it has no script line whose
        // length would need checking.
        setConversion<V>(0);
        // A saved text comes through parseArgument, which checks the length of its line.
        if constexpr (std::is_same_v<V, std::string>)
            if (declaration.saved != Saved::No) m_conversionFlags[0] = -1;
    }

    // One command both reads and writes, told apart by the number of arguments. Without a set-up
    // there is no record to work on, so it returns null before touching anything.
    void* execute() override {
        Setup* target = m_target.get();
        if (!target) return nullptr;
        const Declaration<V>& d = m_declaration;
        if (m_argumentCount == 0) {
            // A getter takes precedence over the field. The value is copied into a member because
            // the caller receives a pointer to it, which must stay valid after this method
            // returns.
            m_result = d.get ? d.get(*target) : target->getServerSettings().*d.field;
            m_hasResult = true;
            return &m_result;
        }
        // Clears the mark of an earlier read, so that resultToString does not show an old value as
        // the answer to a write.
        m_hasResult = false;
        // The value is limited or cleaned before it is stored, so both a set function and the
        // field receive the final form. "game.serverMaxPlayers 100" therefore stores 64.
        const V value = held(argument<V>(0));
        // A set function replaces the plain store and is then responsible for updating the record
        // itself.
        if (d.set)
            d.set(*target, value);
        else
            target->serverSettings().*d.field = value;
        return nullptr;
    }

    std::string resultToString() override { return orn2::consolebinding::resultText(m_hasResult, m_result); }

    // Positions count from 1 while the argument arrays count from 0, so position 1 belongs to
    // entry 0.
    bool parseArgument(int32_t position, const std::string& argument, int32_t) override {
        if (position != 1) return true;
        if constexpr (std::is_same_v<V, std::string>) {
            // Measures the cleaned text, since that is what the script will hold: characters that
            // cleaning removes do not count against the limit.
            if (!fitsSavedLine(std::string("game.") + m_declaration.name, held(argument),
                               m_declaration.saved == Saved::Quoted))
                return false;
            // The text is kept as typed, and execute cleans it again through held(). It must sit
            // in a member because m_argumentValues holds only a pointer to it, which execute
            // follows later.
            m_value = argument;
            m_argumentValues[0] = &m_value;
            return true;
        } else {
            return readArgument(0, argument, m_value);
        }
    }

    const char* getSettingName() const override { return m_declaration.name; }

    // Writes the field directly, bypassing held() and a set function, so that a bare record can be
    // filled while no set-up exists.
    void applyDefault(ServerSettings& settings) const override {
        settings.*m_declaration.field = m_declaration.initial;
    }

    // Moves the value, so `from` is a record about to be discarded. It has to run after
    // applyDefault on `to`, or the default would overwrite what was kept.
    void keepOverReset(ServerSettings& from, ServerSettings& to) const override {
        if (m_declaration.keptOverReset) to.*m_declaration.field = std::move(from.*m_declaration.field);
    }

    // Returns false only when the record holds a text that no script line could carry. A setting
    // that is not saved returns true and adds nothing, so it never holds up the rest of the
    // script.
    bool appendSettingLines(const ServerSettings& settings, std::string& out) const override {
        const Declaration<V>& d = m_declaration;
        if (d.saved == Saved::No) return true;
        std::string line = "game.";
        line += d.name;
        line += ' ';
        if constexpr (std::is_same_v<V, std::string>) {
            // A quoted text always gets its quotes, so an empty one is written as "". An empty
            // bare text leaves just the command name and a space on its line.
            const std::string& text = settings.*d.field;
            if (d.saved == Saved::Quoted) {
                if (!appendScriptText(line, text, true)) return false;
            } else if (!text.empty()) {
                // A bare value that is no longer one word would read back as another.
                if (getScriptTextForm(text) != ScriptTextForm::Word) return false;
                line += text;
            }
        } else {
            appendValue(line, settings.*d.field);
        }
        line += '\n';
        // The line is put together apart and added only when complete, so a refusal leaves no
        // started line in `out`.
        out += line;
        return true;
    }

    void reportValue(const ServerSettings& settings, ServerReportSettings& report) const override {
        if (m_declaration.report) report.*m_declaration.report = settings.*m_declaration.field;
    }

    // Hands over the value held in the record. Storing a value in the field and pushing it are
    // separate steps, so the game server learns of a changed field when this pass runs.
    void pushValue(const ServerSettings& settings, GameServer& game) const override {
        if (m_declaration.push) m_declaration.push(game, settings.*m_declaration.field);
    }

private:
    // Brings a value into the form the record may hold: integers are clamped to `low` and `high`,
    // texts go through `clean` if there is one, and other types are kept as given. With `.low =
    // 0`, as for serverNumReservedSlots, -3 becomes 0. It is used for the length check as well as
    // the store, so both see the same value.
    V held(const V& value) const {
        if constexpr (std::is_same_v<V, int32_t>)
            return std::clamp(value, m_declaration.low, m_declaration.high);
        else if constexpr (std::is_same_v<V, std::string>)
            return m_declaration.clean ? m_declaration.clean(value) : value;
        else
            return value;
    }

    // A copy, since the declarations further down are passed as temporaries that are gone once the
    // constructor returns.
    Declaration<V> m_declaration;
    // Storage for the parsed argument between parseArgument and execute.
    V m_value{};
    V m_result{};
};

// "game.setServerWelcomeMessage" (index, text): appends a line; saved as one line per line in use. A reset
// keeps the texts and starts the count again.
class WelcomeMessageCommand final : public ConsoleBindingBase<Setup>, public DeclaredSetting {
public:
    // Both the index and the text are required, so this command cannot be used to read a line
    // back.
    explicit WelcomeMessageCommand(ConsoleObjectList& list)
        : ConsoleBindingBase<Setup>(list, orn2::CBKMethod, "setServerWelcomeMessage",
                                    ConsoleTarget<Setup>(&currentSetup), 2, 2, "void",
                                    std::array<const char*, 2>{"int", "std::string"}.data()) {
        setConversion<int32_t>(0);
        // The text comes through parseArgument, which checks the length of its line.
        m_conversionFlags[1] = -1;
    }

    // The index and text go to the set-up, which ignores an index out of turn. The command gives
    // no answer in that case either.
    void* execute() override {
        Setup* target = m_target.get();
        m_hasResult = false;
        if (target && m_argumentCount == 2)
            target->setServerWelcomeMessage(argument<int32_t>(0), argument<std::string>(1));
        return nullptr;
    }

    bool parseArgument(int32_t position, const std::string& argument, int32_t) override {
        // The index is parsed into a member first because the length check of the text needs it:
        // the number is part of the saved line, and "10" takes one character more than "9".
        if (position == 1) return readArgument(0, argument, m_index);
        if (!fitsSavedLine(orn2::formatString("game.setServerWelcomeMessage %d", m_index),
                           cleanQuotedSettingText(argument), true))
            return false;
        // Stored as typed; the set-up turns underscores into spaces and cleans the text. The swap
        // does not alter the length, so the check above still holds for the stored line.
        m_text = argument;
        m_argumentValues[1] = &m_text;
        return true;
    }

    const char* getSettingName() const override { return m_methodName; }

    void applyDefault(ServerSettings& settings) const override {
        for (std::string& line : settings.welcomeLines) line.clear();
        settings.welcomeLineCount = 0;
    }

    // Only the texts move; the count in `to` stays at the 0 that applyDefault gave it. After two
    // lines were in use, the next load can set index 0 again, and a kept text beyond the count is
    // neither saved nor in use until its index is set.
    void keepOverReset(ServerSettings& from, ServerSettings& to) const override {
        for (int32_t i = 0; i < c_maxWelcomeLines; ++i) to.welcomeLines[i] = std::move(from.welcomeLines[i]);
    }

    // Writes the lines below the count, numbered from 0, so that reading them back in order passes
    // the set-up's sequence check. With no line in use it adds nothing and still succeeds.
    bool appendSettingLines(const ServerSettings& settings, std::string& out) const override {
        std::string lines;
        for (int32_t i = 0; i < settings.welcomeLineCount && i < c_maxWelcomeLines; ++i) {
            lines += orn2::formatString("game.setServerWelcomeMessage %d ", i);
            if (!appendScriptText(lines, settings.welcomeLines[i], true)) return false;
            lines += '\n';
        }
        // Added in one go after the loop, so a refused third line does not leave the first two
        // behind.
        out += lines;
        return true;
    }

    void reportValue(const ServerSettings&, ServerReportSettings&) const override {}
    void pushValue(const ServerSettings&, GameServer&) const override {}

private:
    int32_t m_index = 0;
    std::string m_text;
};

// "game.serverUnpureMods": a text of mod names in, the set of their lower-case names kept, the names joined with
// ", " read and saved. A reset keeps them.
class UnpureModsProperty final : public ConsoleBindingBase<Setup>, public DeclaredSetting {
public:
    // Like the other properties it reads without an argument and writes with one, but needs its
    // own class because the record holds a set while the console deals in text.
    explicit UnpureModsProperty(ConsoleObjectList& list)
        : ConsoleBindingBase<Setup>(list, orn2::CBKProperty, "serverUnpureMods", ConsoleTarget<Setup>(&currentSetup),
                                    0, 1, "std::string", std::array<const char*, 1>{"std::string"}.data()) {
        // The text comes through parseArgument, which checks the length of its line.
        m_conversionFlags[0] = -1;
    }

    void* execute() override {
        Setup* target = m_target.get();
        if (!target) return nullptr;
        if (m_argumentCount == 0) {
            m_result = target->getServerUnpureMods();
            m_hasResult = true;
            return &m_result;
        }
        m_hasResult = false;
        target->setServerUnpureMods(argument<std::string>(0));
        return nullptr;
    }

    bool parseArgument(int32_t position, const std::string& argument, int32_t) override {
        if (position != 1) return true;
        // Measures the joined names and not the typed text, because the two can differ in length:
        // "a,b" is three characters but is saved as the four of "a, b", while "a a a" shrinks to
        // "a".
        if (!fitsSavedLine("game.serverUnpureMods", joinModNames(parseModNames(argument)), true)) return false;
        // Keeps the typed text; execute hands it to the set-up, which parses it again into the
        // set.
        m_text = argument;
        m_argumentValues[0] = &m_text;
        return true;
    }

    std::string resultToString() override { return orn2::consolebinding::resultText(m_hasResult, m_result); }

    const char* getSettingName() const override { return m_methodName; }

    void applyDefault(ServerSettings& settings) const override { settings.unpureMods.clear(); }

    void keepOverReset(ServerSettings& from, ServerSettings& to) const override {
        to.unpureMods = std::move(from.unpureMods);
    }

    // An empty set is still written, as a quoted empty text, which reads back as an empty set. The
    // quotes are needed because two names are joined with a comma and a space.
    bool appendSettingLines(const ServerSettings& settings, std::string& out) const override {
        std::string line = "game.serverUnpureMods ";
        if (!appendScriptText(line, joinModNames(settings.unpureMods), true)) return false;
        out += line + '\n';
        return true;
    }

    void reportValue(const ServerSettings&, ServerReportSettings&) const override {}
    void pushValue(const ServerSettings&, GameServer&) const override {}

private:
    std::string m_text;
    std::string m_result;
};

// An "admin" vote property: one field of the votes of the game server's rules, read and written there, and saved
// as one bare line of the admin settings. Active while a game server exists.
template <typename V>
class VoteSettingProperty final : public ConsoleBindingBase<GameServer>, public DeclaredVoteSetting {
public:
    // The target is the running game server and not the set-up, so these commands do nothing while
    // no game server exists, and their values have no place in the ServerSettings record.
    VoteSettingProperty(ConsoleObjectList& list, const char* name, V AdminVoteSettings::*field)
        : ConsoleBindingBase<GameServer>(list, orn2::CBKProperty, name, ConsoleTarget<GameServer>(&runningGameServer),
                                         0, 1, ConsoleTypeName<V>::value,
                                         std::array<const char*, 1>{ConsoleTypeName<V>::value}.data()),
          m_field(field) {
        setConversion<V>(0);
    }

    void* execute() override {
        GameServer* target = m_target.get();
        if (!target) return nullptr;
        if (m_argumentCount == 0) {
            m_result = target->getRules().votes.*m_field;
            m_hasResult = true;
            return &m_result;
        }
        m_hasResult = false;
        // All votes form a single rule, so the current ones are copied, one field is changed and
        // the whole is set again. This leaves the other votes as they were and sends the change
        // through setRule, not around it.
        AdminVoteSettings votes = target->getRules().votes;
        // The value is stored as read; no range is applied here, unlike the integer settings of
        // the record.
        votes.*m_field = argument<V>(0);
        target->setRule<&GameRules::votes>(votes);
        return nullptr;
    }

    std::string resultToString() override { return orn2::consolebinding::resultText(m_hasResult, m_result); }

    bool parseArgument(int32_t position, const std::string& argument, int32_t) override {
        return position != 1 || readArgument(0, argument, m_value);
    }

    // Returns nothing because numbers and switches have no form the script would refuse. A voting
    // time of 60 becomes the line "admin.votingTime 60.000000".
    void appendSettingLines(const AdminVoteSettings& votes, std::string& out) const override {
        out += "admin.";
        out += m_methodName;
        out += ' ';
        appendValue(out, votes.*m_field);
        out += '\n';
    }

private:
    V AdminVoteSettings::*m_field;
    V m_value{};
    // Holds the last value read, since execute returns a pointer to it.
    V m_result{};
};

// Setters and getters with more to them than the field.
void setDedicated(Setup& s, const bool& v) { s.setServerDedicated(v); }
// Goes through the set-up's own setter, which replaces the direct store into the record.
void setConnectionType(Setup& s, const ConnectionType& v) { s.setServerMaxAllowedConnectionType(v); }
// A password is never shown: reading it tells only whether one is set.
std::string masked(const std::string& password) { return password.empty() ? std::string() : "****"; }
std::string getPassword(const Setup& s) { return masked(s.getServerSettings().password); }
std::string getReservedPassword(const Setup& s) { return masked(s.getServerSettings().reservedPassword); }
// Gives the check in force for the current mod, which can be 0 while the record and the settings
// script hold another value.
int32_t getContentCheck(const Setup& s) { return s.getServerContentCheck(); }
std::string getSecretKey(const Setup& s) { return masked(s.getServerSettings().gameSpySecretKey); }

using Int = SettingProperty<int32_t>;
using Bool = SettingProperty<bool>;
using Float = SettingProperty<float>;
using Text = SettingProperty<std::string>;
using S = ServerSettings;
using R = ServerReportSettings;
using GR = GameRules;

// Must stand before the objects below: statics in one source file are initialised in the order of
// their definition, and each constructor uses this reference.
ConsoleObjectList& list = gameSettingsCommands();

// The objects below do not name their category themselves; a category stands ahead of the group it
// heads. Moving a command past another category therefore changes its group, and the "game." or
// "admin." in its saved line would no longer agree.
ConsoleCategory s_game("Game", orn2::c_fullAccess);

// The settings script's lines, in their order.
Text s_serverName(list, {.name = "serverName", .field = &S::serverName, .saved = Saved::Quoted, .keptOverReset = true,
                         .clean = &cleanQuotedSettingText, .report = &R::serverName});
Bool s_serverDedicated(list, {.name = "serverDedicated", .field = &S::dedicated, .initial = true,
                              .set = &setDedicated, .report = &R::dedicated});
// No `initial` here, so the default is 0. The same holds for the other settings declared without
// one.
Int s_serverGameTime(list, {.name = "serverGameTime", .field = &S::gameTime, .report = &R::gameTime});
// The only setting here with an upper limit: a value above 64 is lowered to 64, without refusing
// the command.
Int s_serverMaxPlayers(list, {.name = "serverMaxPlayers", .field = &S::maxPlayers, .initial = 32, .high = 64,
                              .report = &R::maxPlayers});
Int s_serverScoreLimit(list, {.name = "serverScoreLimit", .field = &S::scoreLimit, .report = &R::scoreLimit});
Bool s_serverInternet(list, {.name = "serverInternet", .field = &S::internet, .initial = true,
                             .report = &R::internet});
Int s_serverNumberOfRounds(list, {.name = "serverNumberOfRounds",
                                  .field = &S::numberOfRounds,
                                  .initial = 5,
                                  .report = &R::numberOfRounds,
                                  .push = toRule<&GR::nrOfRounds>});
// The one value goes to two places under different names: spawnTime in the report and
// timeToNextWave in the game's rules.
Int s_serverSpawnTime(list, {.name = "serverSpawnTime",
                             .field = &S::spawnTime,
                             .initial = 20,
                             .report = &R::spawnTime,
                             .push = toRule<&GR::timeToNextWave>});
Int s_serverSpawnDelay(
    list, {.name = "serverSpawnDelay", .field = &S::spawnDelay, .initial = 3, .push = toRule<&GR::spawnDelay>});
Int s_serverGameStartDelay(list, {.name = "serverGameStartDelay",
                                  .field = &S::gameStartDelay,
                                  .initial = 20,
                                  .report = &R::gameStartDelay,
                                  .push = toRule<&GR::delayBeforeStartingGame>});
// Neither reported nor pushed: it is kept in the record and saved, and whoever needs it reads it
// there.
Int s_serverGameRoundStartDelay(list,
                                {.name = "serverGameRoundStartDelay", .field = &S::gameRoundStartDelay, .initial = 10});
// A percentage for the console, the script and the report, a ratio for the game: the default of
// 100 is pushed as 1.0, and 50 as 0.5. The vehicle, splash and ticket ratio settings work the same
// way.
Int s_serverSoldierFriendlyFire(list, {.name = "serverSoldierFriendlyFire",
                                       .field = &S::soldierFriendlyFire,
                                       .initial = 100,
                                       .report = &R::soldierFriendlyFire,
                                       .push = toRuleAsRatio<&GR::soldierFFRatio>});
Int s_serverVehicleFriendlyFire(list, {.name = "serverVehicleFriendlyFire",
                                       .field = &S::vehicleFriendlyFire,
                                       .initial = 100,
                                       .report = &R::vehicleFriendlyFire,
                                       .push = toRuleAsRatio<&GR::vehicleFFRatio>});
Int s_serverTicketRatio(list, {.name = "serverTicketRatio",
                               .field = &S::ticketRatio,
                               .initial = 100,
                               .report = &R::ticketRatio,
                               .push = toRuleAsRatio<&GR::ticketRatio>});
Int s_serverAlliedTeamRatio(list, {.name = "serverAlliedTeamRatio", .field = &S::alliedTeamRatio, .initial = 1,
                                   .report = &R::alliedTeamRatio});
Int s_serverAxisTeamRatio(list, {.name = "serverAxisTeamRatio", .field = &S::axisTeamRatio, .initial = 1,
                                 .report = &R::axisTeamRatio});
Int s_serverCoopAiSkill(list, {.name = "serverCoopAiSkill", .field = &S::coopAiSkill, .initial = 75,
                               .report = &R::coopAiSkill});
Int s_serverCoopCpu(list, {.name = "serverCoopCpu", .field = &S::coopCpu, .initial = 20, .report = &R::coopCpu});
// Kept over a reset, so loading a script without a password line does not drop the password. It is
// not put into the report, and reading it gives only the masked form.
Text s_serverPassword(list, {.name = "serverPassword", .field = &S::password, .saved = Saved::Quoted,
                             .keptOverReset = true, .clean = &cleanQuotedSettingText, .get = &getPassword});
// Unlike serverPassword this one is not kept over a reset, so a load whose script lacks the line
// leaves it empty.
Text s_serverReservedPassword(list, {.name = "serverReservedPassword", .field = &S::reservedPassword,
                                     .saved = Saved::Quoted, .clean = &cleanQuotedSettingText,
                                     .get = &getReservedPassword});
// A negative number of slots has no meaning, so it is raised to 0.
Int s_serverNumReservedSlots(list, {.name = "serverNumReservedSlots", .field = &S::numReservedSlots, .low = 0,
                                    .report = &R::numReservedSlots});
// Stands between the settings because its place in the list is also the place of the welcome lines
// in the script.
WelcomeMessageCommand s_setServerWelcomeMessage(list);
Int s_serverBandwidthChokeLimit(list, {.name = "serverBandwidthChokeLimit",
                                       .field = &S::bandwidthChokeLimit,
                                       .report = &R::bandwidthChokeLimit,
                                       .push = toRule<&GR::bandwidthChokeLimit>});
// Typed by the console and saved as a name such as CTLanT1, not as a number. Writing goes through
// the set-up's setter, and the push converts the value to the rule's type.
SettingProperty<ConnectionType> s_serverMaxAllowedConnectionType(list, {.name = "serverMaxAllowedConnectionType",
                                                                        .field = &S::maxAllowedConnectionType,
                                                                        .initial = CTLanT1,
                                                                        .set = &setConnectionType,
                                                                        .push = toRule<&GR::maxAllowedConnectionType>});
Bool s_serverAllowNoseCam(list, {.name = "serverAllowNoseCam",
                                 .field = &S::allowNoseCam,
                                 .initial = true,
                                 .report = &R::allowNoseCam,
                                 .push = toRule<&GR::allowNoseCam>});
// Reported but not pushed, so a change to it does not reach the rules by way of pushValue, unlike
// serverExternalViews below.
Bool s_serverFreeCamera(list, {.name = "serverFreeCamera", .field = &S::freeCamera, .report = &R::freeCamera});
Bool s_serverExternalViews(list, {.name = "serverExternalViews",
                                  .field = &S::externalViews,
                                  .initial = true,
                                  .report = &R::externalViews,
                                  .push = toRule<&GR::externalViews>});
Bool s_serverAutoBalanceTeams(list, {.name = "serverAutoBalanceTeams",
                                     .field = &S::autoBalanceTeams,
                                     .report = &R::autoBalanceTeams,
                                     .push = toRule<&GR::autoBalanceTeam>});
Int s_serverNameTagDistance(list, {.name = "serverNameTagDistance", .field = &S::nameTagDistance, .initial = 50,
                                   .report = &R::nameTagDistance});
Int s_serverNameTagDistanceScope(list, {.name = "serverNameTagDistanceScope", .field = &S::nameTagDistanceScope,
                                        .initial = 300, .report = &R::nameTagDistanceScope});
Float s_serverKickBack(
    list, {.name = "serverKickBack", .field = &S::kickBack, .report = &R::kickBack, .push = toRule<&GR::kickBack>});
Float s_serverKickBackOnSplash(list, {.name = "serverKickBackOnSplash",
                                      .field = &S::kickBackOnSplash,
                                      .report = &R::kickBackOnSplash,
                                      .push = toRule<&GR::kickBackOnSplash>});
Int s_serverSoldierFriendlyFireOnSplash(list, {.name = "serverSoldierFriendlyFireOnSplash",
                                               .field = &S::soldierFriendlyFireOnSplash,
                                               .initial = 100,
                                               .report = &R::soldierFriendlyFireOnSplash,
                                               .push = toRuleAsRatio<&GR::soldierFFRatioOnSplash>});
Int s_serverVehicleFriendlyFireOnSplash(list, {.name = "serverVehicleFriendlyFireOnSplash",
                                               .field = &S::vehicleFriendlyFireOnSplash,
                                               .initial = 100,
                                               .report = &R::vehicleFriendlyFireOnSplash,
                                               .push = toRuleAsRatio<&GR::vehicleFFRatioOnSplash>});
// Saved without quotes, so the cleaner that also drops spaces is required: a value with a space in
// it would make appendSettingLines refuse, and with it the whole script.
Text s_serverIP(list, {.name = "serverIP", .field = &S::serverIP, .clean = &cleanWordSettingText});
Int s_serverPort(list, {.name = "serverPort", .field = &S::serverPort, .initial = 14567, .report = &R::serverPort});
Int s_gameSpyLANPort(list, {.name = "gameSpyLANPort", .field = &S::gameSpyLANPort, .report = &R::gameSpyLANPort});
Int s_gameSpyPort(list, {.name = "gameSpyPort", .field = &S::gameSpyPort, .report = &R::gameSpyPort});
Int s_ASEPort(list, {.name = "ASEPort", .field = &S::ASEPort, .report = &R::ASEPort});
Bool s_serverHitIndication(list, {.name = "serverHitIndication", .field = &S::hitIndication, .initial = true,
                                  .report = &R::hitIndication});
Bool s_serverTKPunishMode(list, {.name = "serverTKPunishMode",
                                 .field = &S::tkPunishMode,
                                 .report = &R::tkPunishMode,
                                 .push = toRule<&GR::tkPunishMode>});
Bool s_serverCrossHairCenterPoint(list, {.name = "serverCrossHairCenterPoint",
                                         .field = &S::crossHairCenterPoint,
                                         .initial = true,
                                         .push = toRule<&GR::crossHairCenterPoint>});
Int s_serverDeathCameraType(list, {.name = "serverDeathCameraType", .field = &S::deathCameraType, .initial = 1});
// Reading asks the set-up and so takes the unpure mods into account, while writing and saving use
// the plain field. With 1 stored and the current mod in the list, the console answers 0 and the
// script still saves 1.
Int s_serverContentCheck(list, {.name = "serverContentCheck", .field = &S::contentCheck, .get = &getContentCheck});
Bool s_serverEventLogging(list, {.name = "serverEventLogging", .field = &S::eventLogging});
Bool s_serverEventLogCompression(list, {.name = "serverEventLogCompression", .field = &S::eventLogCompression});
// Again a percentage: 100 is pushed to objectiveTicketFactor as 1.0.
Int s_objectiveAttackerTicketsMod(list, {.name = "objectiveAttackerTicketsMod",
                                         .field = &S::objectiveAttackerTicketsMod,
                                         .initial = 100,
                                         .push = toRuleAsRatio<&GR::objectiveTicketFactor>});
UnpureModsProperty s_serverUnpureMods(list);
// The list services' masters and key: not saved, so the settings script never carries them, and kept over the
// settings script's reset, so the start-up script that sets them ("settings/default.con") runs before it.
Text s_gameSpyMasterServer(list, {.name = "gameSpyMasterServer", .field = &S::gameSpyMasterServer,
                                  .saved = Saved::No, .keptOverReset = true, .clean = &cleanWordSettingText,
                                  .report = &R::gameSpyMasterServer});
Text s_ASEMasterServer(list, {.name = "ASEMasterServer", .field = &S::ASEMasterServer, .saved = Saved::No,
                              .keptOverReset = true, .clean = &cleanWordSettingText, .report = &R::ASEMasterServer});
Text s_ASESecondaryMasterServer(list, {.name = "ASESecondaryMasterServer", .field = &S::ASESecondaryMasterServer,
                                       .saved = Saved::No, .keptOverReset = true, .clean = &cleanWordSettingText,
                                       .report = &R::ASESecondaryMasterServer});
Text s_ASEFallbackMasterAddress(list, {.name = "ASEFallbackMasterAddress", .field = &S::ASEFallbackMasterAddress,
                                       .saved = Saved::No, .keptOverReset = true, .clean = &cleanWordSettingText,
                                       .report = &R::ASEFallbackMasterAddress});
Text s_gameSpySecretKey(list, {.name = "gameSpySecretKey", .field = &S::gameSpySecretKey, .saved = Saved::No,
                               .keptOverReset = true, .clean = &cleanWordSettingText, .get = &getSecretKey,
                               .report = &R::gameSpySecretKey});
// What each client may ask of the server: not saved and kept over the settings script's reset, like the masters,
// so they hold from whichever script or console line set them last.
constexpr ClientLimits c_clientLimits;
// This default and those of the client settings below come from a default-constructed
// ClientLimits, so the numbers are stated in one place and a change there carries over.
Float s_clientRenameRate(list, {.name = "clientRenameRate", .field = &S::clientRenameRate,
                                .initial = c_clientLimits.renameRate, .saved = Saved::No, .keptOverReset = true});
Float s_clientTeamChangeRate(list, {.name = "clientTeamChangeRate", .field = &S::clientTeamChangeRate,
                                    .initial = c_clientLimits.teamChangeRate, .saved = Saved::No,
                                    .keptOverReset = true});
Float s_clientVoteRate(list, {.name = "clientVoteRate", .field = &S::clientVoteRate,
                              .initial = c_clientLimits.voteRate, .saved = Saved::No, .keptOverReset = true});
Float s_clientChatRate(list, {.name = "clientChatRate", .field = &S::clientChatRate,
                              .initial = c_clientLimits.chatRate, .saved = Saved::No, .keptOverReset = true});
Float s_clientRadioRate(list, {.name = "clientRadioRate", .field = &S::clientRadioRate,
                               .initial = c_clientLimits.radioRate, .saved = Saved::No, .keptOverReset = true});
Float s_clientKitChangeRate(list, {.name = "clientKitChangeRate", .field = &S::clientKitChangeRate,
                                   .initial = c_clientLimits.kitChangeRate, .saved = Saved::No, .keptOverReset = true});
Float s_clientSpawnRequestRate(list, {.name = "clientSpawnRequestRate", .field = &S::clientSpawnRequestRate,
                                      .initial = c_clientLimits.spawnRequestRate, .saved = Saved::No,
                                      .keptOverReset = true});
Float s_clientSuicideRate(list, {.name = "clientSuicideRate", .field = &S::clientSuicideRate,
                                 .initial = c_clientLimits.suicideRate, .saved = Saved::No, .keptOverReset = true});
Float s_clientUseRate(list, {.name = "clientUseRate", .field = &S::clientUseRate,
                             .initial = c_clientLimits.useRate, .saved = Saved::No, .keptOverReset = true});
Float s_clientSeatChangeRate(list, {.name = "clientSeatChangeRate", .field = &S::clientSeatChangeRate,
                                    .initial = c_clientLimits.seatChangeRate, .saved = Saved::No,
                                    .keptOverReset = true});
Float s_clientKitPickupRate(list, {.name = "clientKitPickupRate", .field = &S::clientKitPickupRate,
                                   .initial = c_clientLimits.kitPickupRate, .saved = Saved::No, .keptOverReset = true});
Float s_clientJoinTimeOut(list, {.name = "clientJoinTimeOut", .field = &S::clientJoinTimeOut,
                                 .initial = c_clientLimits.joinTimeOut, .saved = Saved::No, .keptOverReset = true});
// Held to 0 or more, as are the two upload quotas below. The limits with fractions above have no
// such bound and are stored as given.
Int s_clientMaxJoiningPerAddress(list, {.name = "clientMaxJoiningPerAddress", .field = &S::clientMaxJoiningPerAddress,
                                        .initial = c_clientLimits.maxJoiningPerAddress, .saved = Saved::No,
                                        .keptOverReset = true, .low = 0});
Int s_clientUploadQuota(list, {.name = "clientUploadQuota", .field = &S::clientUploadQuota,
                               .initial = c_clientLimits.uploadQuota, .saved = Saved::No, .keptOverReset = true,
                               .low = 0});
Int s_clientTotalUploadQuota(list, {.name = "clientTotalUploadQuota", .field = &S::clientTotalUploadQuota,
                                    .initial = c_clientLimits.totalUploadQuota, .saved = Saved::No,
                                    .keptOverReset = true, .low = 0});
// Not saved: forced off by every load.
Bool s_serverOfficialStatsReporting(list, {.name = "serverOfficialStatsReporting", .field = &S::officialStatsReporting,
                                           .saved = Saved::No});

ConsoleMethod<&Setup::saveServerSettings> s_saveServerSettings(list, "saveServerSettings", &currentSetup);

// "admin.setNextLevel" is "game.setNextLevel" without the answer.
class LevelAdminCommands {
public:
    // The object carries no state; it exists because a console method needs a target to call.
    // Returning null without a set-up keeps setNextLevel from following a null `setup`.
    static LevelAdminCommands* active() {
        static LevelAdminCommands commands;
        return setup ? &commands : nullptr;
    }
    void setNextLevel(const std::string& level, const std::string& mode, const std::string& mod) {
        setup->setNextLevel(level, mode, mod);
    }
};

// The map list and the level choice.
ConsoleMethod<&Setup::addLevel> s_addLevel(list, "addLevel", &currentSetup);
ConsoleMethod<&Setup::setCurrentLevel> s_setCurrentLevel(list, "setCurrentLevel", &currentSetup);
ConsoleMethod<&Setup::setNextLevel> s_setNextLevel(list, "setNextLevel", &currentSetup);
ConsoleMethod<&Setup::runNextLevel> s_runNextLevel(list, "runNextLevel", &currentSetup);
ConsoleMethod<&Setup::restartServer> s_restartServer(list, "restartServer", &currentSetup);
// Reads and writes the set-up's path, whereas "getGameLevelPath" below asks the running game
// server and needs one to exist.
ConsoleProperty<&Setup::getGameLevelPath, &Setup::setGameLevelPath> s_gameLevelPath(list, "gameLevelPath",
                                                                                    &currentSetup);
// Its target is the round flow and not the set-up, so it is available only while that exists, even
// though it shares the category with the set-up's commands.
ConsoleMethod<&RoundFlow::restartMap> s_restartMap(list, "restartMap", &runningRoundFlow);
ConsoleMethod<&NetworkFigures::getStatsGatheringEnabled> s_getStatsGatheringEnabled(list, "getStatsGatheringEnabled",
                                                                                    &runningNetworkFigures);
ConsoleMethod<&NetworkFigures::setStatsGatheringEnabled> s_setStatsGatheringEnabled(list, "setStatsGatheringEnabled",
                                                                                    &runningNetworkFigures);
ConsoleMethod<&GameServer::getGameLevelPath> s_getGameLevelPath(list, "getGameLevelPath", &runningGameServer);
// The provider has to return a Game*, as the methods belong to that base class. Function pointers
// do not convert between return types, so the lambda makes the step from GameServer* to Game*.
ConsoleProperty<&Game::isAiLevel, &Game::setAiLevel> s_isAiLevel(list, "isAiLevel",
                                                                 []() -> Game* { return runningGameServer(); });
ConsoleMethod<&Setup::setRentAServerUrl> s_setRentAServerUrl(list, "setRentAServerUrl", &currentSetup);
ConsoleMethod<&Setup::setCampaignScores> s_setCampaignScores(list, "setCampaignScores", &currentSetup);
ConsoleMethod<&Setup::setCampaignDifficulty> s_setCampaignDifficulty(list, "setCampaignDifficulty", &currentSetup);
ConsoleMethod<&Setup::setMissionNr> s_setMissionNr(list, "setMissionNr", orn2::ConsoleTypes{nullptr, {"U32"}},
                                                   &currentSetup);

// The same restart and level operations as above, under "Admin" and with end-user access in place
// of the full access of "Game".
ConsoleCategory s_adminLevels("Admin", orn2::c_endUserAccess);
ConsoleMethod<&RoundFlow::restartMap> s_adminRestartMap(list, "restartMap", &runningRoundFlow);
ConsoleMethod<&Setup::runNextLevel> s_adminRunNextLevel(list, "runNextLevel", &currentSetup);
ConsoleMethod<&LevelAdminCommands::setNextLevel> s_adminSetNextLevel(list, "setNextLevel", &LevelAdminCommands::active);

// The game server's vote settings, in the order of their lines in the admin settings.
using VoteRules = AdminVoteSettings;
ConsoleCategory s_admin("Admin", orn2::c_endUserAccess);
// Saved as "admin.enableMapVote 1" or "admin.enableMapVote 0".
VoteSettingProperty<bool> s_enableMapVote(list, "enableMapVote", &VoteRules::enableMapVote);
VoteSettingProperty<bool> s_enableKickPlayerVote(list, "enableKickPlayerVote", &VoteRules::enableKickPlayerVote);
VoteSettingProperty<bool> s_enableKickTeamPlayerVote(list, "enableKickTeamPlayerVote",
                                                     &VoteRules::enableKickTeamPlayerVote);
VoteSettingProperty<float> s_voteMapMajority(list, "voteMapMajority", &VoteRules::voteMapMajority);
VoteSettingProperty<float> s_voteKickPlayerMajority(list, "voteKickPlayerMajority", &VoteRules::voteKickPlayerMajority);
VoteSettingProperty<float> s_voteKickTeamPlayerMajority(list, "voteKickTeamPlayerMajority",
                                                        &VoteRules::voteKickTeamPlayerMajority);
VoteSettingProperty<float> s_votingTime(list, "votingTime", &VoteRules::votingTime);

}  // namespace
}  // namespace gamesettings

}  // namespace kesk::vd
