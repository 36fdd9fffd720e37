#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Thread.h"
#include "support/LogCapture.h"

namespace threadtest {
namespace {

using namespace kesk::orn2;

size_t currentStackSize() {
    pthread_attr_t attributes;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}

void* measureStack(void* out) {
    *static_cast<size_t*>(out) = currentStackSize();
    return nullptr;
}

// The stack a thread gets from the platform without any attributes of ours.
size_t platformDefaultStackSize() {
    size_t size = 0;
    pthread_t handle;
    if (pthread_create(&handle, nullptr, measureStack, &size) == 0) pthread_join(handle, nullptr);
    return size;
}

class ProbeThread : public Thread {
public:
    void run() override {
        self = pthread_self();
        stackSize = currentStackSize();
        ran = true;
    }
    pthread_t self{};
    size_t stackSize = 0;
    bool ran = false;
};

class ThreadTest : public ::testing::Test {
protected:
    vdtest::LogCapture m_log{c_DTError};
    void SetUp() override {
        if (const char* old = std::getenv("VD2740_STACKSIZE")) m_saved = old;
        unsetenv("VD2740_STACKSIZE");
    }
    void TearDown() override {
        if (m_saved)
            setenv("VD2740_STACKSIZE", m_saved->c_str(), 1);
        else
            unsetenv("VD2740_STACKSIZE");
    }

private:
    std::optional<std::string> m_saved;
};

TEST_F(ThreadTest, RunsTheBodyOnANewThreadUntilJoined) {
    ProbeThread t;
    EXPECT_FALSE(t.isRunning());
    ASSERT_TRUE(t.start());
    EXPECT_TRUE(t.isRunning());
    ASSERT_TRUE(t.join());
    EXPECT_FALSE(t.isRunning());
    // The join has waited for the body, so everything it wrote is visible here.
    EXPECT_TRUE(t.ran);
    EXPECT_FALSE(pthread_equal(t.self, pthread_self()));
    EXPECT_FALSE(t.join());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ThreadTest, JoinWithoutStartFails) {
    ProbeThread t;
    EXPECT_FALSE(t.join());
    EXPECT_FALSE(t.ran);
}

TEST_F(ThreadTest, TakesStackSizeFromTheEnvironment) {
    const size_t platform = platformDefaultStackSize();
    ASSERT_NE(platform, 0u);
    // The platform may hand a thread a cached stack up to four times the size asked for, never a smaller one;
    // the sizes below stay well clear of the default so that either way the two cannot be confused.
    ASSERT_GT(platform, 4u * 1572864u);
    struct Case {
        const char* value;  // null: variable absent
        size_t stack;       // 0: the platform's default
        const char* error;  // null: no message
    } cases[] = {
        {nullptr, 0, nullptr},
        {"1048576", 1048576, nullptr},
        {"1572864 bytes", 1572864, nullptr},
        {"0", 0, nullptr},
        {"", 0, nullptr},
        {"abc", 0, nullptr},
        {"one million", 0, nullptr},
        {"1", 0, "failed to set stack size for new thread to 1 bytes"},
        {"-4096", 0, "failed to set stack size for new thread to -4096 bytes"},
    };
    for (const Case& c : cases) {
        const std::string label = c.value ? c.value : "(absent)";
        if (c.value)
            setenv("VD2740_STACKSIZE", c.value, 1);
        else
            unsetenv("VD2740_STACKSIZE");
        m_log.clear();
        ProbeThread t;
        ASSERT_TRUE(t.start()) << label;
        ASSERT_TRUE(t.join()) << label;
        EXPECT_TRUE(t.ran) << label;
        if (c.stack) {
            EXPECT_GE(t.stackSize, c.stack) << label;
            EXPECT_LE(t.stackSize, 4 * c.stack) << label;
        } else {
            EXPECT_EQ(t.stackSize, platform) << label;
        }
        if (c.error) {
            ASSERT_EQ(m_log.texts().size(), 1u) << label;
            EXPECT_EQ(m_log.texts()[0], c.error) << label;
        } else {
            EXPECT_TRUE(m_log.empty()) << label;
        }
    }
}

TEST_F(ThreadTest, FailedCreationLeavesTheThreadStopped) {
    // Accepted as a stack size, but larger than any address space, so no thread can be made with it.
    setenv("VD2740_STACKSIZE", "4611686018427387904", 1);
    ProbeThread t;
    EXPECT_FALSE(t.start());
    EXPECT_FALSE(t.isRunning());
    EXPECT_FALSE(t.join());
    EXPECT_FALSE(t.ran);
    EXPECT_TRUE(m_log.empty());
}

}  // namespace
}  // namespace threadtest
