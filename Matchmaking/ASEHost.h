#pragma once
#include <cstdint>
#include <string>

#include "Matchmaking/Matchmaking.h"

namespace kesk::matchmaking::ase {

// The second list service: the protocol layer's query socket at the owner's game port + 123, answered from the
// owner's report table. The protocol state is process-wide, so the last host made is the one the replies read.
class ASEHost : public IHostService {
public:
    ASEHost(const std::string& name, HostMatchmaking* owner, const std::string& address, uint32_t port);
    ~ASEHost() override;
    ASEHost(const ASEHost&) = delete;
    ASEHost& operator=(const ASEHost&) = delete;

    void think() override;
    std::string getName() const override { return m_name; }
    void start() override;
    void stop() override;
    void stateChanged() override;
    bool isRunning() const override { return m_running; }
    // These only refill their categories through the owner; nothing is written to `out`.
    void reportBasic(char* out, int32_t size) override;
    void reportInfo(char* out, int32_t size) override;
    void reportPlayers(char* out, int32_t size) override;
    void reportRules(char* out, int32_t size) override;

    // Reply writers of the status reply, called while it is built: each refills its categories through the
    // current host and appends its part (server status; rules; the first "numplayers" players).
    static void statusCallback();
    static void rulesCallback();
    static void playersCallback();

private:
    std::string m_name;
    HostMatchmaking* m_owner;
    std::string m_address;
    // Given at creation; the query port follows the owner's game port instead.
    [[maybe_unused]] uint32_t m_port;
    bool m_running = false;
};

}  // namespace kesk::matchmaking::ase
