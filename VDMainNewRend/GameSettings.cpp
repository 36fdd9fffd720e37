#include "VDMainNewRend/GameSettings.h"

#include <array>
#include <cctype>

#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

bool serverSettingsLoading = false;

orn2::ConsoleObjectList& gameSettingsCommands() {
    static orn2::ConsoleObjectList list;
    return list;
}

bool registerGameSettingsCommands() { return orn2::consoleRegistry.registerConsoleObjects(gameSettingsCommands()); }

std::string buildServerSettingsScript(const ServerSettings& settings) {
    std::string text;
    for (orn2::ConsoleObject* command : gameSettingsCommands())
        if (const SavedServerSetting* saved = dynamic_cast<const SavedServerSetting*>(command))
            saved->appendSettingLines(settings, text);
    return text;
}

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string joinModNames(const std::set<std::string>& mods) {
    std::string joined;
    for (const std::string& mod : mods) {
        if (!joined.empty()) joined += ", ";
        joined += mod;
    }
    return joined;
}

}  // namespace

std::string cleanQuotedSettingText(const std::string& text) {
    std::string clean;
    for (unsigned char c : text)
        if (!isControl(c) && c != '"') clean.push_back(static_cast<char>(c));
    return clean;
}

std::string cleanWordSettingText(const std::string& text) {
    std::string clean;
    for (unsigned char c : text)
        if (!isControl(c) && c != '"' && c != ' ') clean.push_back(static_cast<char>(c));
    return clean;
}

bool isMapListWord(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (c <= ' ' || c >= 0x7F || c == '"') return false;
    return true;
}

const char* getConnectionTypeName(ConnectionType type) {
    static const char* const names[] = {"CTConnecting",   "CTModem28Kbps",  "CTModem56Kbps",
                                        "CTCable128Kbps", "CTCable256Kbps", "CTLanT1"};
    return type < CTNumTypes ? names[type] : "CTNumTypes";
}

ConnectionType parseConnectionType(std::string_view word) {
    for (uint32_t type = CTConnecting; type < CTNumTypes; ++type)
        if (word == getConnectionTypeName(static_cast<ConnectionType>(type))) return static_cast<ConnectionType>(type);
    return CTNumTypes;
}

void Setup::setServerWelcomeMessage(int32_t index, const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '_') c = ' ';
    ServerSettings& settings = m_serverSettings;
    if (index < 0 || index >= c_maxWelcomeLines || index != settings.welcomeLineCount) return;
    settings.welcomeLines[index] = cleanQuotedSettingText(line);
    settings.welcomeLineCount = index + 1;
}

int32_t Setup::getServerContentCheck() const {
    return m_serverSettings.unpureMods.count(orn2::toLowerCase(m_currentModName)) ? 0 : m_serverSettings.contentCheck;
}

void Setup::setServerUnpureMods(const std::string& text) {
    std::set<std::string>& mods = m_serverSettings.unpureMods;
    mods.clear();
    std::string token;
    for (unsigned char c : text) {
        if (c == ' ' || c == ',') {
            if (!token.empty()) mods.insert(orn2::toLowerCase(token));
            token.clear();
        } else if (std::isalnum(c)) {
            token.push_back(static_cast<char>(c));
        }
    }
    if (!token.empty()) mods.insert(orn2::toLowerCase(token));
}

std::string Setup::getServerUnpureMods() const { return joinModNames(m_serverSettings.unpureMods); }

void Setup::saveServerSettings() { writeServerSettings(ServerSettings(m_serverSettings)); }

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
void appendValue(std::string& out, bool value) { out += value ? '1' : '0'; }
void appendValue(std::string& out, float value) { out += orn2::formatString("%f", static_cast<double>(value)); }
void appendValue(std::string& out, ConnectionType value) { out += getConnectionTypeName(value); }
void appendValue(std::string& out, const std::string& value) { out += value; }

// How a property appears in the settings script.
enum class Saved { No, Bare, Quoted };

// A property of the settings record: reads and writes its field, or goes through the set-up's own getter and
// setter where the value is checked or derived.
template <typename V>
class SettingProperty final : public ConsoleBindingBase<Setup>, public SavedServerSetting {
public:
    using Field = V ServerSettings::*;
    using Getter = V (*)(const Setup&);
    using Setter = void (*)(Setup&, const V&);
    using SavedText = std::string (*)(const ServerSettings&);

