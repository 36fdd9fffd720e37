#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace kesk::matchmaking {

enum ReportCategory : int32_t {
    RCBasic = 0,
    RCInfo = 1,
    RCPlayers = 2,
    RCTeams = 3,
    RCRules = 4,
};
constexpr int32_t c_reportCategoryCount = 5;

// Orders keys by index, then by name byte by byte as unsigned characters (a prefix first).
struct ReportKeyLess {
    bool operator()(const std::pair<int32_t, std::string>& a, const std::pair<int32_t, std::string>& b) const;
};

// The server's reportable values: five maps of (index, name) -> text. Nothing is removed while the host lives.
class ReportTable {
public:
    using Map = std::map<std::pair<int32_t, std::string>, std::string, ReportKeyLess>;

    void set(ReportCategory category, int32_t index, const std::string& key, const std::string& value);
    void set(ReportCategory category, const std::string& key, const std::string& value) {
        set(category, 0, key, value);
    }
    // "" when the key is absent.
    std::string get(ReportCategory category, int32_t index, const std::string& key) const;
    std::string get(ReportCategory category, const std::string& key) const { return get(category, 0, key); }
    // Base 10, leading blanks and a sign allowed, stops at the first other character; 0 when nothing converts.
    int32_t getInt(ReportCategory category, int32_t index, const std::string& key) const;
    int32_t getInt(ReportCategory category, const std::string& key) const { return getInt(category, 0, key); }
    const Map& entries(ReportCategory category) const;

private:
    Map m_maps[c_reportCategoryCount];
};

class HostMatchmaking;

class IService {
public:
    virtual ~IService() = default;
};

// A backend service of the matchmaking host. Every report operation does nothing while the service is not
// running; those that write text fill `out` (at most `size` bytes, NUL included).
class IHostService : public IService {
public:
    virtual void think() = 0;
    virtual std::string getName() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void stateChanged() = 0;
    virtual bool isRunning() const = 0;
    virtual void reportBasic(char* out, int32_t size) = 0;
    virtual void reportInfo(char* out, int32_t size) = 0;
    // Players, then teams.
    virtual void reportPlayers(char* out, int32_t size) = 0;
    virtual void reportRules(char* out, int32_t size) = 0;
};

// One added service; owns it.
struct ServiceEntry {
    std::string name;
    HostMatchmaking* owner = nullptr;
    std::unique_ptr<IHostService> service;
};

using ReportCallback = void (*)(void* context, int32_t argument);

class Matchmaking {
public:
    Matchmaking(bool host, std::string productName, std::string gameName);
    virtual ~Matchmaking();
    Matchmaking(const Matchmaking&) = delete;
    Matchmaking& operator=(const Matchmaking&) = delete;

    // The category's callback with (context, argument), when it is set.
    virtual void reportBasic(int32_t argument) = 0;
    virtual void reportInfo(int32_t argument) = 0;
    virtual void reportPlayers(int32_t argument) = 0;
    virtual void reportTeams(int32_t argument) = 0;
    virtual void reportRules(int32_t argument) = 0;

    bool isHost() const { return m_host; }
    const std::string& getProductName() const { return m_productName; }
    const std::string& getGameName() const { return m_gameName; }
    const std::list<ServiceEntry>& getServices() const { return m_services; }

protected:
    // "ase" makes an `ASEHost`, "gamespy" and "lan" a `GameSpyHost` (exact names); any other name logs
    // "unknown service: <name>" at the error level and leaves the entry without a service.
    static std::unique_ptr<IHostService> createService(const std::string& name, HostMatchmaking* owner,
                                                       const std::string& address, uint32_t port);

    std::list<ServiceEntry> m_services;

private:
    bool m_host;
    std::string m_productName;
    std::string m_gameName;
};

// The hub between the game and the list services: the report table, the callbacks that refill it, and the
// services by name.
class HostMatchmaking : public Matchmaking {
public:
    HostMatchmaking(ReportCallback basic, ReportCallback info, ReportCallback players, ReportCallback teams,
                    ReportCallback rules, void* context, std::string productName, std::string gameName);
    ~HostMatchmaking() override;

    void reportBasic(int32_t argument) override;
    void reportInfo(int32_t argument) override;
    void reportPlayers(int32_t argument) override;
    void reportTeams(int32_t argument) override;
    void reportRules(int32_t argument) override;

    // False only when the entry cannot be created.
    bool addService(const std::string& name, const std::string& address, uint32_t port);
    void think();
    // Every service of that exact name, or every service for an empty name.
    void startService(const std::string& name);
    void stopService(const std::string& name);
    void stateChanged();

    ReportTable& getReportTable() { return m_reportTable; }
    const ReportTable& getReportTable() const { return m_reportTable; }
    // The game's port: set by the set-up after the reporter's init, read by the "ase" service.
    uint32_t getGamePort() const { return m_gamePort; }
    void setGamePort(uint32_t port) { m_gamePort = port; }

private:
    uint32_t m_gamePort = 0;
    ReportTable m_reportTable;
    void* m_context;
    ReportCallback m_callbacks[c_reportCategoryCount];
};

}  // namespace kesk::matchmaking
