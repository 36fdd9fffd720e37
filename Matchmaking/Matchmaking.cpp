/*
 * Holds the server's reportable values and passes the game's calls on to the list services added
 * by name. HostMatchmaking owns the services and walks them in the order they were added. In the
 * other direction a service calls the host's report methods, which run the game's callbacks, and
 * then reads the table. The services keep a plain pointer to the host, so they must be destroyed
 * while it is still whole.
 */
#include "Matchmaking/Matchmaking.h"

#include <cstdlib>

#include "Engine/Core/LogMessage.h"
#include "Matchmaking/ASEHost.h"
#include "Matchmaking/GameSpyHost.h"

namespace kesk::matchmaking {

bool ReportKeyLess::operator()(const std::pair<int32_t, std::string>& a,
                               const std::pair<int32_t, std::string>& b) const {
    // The index decides first, so one player's values stand together: (0, "team") comes before (1,
    // "name").
    if (a.first != b.first) return a.first < b.first;
    // char_traits<char> compares as unsigned char, a prefix first.
    return a.second.compare(b.second) < 0;
}

void ReportTable::set(ReportCategory category, int32_t index, const std::string& key, const std::string& value) {
    // An enum variable can hold numbers outside 0 to 4, which would index past the array; such a
    // value is dropped.
    if (category < 0 || category >= c_reportCategoryCount) return;
    m_maps[category][{index, key}] = value;
}

std::string ReportTable::get(ReportCategory category, int32_t index, const std::string& key) const {
    if (category < 0 || category >= c_reportCategoryCount) return std::string();
    // Looks up with find, so that asking for an absent key does not add it.
    const auto it = m_maps[category].find({index, key});
    return it == m_maps[category].end() ? std::string() : it->second;
}

int32_t ReportTable::getInt(ReportCategory category, int32_t index, const std::string& key) const {
    const std::string text = get(category, index, key);
    // An absent key arrives as empty text and gives 0, so the result cannot tell it from a stored
    // "0".
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

const ReportTable::Map& ReportTable::entries(ReportCategory category) const {
    // Gives callers a valid reference even for a category out of range.
    static const Map empty;
    return category >= 0 && category < c_reportCategoryCount ? m_maps[category] : empty;
}

Matchmaking::Matchmaking(bool host, std::string productName, std::string gameName)
    : m_host(host), m_productName(std::move(productName)), m_gameName(std::move(gameName)) {}

// Entries go in the order they were added; each takes its service with it.
Matchmaking::~Matchmaking() {
    while (!m_services.empty()) m_services.pop_front();
}

std::unique_ptr<IHostService> Matchmaking::createService(const std::string& name, HostMatchmaking* owner,
                                                         const std::string& address, uint32_t port) {
    if (name == "ase") return std::make_unique<ase::ASEHost>(name, owner, address, port);
    if (name == "gamespy" || name == "lan") return std::make_unique<gamespy::GameSpyHost>(name, owner, address, port);
    // The null result is stored by addService like any other, which is why each walk over the
    // services tests the pointer.
    VD_LOG_FATAL << "unknown service: " << name;
    return nullptr;
}

// The callbacks are stored in the order of ReportCategory, because the report methods index the
// array with its constants.
HostMatchmaking::HostMatchmaking(ReportCallback basic, ReportCallback info, ReportCallback players,
                                 ReportCallback teams, ReportCallback rules, void* context, std::string productName,
                                 std::string gameName)
    : Matchmaking(true, std::move(productName), std::move(gameName)),
      m_context(context),
      m_callbacks{basic, info, players, teams, rules} {}

// The services go before the table they read.
HostMatchmaking::~HostMatchmaking() {
    while (!m_services.empty()) m_services.pop_front();
}

// Without a callback the table simply keeps its present values; the same holds for the four
// methods below.
void HostMatchmaking::reportBasic(int32_t argument) {
    if (m_callbacks[RCBasic]) m_callbacks[RCBasic](m_context, argument);
}
void HostMatchmaking::reportInfo(int32_t argument) {
    if (m_callbacks[RCInfo]) m_callbacks[RCInfo](m_context, argument);
}
void HostMatchmaking::reportPlayers(int32_t argument) {
    if (m_callbacks[RCPlayers]) m_callbacks[RCPlayers](m_context, argument);
}
void HostMatchmaking::reportTeams(int32_t argument) {
    if (m_callbacks[RCTeams]) m_callbacks[RCTeams](m_context, argument);
}
void HostMatchmaking::reportRules(int32_t argument) {
    if (m_callbacks[RCRules]) m_callbacks[RCRules](m_context, argument);
}

// Only adds the service; startService has to follow. Names are not checked for duplicates, so
// startService on a name added twice starts both.
bool HostMatchmaking::addService(const std::string& name, const std::string& address, uint32_t port) {
    ServiceEntry entry;
    entry.name = name;
    entry.owner = this;
    entry.service = createService(name, this, address, port);
    m_services.push_back(std::move(entry));
    return true;
}

void HostMatchmaking::think() {
    for (ServiceEntry& entry : m_services)
        if (entry.service) entry.service->think();
}

void HostMatchmaking::startService(const std::string& name) {
    for (ServiceEntry& entry : m_services)
        if (entry.service && (name.empty() || entry.name == name)) entry.service->start();
}

// Stopped services stay in the list and can be started again.
void HostMatchmaking::stopService(const std::string& name) {
    for (ServiceEntry& entry : m_services)
        if (entry.service && (name.empty() || entry.name == name)) entry.service->stop();
}

// Does not ask whether a service is running; GameSpyHost ignores the call itself when stopped.
void HostMatchmaking::stateChanged() {
    for (ServiceEntry& entry : m_services)
        if (entry.service) entry.service->stateChanged();
}

}  // namespace kesk::matchmaking