    SettingProperty(ConsoleObjectList& list, const char* name, Field field, Saved saved, Setter set = nullptr,
                    Getter get = nullptr, SavedText savedText = nullptr)
        : ConsoleBindingBase<Setup>(list, orn2::CBKProperty, name, ConsoleTarget<Setup>(&currentSetup), 0, 1,
                                    ConsoleTypeName<V>::value,
                                    std::array<const char*, 1>{ConsoleTypeName<V>::value}.data()),
          m_field(field),
          m_saved(saved),
          m_set(set),
          m_get(get),
          m_savedText(savedText) {
        setConversion<V>(0);
    }

    void* execute() override {
        Setup* target = m_target.get();
        if (!target) return nullptr;
        if (m_argumentCount == 0) {
            m_result = m_get ? m_get(*target) : target->serverSettings().*m_field;
            m_hasResult = true;
            return &m_result;
        }
        m_hasResult = false;
        const V& value = argument<V>(0);
        if (m_set)
            m_set(*target, value);
        else
            target->serverSettings().*m_field = value;
        return nullptr;
    }

    std::string resultToString() override { return orn2::consolebinding::resultText(m_hasResult, m_result); }

    bool parseArgument(int32_t position, const std::string& argument, int32_t) override {
        return position != 1 || readArgument(0, argument, m_value);
    }

    void appendSettingLines(const ServerSettings& settings, std::string& out) const override {
        if (m_saved == Saved::No) return;
        out += "game.";
        out += m_methodName;
        out += ' ';
        if (m_saved == Saved::Quoted) out += '"';
        if (m_savedText)
            out += m_savedText(settings);
        else
            appendValue(out, settings.*m_field);
        if (m_saved == Saved::Quoted) out += '"';
        out += '\n';
    }

private:
    Field m_field;
    Saved m_saved;
    Setter m_set;
    Getter m_get;
    SavedText m_savedText;
    V m_value{};
    V m_result{};
};

// "game.setServerWelcomeMessage" (index, text): appends a line; saved as one line per line in use.
class WelcomeMessageCommand final : public ConsoleBindingBase<Setup>, public SavedServerSetting {
public:
    explicit WelcomeMessageCommand(ConsoleObjectList& list)
        : ConsoleBindingBase<Setup>(list, orn2::CBKMethod, "setServerWelcomeMessage",
                                    ConsoleTarget<Setup>(&currentSetup), 2, 2, "void",
                                    std::array<const char*, 2>{"int", "std::string"}.data()) {
        setConversion<int32_t>(0);
        setConversion<std::string>(1);
    }

    void* execute() override {
        Setup* target = m_target.get();
        m_hasResult = false;
        if (target && m_argumentCount == 2)
            target->setServerWelcomeMessage(argument<int32_t>(0), argument<std::string>(1));
        return nullptr;
    }

    bool parseArgument(int32_t position, const std::string& argument, int32_t) override {
        return position != 1 || readArgument(0, argument, m_index);
    }

    void appendSettingLines(const ServerSettings& settings, std::string& out) const override {
        for (int32_t i = 0; i < settings.welcomeLineCount && i < c_maxWelcomeLines; ++i)
            out += orn2::formatString("game.setServerWelcomeMessage %d \"%s\"\n", i, settings.welcomeLines[i].c_str());
    }

private:
    int32_t m_index = 0;
};

