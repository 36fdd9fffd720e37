#include "Matchmaking/ServerReporter.h"

namespace kesk::vd {

ServerReporter* serverReporter = nullptr;

namespace {
ServerReporter* g_instance = nullptr;

bool isServiceName(const std::string& name) { return name == "gamespy" || name == "ase" || name == "lan"; }
}  // namespace

ServerReporter::ServerReporter(void* owner) : m_owner(owner) { g_instance = this; }

ServerReporter::~ServerReporter() {
    if (g_instance == this) g_instance = nullptr;
}

ServerReporter* ServerReporter::instance() { return g_instance; }

void ServerReporter::init(const std::string& localAddress) {
    m_initialized = true;
    m_localAddress = localAddress;
    m_started.clear();
}

bool ServerReporter::startService(const std::string& name) {
    if (!isServiceName(name)) return false;
    m_started.insert(name);
    return true;
}

bool ServerReporter::stopService(const std::string& name) {
    if (!isServiceName(name)) return false;
    m_started.erase(name);
    return true;
}

}  // namespace kesk::vd
