#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "Engine/Core/Mutex.h"
#include "Engine/Core/Thread.h"

namespace mutextest {
namespace {

using namespace kesk::orn2;

// Polls until the condition holds or ten seconds have passed.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

class BodyThread : public Thread {
public:
    explicit BodyThread(std::function<void()> body) : m_body(std::move(body)) {}
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

// Holds a mutex on a thread of its own from construction until `release`.
class Holder {
public:
    explicit Holder(Mutex& mutex)
        : m_thread([this, &mutex] {
              {
                  ScopedLock lock(mutex);
                  m_held = true;
                  waitFor([this] { return m_release.load(); });
              }
              m_released = true;
          }) {
        started = m_thread.start() && waitFor([this] { return m_held.load(); });
    }
    ~Holder() {
        release();
        m_thread.join();
    }
    void release() { m_release = true; }
    bool released() const { return m_released; }
    bool started = false;

private:
    std::atomic<bool> m_held{false}, m_release{false}, m_released{false};
    BodyThread m_thread;
};

// A fake clock: the n-th reading (from 0) is n milliseconds, and a hook may act on a given reading.
std::atomic<int> g_reads{0};
std::atomic<int> g_hookAt{-1};
Holder* g_hookHolder = nullptr;

double countingClock() {
    const int n = g_reads++;
    if (n == g_hookAt && g_hookHolder) {
        g_hookHolder->release();
        waitFor([] { return g_hookHolder->released(); });
    }
    return n / 1000.0;
}

class MutexTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_reads = 0;
        g_hookAt = -1;
        g_hookHolder = nullptr;
    }
    void TearDown() override {
        setMutexClock(nullptr);
        g_hookHolder = nullptr;
    }
    Mutex m_mutex;
};

TEST_F(MutexTest, FreeMutexIsTakenAtOnceWithoutSleeping) {
    setMutexClock(countingClock);
    for (uint32_t ms : {0u, 10u, 60000u}) {
        g_reads = 0;
        EXPECT_TRUE(m_mutex.tryLock(ms)) << ms;
        EXPECT_EQ(g_reads, 1) << ms;  // the deadline's reading only: no sleep came after
        m_mutex.unlock();
    }
}

TEST_F(MutexTest, HeldMutexIsPolledUntilTheDeadlinePasses) {
    Holder holder(m_mutex);
    ASSERT_TRUE(holder.started);
    setMutexClock(countingClock);
    struct Case {
        uint32_t ms;
        int reads;  // one for the deadline, one after each 1 ms sleep; every reading but the last allows a try
    } cases[] = {{0, 2}, {1, 3}, {10, 12}};
    for (const Case& c : cases) {
        g_reads = 0;
        EXPECT_FALSE(m_mutex.tryLock(c.ms)) << c.ms;
        EXPECT_EQ(g_reads, c.reads) << c.ms;
    }
    // And with the real clock.
    setMutexClock(nullptr);
    EXPECT_FALSE(m_mutex.tryLock(10));
}

TEST_F(MutexTest, PollingTakesTheMutexOnceTheOtherThreadLetsGo) {
    Holder holder(m_mutex);
    ASSERT_TRUE(holder.started);
    g_hookHolder = &holder;
    g_hookAt = 2;  // the holder lets go during the reading after the second sleep
    setMutexClock(countingClock);
    EXPECT_TRUE(m_mutex.tryLock(60000));
    EXPECT_EQ(g_reads, 3);
    m_mutex.unlock();
}

TEST_F(MutexTest, IsNotRecursive) {
    m_mutex.lock();
    EXPECT_FALSE(m_mutex.tryLock(0));
    m_mutex.unlock();
    EXPECT_TRUE(m_mutex.tryLock(0));
    m_mutex.unlock();
}

TEST_F(MutexTest, LockExcludesTheOtherThread) {
    constexpr int c_rounds = 200000;
    long counter = 0;  // plain on purpose: only the mutex keeps the increments apart
    auto body = [&] {
        for (int i = 0; i < c_rounds; ++i) {
            ScopedLock lock(m_mutex);
            const long seen = counter;
            counter = seen + 1;
        }
    };
    BodyThread a(body), b(body);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(a.join());
    ASSERT_TRUE(b.join());
    EXPECT_EQ(counter, 2L * c_rounds);
}

TEST_F(MutexTest, LockWaitsForTheHolder) {
    Holder holder(m_mutex);
    ASSERT_TRUE(holder.started);
    std::atomic<bool> acquired{false};
    BodyThread waiter([&] {
        ScopedLock lock(m_mutex);
        acquired = true;
    });
    ASSERT_TRUE(waiter.start());
    // While the holder holds it, the waiter cannot have it; once released it must get it.
    EXPECT_FALSE(m_mutex.tryLock(0));
    EXPECT_FALSE(acquired);
    holder.release();
    EXPECT_TRUE(waitFor([&] { return acquired.load(); }));
    EXPECT_TRUE(waiter.join());
}

TEST_F(MutexTest, ScopedLockHoldsForItsScopeOnly) {
    {
        ScopedLock lock(m_mutex);
        EXPECT_TRUE(lock.owns());
        EXPECT_FALSE(m_mutex.tryLock(0)) << "held inside the scope";
    }
    ASSERT_TRUE(m_mutex.tryLock(0)) << "let go at its end";

    // The timed form, on a mutex this thread holds: it gives up, owns nothing and so unlocks nothing.
    {
        ScopedLock refused(m_mutex, 0);
        EXPECT_FALSE(refused.owns());
    }
    EXPECT_FALSE(m_mutex.tryLock(0)) << "still held by the plain lock above";
    m_mutex.unlock();
    {
        ScopedLock taken(m_mutex, 10);
        EXPECT_TRUE(taken.owns());
        EXPECT_FALSE(m_mutex.tryLock(0));
    }
    EXPECT_TRUE(m_mutex.tryLock(0));
    m_mutex.unlock();
}

}  // namespace
}  // namespace mutextest
