#pragma once
#include <pthread.h>

#include <cstdint>

namespace kesk::orn2 {

// A lock over a default POSIX mutex: not recursive, so a thread that locks it twice blocks itself.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();
    // Tries at once, then after every 1 ms sleep until the clock has passed the deadline `milliseconds` ahead.
    // A failing call always sleeps at least once.
    bool tryLock(uint32_t milliseconds);

private:
    pthread_mutex_t* m_mutex;
};

// Holds a mutex for its scope. The timed form tries as `Mutex::tryLock` does and holds it only when `owns()`.
class ScopedLock {
public:
    explicit ScopedLock(Mutex& mutex) : m_mutex(&mutex) { mutex.lock(); }
    ScopedLock(Mutex& mutex, uint32_t milliseconds) : m_mutex(mutex.tryLock(milliseconds) ? &mutex : nullptr) {}
    ~ScopedLock() {
        if (m_mutex) m_mutex->unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    bool owns() const { return m_mutex != nullptr; }

private:
    Mutex* m_mutex;
};

// Seconds as a double, read by `Mutex::tryLock` for its deadline. The engine's system timer lives above this
// layer, so it installs itself here; until then a monotonic clock is used. A null clock restores that one.
using MutexClock = double (*)();
void setMutexClock(MutexClock clock);
double mutexMonotonicClock();

}  // namespace kesk::orn2
