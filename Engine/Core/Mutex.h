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

// Seconds as a double, read by `Mutex::tryLock` for its deadline. The engine's system timer lives above this
// layer, so it installs itself here; until then a monotonic clock is used. A null clock restores that one.
using MutexClock = double (*)();
void setMutexClock(MutexClock clock);
double mutexMonotonicClock();

}  // namespace kesk::orn2
