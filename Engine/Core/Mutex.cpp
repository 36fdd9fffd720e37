/*
 * Wraps a pthread mutex and adds a timed lock that polls against a replaceable clock.
 */
#include "Engine/Core/Mutex.h"

#include <unistd.h>

#include <atomic>
#include <chrono>

namespace kesk::orn2 {

namespace {

std::atomic<MutexClock> g_clock{mutexMonotonicClock};

}  // namespace

double mutexMonotonicClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Null restores the monotonic clock, so tryLock can call the stored pointer unchecked.
void setMutexClock(MutexClock clock) { g_clock.store(clock ? clock : mutexMonotonicClock); }

Mutex::Mutex() : m_mutex(new pthread_mutex_t) { pthread_mutex_init(m_mutex, nullptr); }

Mutex::~Mutex() {
    pthread_mutex_destroy(m_mutex);
    delete m_mutex;
}

void Mutex::lock() { pthread_mutex_lock(m_mutex); }

void Mutex::unlock() { pthread_mutex_unlock(m_mutex); }

bool Mutex::tryLock(uint32_t milliseconds) {
    // Loaded once, so the deadline and later readings share one clock.
    const MutexClock clock = g_clock.load();
    const double deadline = clock() + milliseconds / 1000.0;
    for (;;) {
        if (pthread_mutex_trylock(m_mutex) == 0) return true;
        usleep(1000);
        // Checked after the attempt, so 0 milliseconds still tries at least once.
        if (clock() > deadline) return false;
    }
}

}  // namespace kesk::orn2