// Setters and getters with more to them than the field.
void setName(Setup& s, const std::string& v) { s.serverSettings().serverName = cleanQuotedSettingText(v); }
void setDedicated(Setup& s, const bool& v) { s.setServerDedicated(v); }
void setMaxPlayers(Setup& s, const int32_t& v) { s.serverSettings().maxPlayers = v > 64 ? 64 : v; }
void setPassword(Setup& s, const std::string& v) { s.serverSettings().password = cleanQuotedSettingText(v); }
void setReservedPassword(Setup& s, const std::string& v) {
    s.serverSettings().reservedPassword = cleanQuotedSettingText(v);
}
// A password is never shown: reading it tells only whether one is set.
std::string masked(const std::string& password) { return password.empty() ? std::string() : "****"; }
std::string getPassword(const Setup& s) { return masked(s.getServerSettings().password); }
std::string getReservedPassword(const Setup& s) { return masked(s.getServerSettings().reservedPassword); }
void setReservedSlots(Setup& s, const int32_t& v) { s.serverSettings().numReservedSlots = v < 0 ? 0 : v; }
void setConnectionType(Setup& s, const ConnectionType& v) { s.setServerMaxAllowedConnectionType(v); }
void setServerIP(Setup& s, const std::string& v) { s.serverSettings().serverIP = cleanWordSettingText(v); }
void setContentCheck(Setup& s, const int32_t& v) { s.setServerContentCheck(v); }
int32_t getContentCheck(const Setup& s) { return s.getServerContentCheck(); }
void setUnpureMods(Setup& s, const std::string& v) { s.setServerUnpureMods(v); }
std::string getUnpureMods(const Setup& s) { return s.getServerUnpureMods(); }
std::string savedUnpureMods(const ServerSettings& settings) { return joinModNames(settings.unpureMods); }

using Int = SettingProperty<int32_t>;
using Bool = SettingProperty<bool>;
using Float = SettingProperty<float>;
using Text = SettingProperty<std::string>;
using S = ServerSettings;

ConsoleObjectList& list = gameSettingsCommands();

ConsoleCategory s_game("Game", orn2::c_fullAccess);

// The settings script's lines, in their order.
Text s_serverName(list, "serverName", &S::serverName, Saved::Quoted, &setName);
Bool s_serverDedicated(list, "serverDedicated", &S::dedicated, Saved::Bare, &setDedicated);
Int s_serverGameTime(list, "serverGameTime", &S::gameTime, Saved::Bare);
Int s_serverMaxPlayers(list, "serverMaxPlayers", &S::maxPlayers, Saved::Bare, &setMaxPlayers);
Int s_serverScoreLimit(list, "serverScoreLimit", &S::scoreLimit, Saved::Bare);
Bool s_serverInternet(list, "serverInternet", &S::internet, Saved::Bare);
Int s_serverNumberOfRounds(list, "serverNumberOfRounds", &S::numberOfRounds, Saved::Bare);
Int s_serverSpawnTime(list, "serverSpawnTime", &S::spawnTime, Saved::Bare);
Int s_serverSpawnDelay(list, "serverSpawnDelay", &S::spawnDelay, Saved::Bare);
Int s_serverGameStartDelay(list, "serverGameStartDelay", &S::gameStartDelay, Saved::Bare);
Int s_serverGameRoundStartDelay(list, "serverGameRoundStartDelay", &S::gameRoundStartDelay, Saved::Bare);
Int s_serverSoldierFriendlyFire(list, "serverSoldierFriendlyFire", &S::soldierFriendlyFire, Saved::Bare);
Int s_serverVehicleFriendlyFire(list, "serverVehicleFriendlyFire", &S::vehicleFriendlyFire, Saved::Bare);
Int s_serverTicketRatio(list, "serverTicketRatio", &S::ticketRatio, Saved::Bare);
Int s_serverAlliedTeamRatio(list, "serverAlliedTeamRatio", &S::alliedTeamRatio, Saved::Bare);
Int s_serverAxisTeamRatio(list, "serverAxisTeamRatio", &S::axisTeamRatio, Saved::Bare);
Int s_serverCoopAiSkill(list, "serverCoopAiSkill", &S::coopAiSkill, Saved::Bare);
Int s_serverCoopCpu(list, "serverCoopCpu", &S::coopCpu, Saved::Bare);
Text s_serverPassword(list, "serverPassword", &S::password, Saved::Quoted, &setPassword, &getPassword);
Text s_serverReservedPassword(list, "serverReservedPassword", &S::reservedPassword, Saved::Quoted,
                              &setReservedPassword, &getReservedPassword);
Int s_serverNumReservedSlots(list, "serverNumReservedSlots", &S::numReservedSlots, Saved::Bare, &setReservedSlots);
WelcomeMessageCommand s_setServerWelcomeMessage(list);
Int s_serverBandwidthChokeLimit(list, "serverBandwidthChokeLimit", &S::bandwidthChokeLimit, Saved::Bare);
SettingProperty<ConnectionType> s_serverMaxAllowedConnectionType(list, "serverMaxAllowedConnectionType",
                                                                 &S::maxAllowedConnectionType, Saved::Bare,
                                                                 &setConnectionType);
