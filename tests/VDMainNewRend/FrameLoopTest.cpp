/*
 * Drives whole frames of a Setup on simulated time and checks pacing, tick counting, step order
 * and quitting. The fixture replaces the system clock with g_machine, so counter reads, sleeps and
 * the fake game's work move time forward by known amounts and the expected values can be
 * calculated. The fakes append to g_machine.calls as a frame reaches them, which gives one common
 * order of steps. The global tick and frame times, the console quit handlers and the clock sources
 * outlive a test, so they are set before each fixture test and reset after it. The last tests call
 * SystemFrameServices directly, with and without the global managers it forwards to.
 */
#include <gtest/gtest.h>

#include "Engine/World/RecordingObjectManager.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/IFileChangeManager.h"
#include "Engine/Io/File/System.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "Engine/World/RecordingObjectManager.h"
#include "VDMainNewRend/Setup.h"
#include "Engine/Core/RefPtr.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/FrameServices.h"
#include "VDMainNewRend/StatusMonitor.h"

namespace kesk::vd {
namespace framelooptest {
namespace {

namespace io = ::kesk::orn2::io;

using SetupObject = ::kesk::vd::Setup;

// A machine whose clock only moves when something spends time: every counter read costs `readStep`
// nanoseconds (so a busy wait ends), sleeps and the fake game's work add their length. The counter counts
// nanoseconds and the wall clock follows it, so the calibration finds exactly one nanosecond per tick.
struct FakeMachine {
    uint64_t nanoseconds = 0;
    uint64_t readStep = 1000;
    uint64_t workNanoseconds = 0;
    std::vector<int32_t> sleeps;
    std::vector<std::string> calls;
};
FakeMachine g_machine;
// The counter reading at which the clock started.
uint64_t g_origin = 0;

// Time moves before the value is returned, so two reads in a row differ by readStep. With readStep
// at 0 the clock stands still, and a loop waiting for a later time would not end.
uint64_t fakeCounter() { return g_machine.nanoseconds += g_machine.readStep; }
// Splits the same nanosecond count without advancing it: 1500000000 ns reads as 1 second and
// 500000 microseconds.
void fakeWallClock(int64_t& seconds, int64_t& microseconds) {
    seconds = static_cast<int64_t>(g_machine.nanoseconds / 1000000000ull);
    microseconds = static_cast<int64_t>((g_machine.nanoseconds / 1000ull) % 1000000ull);
}
void fakeClockSleep(uint32_t seconds, uint32_t nanoseconds) {
    g_machine.nanoseconds += uint64_t{seconds} * 1000000000ull + nanoseconds;
}
void fakeFrameSleep(int32_t milliseconds) {
    g_machine.sleeps.push_back(milliseconds);
    g_machine.calls.push_back("sleep");
    g_machine.nanoseconds += static_cast<uint64_t>(milliseconds) * 1000000ull;
}
// The clock's reading without spending a counter read.
double clockNow() { return static_cast<double>(g_machine.nanoseconds - g_origin) / 1e9; }
// Places the clock relative to g_origin, the inverse of clockNow(). Rounding instead of truncating
// keeps a value such as 0.3 s, which has no exact double, from landing one nanosecond low.
void setClock(double seconds) { g_machine.nanoseconds = g_origin + static_cast<uint64_t>(std::llround(seconds * 1e9)); }

// A game server whose updates spend the machine's time and are recorded.
class FakeGame : public GameServer {
public:
    struct Update {
        int32_t ticks;
        float tickLength;
    };
    std::vector<Update> updates;
    bool quitDuringUpdate = false;

