#include "Engine/Core/Thread.h"

#include <pthread.h>

#include <cstdlib>

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2 {

struct Thread::Record {
    pthread_t handle{};
    pthread_attr_t attributes{};
    bool running = false;
};

namespace {

void* threadEntry(void* object) {
    static_cast<Thread*>(object)->run();
    return nullptr;
}

// strtol rules: leading digits only, 0 when there are none or the variable is absent.
long stackSizeFromEnvironment() {
    const char* text = std::getenv("VD2740_STACKSIZE");
    return text ? std::strtol(text, nullptr, 10) : 0;
}

}  // namespace

Thread::Thread() : m_record(new Record) {}

Thread::~Thread() { delete m_record; }

bool Thread::start() {
    const long stackSize = stackSizeFromEnvironment();
    pthread_attr_init(&m_record->attributes);
    // A negative size has no meaning as a stack size; it is refused like any other the platform rejects.
    if (stackSize != 0 &&
        (stackSize < 0 || pthread_attr_setstacksize(&m_record->attributes, static_cast<size_t>(stackSize)) != 0)) {
        VD_LOG_FATAL << "failed to set stack size for new thread to " << stackSize << " bytes";
    }
    const bool created = pthread_create(&m_record->handle, &m_record->attributes, threadEntry, this) == 0;
    pthread_attr_destroy(&m_record->attributes);
    m_record->running = created;
    return created;
}

bool Thread::join() {
    // Joining a handle that never named a thread is undefined behaviour, so only a started thread is joined.
    if (!m_record->running) return false;
    if (pthread_join(m_record->handle, nullptr) != 0) return false;
    m_record->running = false;
    return true;
}

bool Thread::isRunning() const { return m_record->running; }

}  // namespace kesk::orn2