Bool s_serverAllowNoseCam(list, "serverAllowNoseCam", &S::allowNoseCam, Saved::Bare);
Bool s_serverFreeCamera(list, "serverFreeCamera", &S::freeCamera, Saved::Bare);
Bool s_serverExternalViews(list, "serverExternalViews", &S::externalViews, Saved::Bare);
Bool s_serverAutoBalanceTeams(list, "serverAutoBalanceTeams", &S::autoBalanceTeams, Saved::Bare);
Int s_serverNameTagDistance(list, "serverNameTagDistance", &S::nameTagDistance, Saved::Bare);
Int s_serverNameTagDistanceScope(list, "serverNameTagDistanceScope", &S::nameTagDistanceScope, Saved::Bare);
Float s_serverKickBack(list, "serverKickBack", &S::kickBack, Saved::Bare);
Float s_serverKickBackOnSplash(list, "serverKickBackOnSplash", &S::kickBackOnSplash, Saved::Bare);
Int s_serverSoldierFriendlyFireOnSplash(list, "serverSoldierFriendlyFireOnSplash", &S::soldierFriendlyFireOnSplash,
                                        Saved::Bare);
Int s_serverVehicleFriendlyFireOnSplash(list, "serverVehicleFriendlyFireOnSplash", &S::vehicleFriendlyFireOnSplash,
                                        Saved::Bare);
Text s_serverIP(list, "serverIP", &S::serverIP, Saved::Bare, &setServerIP);
Int s_serverPort(list, "serverPort", &S::serverPort, Saved::Bare);
Int s_gameSpyLANPort(list, "gameSpyLANPort", &S::gameSpyLANPort, Saved::Bare);
Int s_gameSpyPort(list, "gameSpyPort", &S::gameSpyPort, Saved::Bare);
Int s_ASEPort(list, "ASEPort", &S::ASEPort, Saved::Bare);
Bool s_serverHitIndication(list, "serverHitIndication", &S::hitIndication, Saved::Bare);
Bool s_serverTKPunishMode(list, "serverTKPunishMode", &S::tkPunishMode, Saved::Bare);
Bool s_serverCrossHairCenterPoint(list, "serverCrossHairCenterPoint", &S::crossHairCenterPoint, Saved::Bare);
Int s_serverDeathCameraType(list, "serverDeathCameraType", &S::deathCameraType, Saved::Bare);
Int s_serverContentCheck(list, "serverContentCheck", &S::contentCheck, Saved::Bare, &setContentCheck,
                         &getContentCheck);
Bool s_serverEventLogging(list, "serverEventLogging", &S::eventLogging, Saved::Bare);
Bool s_serverEventLogCompression(list, "serverEventLogCompression", &S::eventLogCompression, Saved::Bare);
Int s_objectiveAttackerTicketsMod(list, "objectiveAttackerTicketsMod", &S::objectiveAttackerTicketsMod, Saved::Bare);
Text s_serverUnpureMods(list, "serverUnpureMods", nullptr, Saved::Quoted, &setUnpureMods, &getUnpureMods,
                        &savedUnpureMods);
// Not saved: forced off by every load.
Bool s_serverOfficialStatsReporting(list, "serverOfficialStatsReporting", &S::officialStatsReporting, Saved::No);

ConsoleMethod<&Setup::saveServerSettings> s_saveServerSettings(list, "saveServerSettings", &currentSetup);

// The map list and the level choice.
ConsoleMethod<&Setup::addLevel> s_addLevel(list, "addLevel", &currentSetup);
ConsoleMethod<&Setup::setCurrentLevel> s_setCurrentLevel(list, "setCurrentLevel", &currentSetup);
ConsoleMethod<&Setup::setNextLevel> s_setNextLevel(list, "setNextLevel", &currentSetup);
ConsoleMethod<&Setup::runNextLevel> s_runNextLevel(list, "runNextLevel", &currentSetup);
ConsoleMethod<&Setup::restartServer> s_restartServer(list, "restartServer", &currentSetup);
ConsoleProperty<&Setup::getGameLevelPath, &Setup::setGameLevelPath> s_gameLevelPath(list, "gameLevelPath",
                                                                                    &currentSetup);

}  // namespace

}  // namespace kesk::vd