    void update(int32_t dueTicks, float tickLength) override {
        updates.push_back({dueTicks, tickLength});
        g_machine.calls.push_back("update");
        g_machine.nanoseconds += g_machine.workNanoseconds;
        // Calls the handler installed on the main console from inside the update, so the quit
        // request arrives in the middle of a frame.
        if (quitDuringUpdate) io::mainConsole.getQuitHandler()();
    }
    int32_t totalTicks() const {
        int32_t total = 0;
        for (const Update& u : updates) total += u.ticks;
        return total;
    }
};

// The elapsed time handed to each world update, in call order. It lives outside g_machine, so
// SetUp() has to clear it separately.
std::vector<float> g_objectUpdates;

// The other subsystems' frame steps, recorded on the fake machine; sleeps spend its time.
struct FakeFrameServices : IFrameServices {
    void updateObjects(float elapsed) override {
        g_objectUpdates.push_back(elapsed);
        g_machine.calls.push_back("objects");
    }
    void updateFileManager() override { g_machine.calls.push_back("files"); }
    void updateFileChangeManager() override { g_machine.calls.push_back("fileChanges"); }
    // Goes through fakeFrameSleep(), so a sleep is recorded and also moves the clock; the wait
    // that follows then has just the rest of the frame left.
    void sleep(int32_t milliseconds) override { fakeFrameSleep(milliseconds); }
    void postStartObjects() override {}
    void setAISystemQuotient(double) override {}
    void destroyAllObjects() override {}
    void releaseAllGeometries() override {}
    void removeAllTemplates() override {}
};

// A status screen without a terminal: each frame's poll is recorded, nothing is drawn.
struct RecordingScreen : StatusMonitorImpl {
    bool poll() override {
        g_machine.calls.push_back("statusMonitor");
        return false;
    }
    void clear() override {}
    void getSize(int& columns, int& rows) override { columns = rows = -1; }
    void print(int, int, const std::string&) override {}
    void refresh() override {}
};

class FrameLoopTest : public ::testing::Test {
protected:
    // The order matters: the fake machine is reset and its clock sources installed before
    // initSystemTimer() calibrates against them. The origin is taken afterwards, because the
    // calibration itself spends fake time.
    void SetUp() override {
        g_machine = FakeMachine();
        g_objectUpdates.clear();
        io::ClockSources sources;
        sources.readCounter = fakeCounter;
        sources.readWallClock = fakeWallClock;
        sources.sleep = fakeClockSleep;
        io::setClockSources(sources);
        io::initSystemTimer();
        g_origin = g_machine.nanoseconds;

        m_setup = std::make_unique<SetupObject>();
        m_game = new FakeGame();
        m_game->setGameStatus(1);
        // The set-up takes over the reference that new created. m_game stays a plain pointer for
        // the tests and is usable just as long as the set-up holds the game.
        m_setup->setGame(orn2::RefPtr<GameServer>::adopt(m_game));
        m_setup->setFrameServices(&m_services);
        // Twice the simulation rate gives 60 frames and 30 ticks a second, so a tick becomes due
        // about every second frame. Until a tick length is set, no tick would be due at all.
        m_setup->getFrameClock().setFrameRate(2.0f * simulationRate);
        m_setup->setTickLength();
        m_setup->installQuitHandlers();
        // As after a start-up that ended just now: no backlog of frames or ticks.
        setClock(100.0);
        // Both globals start at the fake clock's present reading. Left at 0, they would make the
        // first frame see 100 seconds of backlog, about 3000 ticks.
        lastFrameStart = clockNow();
        lastTickTime = clockNow();
    }
    // The quit handlers go first, since they act on the set-up that is destroyed next. The global
    // pointer and the two times are then cleared so that the following test starts without
    // leftovers.
    void TearDown() override {
        io::mainConsole.setQuitHandler(nullptr);
        io::remoteConsole.setQuitHandler(nullptr);
        m_setup.reset();
        setup = nullptr;
        io::setClockSources(io::defaultClockSources());
        lastFrameStart = 0.0;
        lastTickTime = 0.0;
    }

    // A failed ASSERT_TRUE leaves this helper but not the test that called it, so the test's later
    // checks still run.
    void runFrames(int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(m_setup->frame()) << "frame " << i;
    }
    double frameTime() const { return 1.0 / static_cast<double>(m_setup->getFrameClock().getFrameRate()); }

