#include "Matchmaking/ServerReporter.h"

namespace kesk::vd {

ServerReporter* serverReporter = nullptr;

namespace {
ServerReporter* g_instance = nullptr;
}

ServerReporter::ServerReporter(void* owner) : m_owner(owner) { g_instance = this; }

ServerReporter::~ServerReporter() {
    if (g_instance == this) g_instance = nullptr;
}

ServerReporter* ServerReporter::instance() { return g_instance; }

}  // namespace kesk::vd