    // Declared before m_setup, which is given its address, so that it is destroyed after it.
    FakeFrameServices m_services;
    // Owned by the set-up.
    FakeGame* m_game = nullptr;
    std::unique_ptr<SetupObject> m_setup;
};

TEST_F(FrameLoopTest, SteadyFramesMeetTheBoundaryAndSleepTheRestLessATenth) {
    g_machine.workNanoseconds = 2000000;  // 2 ms of game work each frame
    runFrames(120);
    const double t = frameTime();
    // Each frame's wait ends within a couple of counter reads after the boundary.
    EXPECT_NEAR(m_setup->getFrameClock().getFrameElapsed(), t, 5e-6);
    ASSERT_EQ(g_machine.sleeps.size(), 120u);
    // With t = 16.667 ms this is 16.667 - 2 - 1.667 = 13 ms, less the few microseconds the counter
    // reads take, so the cast to whole milliseconds gives 12. Subtracting 0.01 keeps the expected
    // value off the exact 13.
    for (int32_t sleep : g_machine.sleeps) {
        // The frame boundary less the work and less a tenth of the frame, in whole milliseconds.
        EXPECT_EQ(sleep, static_cast<int32_t>(1000.0 * (t - 0.002 - 0.1 * t) - 0.01));
    }
    // 60 frames and 30 ticks a second: each frame runs one or no tick, and the game hears of every frame.
    ASSERT_EQ(m_game->updates.size(), 120u);
    for (const FakeGame::Update& u : m_game->updates) {
        EXPECT_TRUE(u.ticks == 0 || u.ticks == 1);
        EXPECT_FLOAT_EQ(u.tickLength, 1.0f / 30.0f);
    }
    // 120 frames at 60 a second last 2 seconds, which is 60 ticks; one more or less depends on
    // where the last tick boundary falls.
    EXPECT_NEAR(m_game->totalTicks(), 60, 1);
    // The load is the share of the frame used before the sleep.
    EXPECT_NEAR(m_setup->getFrameClock().getFrameLoads()[50], 0.002 / t, 0.001);
}

TEST_F(FrameLoopTest, TicksAreCountedInWholeTicksWithoutDrift) {
    g_machine.workNanoseconds = 3100000;
    const double start = clockNow();
    runFrames(6000);  // 100 seconds
    const double now = clockNow();
    const double tick = m_setup->getFrameClock().getTickLength();
    EXPECT_GE(now - lastTickTime, 0.0);
    // Right after counting, less than one tick remains, but the rest of the frame runs before now
    // is read. That allows 33.3 ms plus 20 ms, a little more than one 16.7 ms frame.
    EXPECT_LT(now - lastTickTime, tick + 0.02) << "the remainder carries over, at most a frame and a tick";
    // SetUp() left lastTickTime equal to start, so after 3000 ticks it should have moved by 3000
    // tick lengths. Setting it to the current time at each count would lose the remainders and
    // fail here.
    EXPECT_NEAR(lastTickTime, start + m_game->totalTicks() * tick, 1e-6) << "the tick clock moves in exact steps";
    EXPECT_NEAR(m_game->totalTicks(), std::floor((now - start) / tick), 1.0);
}

TEST_F(FrameLoopTest, AnOverrunFrameIsNotWaitedForAndItsTicksComeNext) {
    runFrames(3);
    g_machine.workNanoseconds = 50000000;  // three frames' worth
    m_game->updates.clear();
    g_machine.sleeps.clear();
    ASSERT_TRUE(m_setup->frame());
    EXPECT_TRUE(g_machine.sleeps.empty()) << "a frame past nine tenths of its time sleeps not at all";
    // Three frames filled slots 0 to 2, so the long frame is in slot 3. Its load is about 50 /
    // 16.7 = 3: loads are not capped at 1.
    EXPECT_GT(m_setup->getFrameClock().getFrameLoads()[3], 1.0f);

    g_machine.workNanoseconds = 0;
    ASSERT_TRUE(m_setup->frame());
    // The elapsed time runs from the start of the previous frame, so the 50 ms of work show up in
    // this frame and not in the one that did the work.
    EXPECT_NEAR(m_setup->getFrameClock().getFrameElapsed(), 0.05, 1e-4) << "no wait after an overrun";
    ASSERT_EQ(m_game->updates.size(), 2u);
    // 50 ms is one and a half ticks of 33.3 ms, so at least one is due whatever remainder was
    // carried in.
    EXPECT_GE(m_game->updates[1].ticks, 1) << "the overdue ticks are counted by the next frame";
}

TEST_F(FrameLoopTest, AStallMakesManyTicksDueAtOnce) {
    runFrames(2);
    m_game->updates.clear();
    // The stall is 60.5 ticks long. The extra half tick keeps the count away from a tick boundary,
    // and the remainder from the two earlier frames may add one.
    setClock(clockNow() + 2.0 + m_setup->getFrameClock().getTickLength() / 2);
    ASSERT_TRUE(m_setup->frame());
    ASSERT_EQ(m_game->updates.size(), 1u);
    // The game server itself runs one of them and counts the rest as skipped.
    EXPECT_NEAR(m_game->updates[0].ticks, 60, 1);
}

TEST_F(FrameLoopTest, TheGameHearsOfEveryFrameAndThePauseStopsOnlyTheWorld) {
    struct Case {
        int32_t status;
        bool world;
    };
    const Case cases[] = {{1, true}, {3, true}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "status " << c.status);
        m_game->updates.clear();
        g_objectUpdates.clear();
        m_game->setGameStatus(c.status);
        runFrames(20);
        size_t withTicks = 0;
        for (const FakeGame::Update& u : m_game->updates) withTicks += u.ticks > 0;
        // 20 frames last a third of a second, about 10 ticks, so more than 5 frames with a tick
        // are expected even in the status that stops the world.
        EXPECT_GT(withTicks, 5u);
        EXPECT_EQ(m_game->updates.size(), 20u) << "also the frames without a due tick";
        EXPECT_EQ(g_objectUpdates.size(), c.world ? 20u : 0u);
        if (c.world) {
            // The world moves by the measured frame time, not by the tick length the game
            // receives.
            EXPECT_FLOAT_EQ(g_objectUpdates.back(), m_setup->getFrameClock().getFrameElapsed());
        }
    }

    // Taking the game away releases the set-up's reference, so the test's plain pointer is cleared
    // with it.
    m_setup->setGame(nullptr);
    m_game = nullptr;
    g_objectUpdates.clear();
    runFrames(3);  // without a game only the rest of the frame runs
    EXPECT_TRUE(g_objectUpdates.empty()) << "no game, no world to move";
    // Three cases of 20 frames and these 3 make 63 frames, so the newest sample is in slot 62:
    // frame times are recorded without a game too.
    EXPECT_FLOAT_EQ(m_setup->getFrameClock().getFrameTimes()[62], m_setup->getFrameClock().getFrameElapsed());
}

TEST_F(FrameLoopTest, EachFrameRunsItsStepsInOrder) {
    // No back end: the test must not take over a terminal it may run in.
    m_setup->setStatusMonitor(std::make_unique<StatusMonitor>(std::make_unique<RecordingScreen>()));
    // The line is handed over as pending and the console's own line emptied, so the text found
    // there after the frame must have been copied by the frame itself.
    m_setup->setPendingRemoteInput("game.showPorts");
    io::remoteConsole.setInputLine("");
    g_machine.calls.clear();
    runFrames(1);
    // The game is updated before the world, and the sleep comes last because its length is what
    // the earlier steps left of the frame.
    const std::vector<std::string> expected = {"update", "objects", "files", "fileChanges", "statusMonitor",
                                               "sleep"};
    EXPECT_EQ(g_machine.calls, expected);
    EXPECT_EQ(io::remoteConsole.getInputLine(), "game.showPorts") << "the pending line reaches the remote console";
    EXPECT_FALSE(m_setup->isRemoteInputPending());

    // Emptying the line again shows whether the second frame would write the old text a second
    // time.
    io::remoteConsole.setInputLine("");
    runFrames(1);
    EXPECT_EQ(io::remoteConsole.getInputLine(), "") << "a pending line is applied once";
    // Closing the round also lets go of the status monitor.
    m_setup->closeRound();
    EXPECT_EQ(m_setup->getStatusMonitor(), nullptr);
}

TEST_F(FrameLoopTest, FrameTimesFillTheRingAndWrap) {
    runFrames(205);
    const std::vector<float>& times = m_setup->getFrameClock().getFrameTimes();
    ASSERT_EQ(times.size(), 200u);
    // 205 frames go into 200 slots, so the last 5 overwrite slots 0 to 4. A slot left at its
    // starting value or skipped by the wrap would not read as one frame time.
    for (float sample : times) EXPECT_NEAR(sample, frameTime(), 5e-6);
    ASSERT_EQ(m_setup->getFrameClock().getFrameLoads().size(), 100u);
    // No game work is set, so the load comes from the counter reads, 1 microsecond each. That is
    // above zero but far below 5 percent of a frame, which is about 833 microseconds.
    EXPECT_GT(m_setup->getAverageLoad(), 0.0);
    EXPECT_LT(m_setup->getAverageLoad(), 0.05);
}

TEST_F(FrameLoopTest, QuitEndsTheLoopAfterTheCurrentFrame) {
    runFrames(2);
    m_game->quitDuringUpdate = true;
    g_machine.sleeps.clear();
    EXPECT_FALSE(m_setup->frame()) << "the quit handler the start-up installs ends the loop";
    EXPECT_TRUE(m_setup->isQuitRequested());
    EXPECT_EQ(g_machine.sleeps.size(), 1u) << "the frame that saw the quit finishes its work";
    // The quitting frame is the third one and still has its time recorded, in slot 2.
    EXPECT_FLOAT_EQ(m_setup->getFrameClock().getFrameTimes()[2], m_setup->getFrameClock().getFrameElapsed());

    // A single counter read would add 1000 ns, so an unchanged value shows that the clock was not
    // touched.
    const uint64_t before = g_machine.nanoseconds;
    const size_t updates = m_game->updates.size();
    EXPECT_FALSE(m_setup->frame());
    EXPECT_EQ(g_machine.nanoseconds, before) << "set before a frame: no wait, no clock read";
    EXPECT_EQ(m_game->updates.size(), updates);
}

TEST_F(FrameLoopTest, TheRemoteConsoleQuitHandlerEndsTheLoopToo) {
    // The handler is fetched and called before any frame has run, so the first frame() already
    // returns false and the game gets no update.
    io::remoteConsole.getQuitHandler()();
    EXPECT_FALSE(m_setup->frame());
    EXPECT_TRUE(m_game->updates.empty());
}

TEST_F(FrameLoopTest, CountTicksTakesWholeTicksAndCarriesTheRest) {
    const double tick = m_setup->getFrameClock().getTickLength();
    struct Case {
        double sinceLastTick;
        int32_t due;
    };
    // The cases lie just below and just above one tick, then further out. For 9.5 ticks, 9 are due
    // and lastTickTime becomes 50 + 9 / 30 = 50.3, leaving half a tick for the next count.
    const Case cases[] = {{0.0, 0}, {tick * 0.999, 0}, {tick * 1.001, 1}, {tick * 9.5, 9}, {tick * 61.2, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinceLastTick);
        // A frozen clock makes the time seen by countTicks() exactly the one set below. This works
        // because no frame(), and so no busy wait, runs in this test.
        g_machine.readStep = 0;
        lastTickTime = 50.0;
        setClock(50.0 + c.sinceLastTick);
        ASSERT_TRUE(m_setup->countTicks());
        EXPECT_EQ(m_setup->getFrameClock().getDueTicks(), c.due);
        EXPECT_NEAR(lastTickTime, 50.0 + c.due * tick, 1e-9);
    }
}

TEST_F(FrameLoopTest, AClockFarAheadDoesNotHangTheTickCount) {
    // What a counter that went back reads as: an enormous time.
    g_machine.readStep = 0;
    lastTickTime = 0.0;
    setClock(1.0e10);
    ASSERT_TRUE(m_setup->countTicks());
    // Far more ticks have passed than an int32_t can hold, so the count stops at its largest
    // value, 2147483647. The tick clock still catches up to within two ticks, so the clipped ticks
    // do not come back at the next count.
    EXPECT_EQ(m_setup->getFrameClock().getDueTicks(), std::numeric_limits<int32_t>::max());
    EXPECT_GE(clockNow() - lastTickTime, 0.0);
    EXPECT_LT(clockNow() - lastTickTime, m_setup->getFrameClock().getTickLength() * 2.0 + 1e-3);
}

// Counts the frame updates it is given; everything else is unused here.
struct CountingFileChangeManager : io::IFileChangeManager {
    int updates = 0;
    // The reference counts are constants because the manager is a local variable: release() must
    // not delete it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t) override { return nullptr; }
    bool addFileChangeListener(io::IFileChangeListener*, const std::string&, uint32_t) override { return false; }
    bool removeFileChangeListener(io::IFileChangeListener*, const std::string&) override { return false; }
    bool removeListener(io::IFileChangeListener*) override { return false; }
    void setEnabled(bool) override {}
    bool isEnabled() override { return true; }
    void setDelayTime(float) override {}
    float getDelayTime() override { return 0.0f; }
    void update() override { ++updates; }
};

TEST(FrameServicesTest, TheFileChangeManagerIsUpdatedWhenItExists) {
    SystemFrameServices services;
    CountingFileChangeManager manager;
    // The real pointer is saved and put back before the local manager goes out of scope, so the
    // global is not left pointing at it.
    io::IFileChangeManager* saved = io::fileChangeManager;
    io::fileChangeManager = nullptr;
    services.updateFileChangeManager();  // none yet: nothing to do
    io::fileChangeManager = &manager;
    services.updateFileChangeManager();
    services.updateFileChangeManager();
    io::fileChangeManager = saved;
    EXPECT_EQ(manager.updates, 2);
}

// The world's steps reach the object manager while it exists.
struct WorldStepRecorder : worldtest::RecordingObjectManager {
    // The time is logged as whole tenths, so 0.5 becomes "frame 5" and the comparison does not
    // depend on how a float is printed.
    void frameUpdateObjects(float dt) override { steps.push_back("frame " + std::to_string(static_cast<int>(dt * 10))); }
    void refreshTerrainSampling() override { steps.push_back("refresh"); }
    void removeAllObjects() override { steps.push_back("remove all"); }
    std::vector<std::string> steps;
};

TEST(FrameServicesTest, TheWorldStepsGoToTheObjectManager) {
    SystemFrameServices services;
    orn2::world::IObjectManager* saved = orn2::world::objectManager;
    // Without an object manager the three calls have to return without effect; a missing null
    // check would crash here.
    orn2::world::objectManager = nullptr;
    services.updateObjects(0.5f);
    services.postStartObjects();
    services.destroyAllObjects();
    {
        // Nothing here assigns the global, so the test relies on the recorder's construction
        // making it the current object manager. The block ends its life before the saved pointer
        // is restored.
        WorldStepRecorder objects;
        services.updateObjects(0.5f);
        services.postStartObjects();
        services.destroyAllObjects();
        EXPECT_EQ(objects.steps, (std::vector<std::string>{"frame 5", "refresh", "remove all"}));
    }
    orn2::world::objectManager = saved;
}

struct RemovalRecorder : orn2::world::ObjectTemplateManager {
    void removeAllTemplates() override { ++removals; }
    int removals = 0;
};

TEST(FrameServicesTest, TheTemplateRemovalGoesToTheTemplateManager) {
    SystemFrameServices services;
    orn2::world::IObjectTemplateManager* saved = orn2::world::objectTemplateManager;
    // The call without a manager comes first and must do nothing. Unlike the object manager above,
    // the recorder is then put into the global by hand.
    orn2::world::objectTemplateManager = nullptr;
    services.removeAllTemplates();
    {
        RemovalRecorder templates;
        orn2::world::objectTemplateManager = &templates;
        services.removeAllTemplates();
        EXPECT_EQ(templates.removals, 1);
    }
    orn2::world::objectTemplateManager = saved;
}

}  // namespace
}  // namespace framelooptest
}  // namespace kesk::vd

