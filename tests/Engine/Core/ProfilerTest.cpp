/*
 * Drives the profiler with a hand-moved clock, so its measured times are exact and its reports can
 * be compared character by character. Timers are registered by name on first start and get an id;
 * starting one inside another builds a tree of nodes under the global timer, which is timer 0 and
 * spans a frame. The tests go through frame and node statistics, the report texts, switching
 * timers on and off, the limits on ids, timers and nesting, and report files on disk. Starts and
 * stops have to pair up, innermost first, for the times to land on the right nodes.
 */
#include "Engine/Core/Profiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Engine/Core/UnixFileSystem.h"
#include "support/TempDir.h"

namespace profilertest {
namespace {

using namespace kesk::orn2;

// The profiler reads this instead of the wall clock; it starts away from 0, which marks a stopped node.
uint64_t g_now = 0;
uint64_t fakeClock() { return g_now; }

class ProfilerTest : public ::testing::Test {
protected:
    // Sets the clock back for each test and installs it before anything is timed, so no interval
    // mixes real and fake time.
    ProfilerTest() {
        g_now = 1000000000;
        p.setClock(fakeClock);
    }

    // The clock counts microseconds, so a frame of 20 ms shows up as 20000 in the node fields.
    void advanceMs(uint64_t ms) { g_now += ms * 1000; }

    void frame(uint64_t ms) {
        p.startGlobalTimer();
        advanceMs(ms);
        p.stopGlobalTimer();
    }

    // Passes the "no id yet" value each time, which makes the profiler look the timer up by name
    // or register it. If the start is refused, that same value comes back.
    uint32_t start(const char* name) {
        uint32_t id = c_profilerNoTimer;
        p.startTimer(id, name);
        return id;
    }

    // One frame of 100 ms: A 60 ms holding B 20 ms, then B 10 ms directly under the frame.
    void nestedFrame() {
        p.startGlobalTimer();
        const uint32_t a = start("A");
        advanceMs(40);
        const uint32_t b = start("B");
        advanceMs(20);
        p.stopTimer(b);
        p.stopTimer(a);
        advanceMs(10);
        // The id is not needed again: the same name yields the id already held in b.
        start("B");
        advanceMs(10);
        p.stopTimer(b);
        advanceMs(20);
        p.stopGlobalTimer();
    }

    // The lines between the frame block and the global line, as a fresh or reset profiler prints them.
    static std::string processBlock() {
        return "Process                    0: userTime/f =  0.00ms [100000000376832.00,  0.00], kernelTime/f =  "
               "0.00ms  [999999986991104.00,  0.00]\n\n"
               "Threads:\n\n";
    }

    // Takes ready-made text instead of numbers, so each test also pins how a figure is printed,
    // such as 0.02 or 36.3636.
    static std::string frameBlock(const std::string& frames, const std::string& seconds, const std::string& fps,
                                  const std::string& minFps, const std::string& maxFps, const std::string& ms,
                                  const std::string& minMs, const std::string& maxMs) {
        return "Frames:           " + frames + "\nSeconds:          " + seconds +
               "\n------------------\nAverage fps:      " + fps + "\nMin     fps:      " + minFps +
               "\nMax     fps:      " + maxFps + "\n------------------\nAverage ms/frame: " + ms +
               "\nMin     ms/frame: " + minMs + "\nMax     ms/frame: " + maxMs + "\n------------------\n";
    }

    // Starts switched off; a test that wants frames counted has to enable it before the frame
    // starts.
    Profiler p{false};
};

TEST_F(ProfilerTest, ReportWithoutProfiledFramesSaysSo) {
    EXPECT_EQ(p.report(0, 16, true), "No profiling data available\n");
    p.enable(true);
    EXPECT_EQ(p.report(0, 16, true), "No profiling data available\n");
    frame(20);  // enabled only from this frame's start, so it counts
    // Takes back the one frame just counted, which brings the "no data" text back.
    p.reset();
    EXPECT_EQ(p.report(0, 16, false), "No profiling data available\n");
}

TEST_F(ProfilerTest, OneFrameOfTwentyMilliseconds) {
    p.enable(true);
    frame(20);
    EXPECT_EQ(p.frames(), 1u);
    // 20 ms per frame is 1 / 0.02 = 50 frames per second. The final sum is 0% because no timer ran
    // below the frame.
    EXPECT_EQ(p.report(0, 16, true),
              frameBlock("1", "0.02", "50", "50", "50", "20", "20", "20") + processBlock() +
                  "0   Global timer                         20.0000 ms/f,  100.0000%\n\n"
                  "0   Global timer                                     0.00% (sum)\n");
}

TEST_F(ProfilerTest, FramesCountOnlyWhileEnabled) {
    frame(20);  // switched off: nothing measured
    EXPECT_EQ(p.frames(), 0u);
    p.enable(true);
    EXPECT_FALSE(p.isEnabled());  // takes effect at the next frame start
    frame(20);
    EXPECT_TRUE(p.isEnabled());
    // The frame is already closed, so neither the frame count nor the accumulated time may grow.
    p.stopGlobalTimer();  // second stop of the same frame
    EXPECT_EQ(p.frames(), 1u);
    EXPECT_EQ(p.root().accumulatedTime, 20000u);
    p.enable(false);
    // Switching off acts at once, unlike switching on, which waits for a frame start.
    EXPECT_FALSE(p.isEnabled());
    frame(20);
    EXPECT_EQ(p.frames(), 1u);
}

TEST_F(ProfilerTest, FrameExtremesAverageCompletedWindowsOfThirty) {
    p.enable(true);
    // Window 1: extremes 5 and 30 ms; window 2: 15 and 25 ms.
    for (int i = 0; i < 30; ++i) frame(i == 3 ? 5 : i == 17 ? 30 : 10);
    for (int i = 0; i < 30; ++i) frame(i == 29 ? 15 : i == 0 ? 25 : 20);
    const std::string after60 = p.report(0, 16, true);
    // The extremes are averages over the completed windows: (5 + 15) / 2 = 10 and (30 + 25) / 2 =
    // 27.5 ms.
    EXPECT_NE(after60.find("Min     ms/frame: 10\nMax     ms/frame: 27.5\n"), std::string::npos) << after60;
    // The frame rates come from the opposite extremes: 1000 / 27.5 = 36.3636 is the minimum and
    // 1000 / 10 = 100 the maximum.
    EXPECT_NE(after60.find("Min     fps:      36.3636\nMax     fps:      100\n"), std::string::npos) << after60;
    // Frames 61 to 89 fill a window that is not complete yet.
    for (int i = 0; i < 29; ++i) frame(i % 2 ? 1 : 100);
    const std::string after89 = p.report(0, 16, true);
    // The open window already holds frames of 1 and 100 ms, yet the figures stay those of the
    // first two windows.
    EXPECT_NE(after89.find("Min     ms/frame: 10\nMax     ms/frame: 27.5\n"), std::string::npos) << after89;
    frame(50);  // frame 90 closes window 3: extremes 1 and 100 ms
    const std::string after90 = p.report(0, 16, true);
    // (5 + 15 + 1) / 3 = 7 and (30 + 25 + 100) / 3 = 51.666; the average is cut to whole
    // microseconds, hence not 51.667.
    EXPECT_NE(after90.find("Min     ms/frame: 7\nMax     ms/frame: 51.666\n"), std::string::npos) << after90;
}

TEST_F(ProfilerTest, NestedTimersReportPerNodeAndPerTimer) {
    p.enable(true);
    nestedFrame();
    // A, B and the global timer; B has two nodes in the tree but is one timer.
    EXPECT_EQ(p.timerCount(), 3u);
    EXPECT_EQ(p.depth(), 0u);
    // The first percentage is the share of the parent, the one in parentheses the share of the
    // frame: B takes 20 of A's 60 ms, 33.33%, and 20 of the frame's 100 ms, 20%. A sum line adds
    // up the direct children, so the frame's is 60 + 10 = 70%.
    const std::string tree =
        "0   Global timer                         100.0000 ms/f,  100.0000%\n\n"
        "1   A                                    60.0000 ms/f [ 60.0000,  60.0000]  1.00 c/f 60.00% (60.00%) \n"
        "2   | B                                    20.0000 ms/f [ 20.0000,  20.0000]  1.00 c/f 33.33% (20.00%) \n"
        "1   A                                                  33.33% (sum)\n"
        "2   B                                    10.0000 ms/f [ 10.0000,  10.0000]  1.00 c/f 10.00% (10.00%) \n"
        "0   Global timer                                     70.00% (sum)\n";
    EXPECT_EQ(p.report(0, 16, true),
              frameBlock("1", "0.1", "10", "10", "10", "100", "100", "100") + processBlock() + tree);
    // Here the nodes of one timer are merged: B's 20 ms under A and 10 ms under the frame make 30
    // ms in 2 calls.
    EXPECT_EQ(p.reportPerTimer(),
              "    Global time                     100.0000 ms/f  1.00 c/f\n"
              "1   A                               1.00 c/f  60.0000 ms/f (60.00%)\n"
              "2   B                               2.00 c/f  30.0000 ms/f (30.00%)\n");

    // Per second: two frames of 100 ms are 0.2 s, so every figure is five times its per-frame value.
    nestedFrame();
    const std::string perSecond = p.report(0, 16, false);
    EXPECT_NE(perSecond.find("0   Global timer                         1000.0000 ms/s,  100.0000%\n"),
              std::string::npos)
        << perSecond;
    // Over the two frames A ran 120 ms within 0.2 s, which gives 600 ms per second, and 2 calls
    // within 0.2 s give 10. The extremes in brackets stay per call.
    EXPECT_NE(perSecond.find("1   A                                    600.0000 ms/s [ 60.0000,  60.0000]  10.00 c/s "
                             "60.00% (60.00%) \n"),
              std::string::npos)
        << perSecond;
}

TEST_F(ProfilerTest, NodeExtremesUseWindowsOfThirtyStarts) {
    p.enable(true);
    p.startGlobalTimer();
    for (int i = 1; i <= 60; ++i) {
        const uint32_t t = start("work");
        // The first 30 runs last 2 ms apart from one of 4; the next 30 last 6 ms apart from one of
        // 1. They share one frame, so the windows must count starts, not frames.
        advanceMs(i <= 30 ? (i == 30 ? 4 : 2) : (i == 31 ? 1 : 6));
        p.stopTimer(t);
    }
    p.stopGlobalTimer();
    // Children are indexed by timer id, and the first timer registered after the global one has id
    // 1.
    const ProfilerNode* node = p.root().children[1];
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->startCount, 60u);
    EXPECT_EQ(node->minimumInterval(), 1500u);  // (2 + 1) / 2 ms
    EXPECT_EQ(node->maximumInterval(), 5000u);  // (4 + 6) / 2 ms
    EXPECT_EQ(node->accumulatedTime, (29u * 2 + 4 + 1 + 29u * 6) * 1000);
}

TEST_F(ProfilerTest, TimersAreFoundByNameAndKeepOneNodePerParent) {
    uint32_t id = c_profilerNoTimer;
    p.startTimer(id, "frame");
    EXPECT_EQ(id, 1u);
    uint32_t again = c_profilerNoTimer;
    p.startTimer(again, "frame");  // the same timer, nested under its own first node
    EXPECT_EQ(again, 1u);
    EXPECT_EQ(p.timerCount(), 2u);
    // Nesting works without a frame: both starts of the one timer are open, the second below the
    // first.
    EXPECT_EQ(p.depth(), 2u);
    uint32_t other = c_profilerNoTimer;
    p.startTimer(other, "Frame");  // names match by exact case
    EXPECT_EQ(other, 2u);
    advanceMs(5);
    p.stopTimer(other);
    p.stopTimer(again);
    p.stopTimer(id);
    EXPECT_EQ(p.depth(), 0u);
    EXPECT_NE(p.root().children[1], nullptr);
    EXPECT_NE(p.root().children[1]->children[1], nullptr);
    // The path follows the order of the starts: "frame", "frame" again, then "Frame", each a level
    // deeper.
    EXPECT_EQ(p.root().children[1]->children[1]->children[2]->accumulatedTime, 5000u);
}

TEST_F(ProfilerTest, TimersMeasureWithoutFramesAndZeroCountsPrintZero) {
    // Timers run whether or not the profiler is enabled; with no frame every per-frame figure is 0.
    const uint32_t t = start("load");
    advanceMs(7);
    p.stopTimer(t);
    EXPECT_EQ(p.report(0, 16, true), "No profiling data available\n");
    // The 7 ms were measured, but with no frame to divide by they must print as 0, not as infinity
    // or NaN.
    EXPECT_EQ(p.reportPerTimer(),
              "    Global time                     0.0000 ms/f  0.00 c/f\n"
              "1   load                            0.00 c/f  0.0000 ms/f (0.00%)\n");
}

TEST_F(ProfilerTest, DisabledTimersNeitherMeasureNorNest) {
    p.enable(true);
    nestedFrame();
    p.disableTimer(1);
    p.reset();
    // The stop for A inside this call must be ignored as well, or it would end a timer that is not
    // A.
    nestedFrame();  // A is skipped: B's first run goes straight under the frame
    EXPECT_EQ(p.depth(), 0u);
    EXPECT_EQ(p.root().children[1]->accumulatedTime, 0u);
    EXPECT_EQ(p.root().children[2]->accumulatedTime, 30000u);
    // The node for B below A survives from the first frame with its time cleared, since the run of
    // 20 ms now counts under the root: 20 + 10 = 30 ms.
    EXPECT_EQ(p.root().children[1]->children[2]->accumulatedTime, 0u);
    const std::string disabled = p.report(0, 16, true);
    EXPECT_EQ(disabled.find("1   A"), std::string::npos) << disabled;
    // With fewer than 30 starts no window has closed, so the extremes come from the open one: runs
    // of 20 and 10 ms.
    EXPECT_NE(disabled.find("2   B                                    30.0000 ms/f [ 10.0000,  20.0000]  2.00 c/f "
                            "30.00% (30.00%) \n"),
              std::string::npos)
        << disabled;

    p.enableTimer(1);
    p.reset();
    nestedFrame();
    EXPECT_NE(p.report(0, 16, true).find("1   A                                    60.0000 ms/f"), std::string::npos);

    p.disableAllTimers();
    p.reset();
    nestedFrame();
    // With the timers off the frame itself is still measured, but the list below it is empty.
    EXPECT_EQ(p.reportPerTimer(), "    Global time                     100.0000 ms/f  1.00 c/f\n");
    p.enableAllTimers();
    EXPECT_EQ(p.listTimers(),
              "0   GlobalTimer                    enable(true), VTune(false)\n"
              "1   A                              enable(true), VTune(false)\n"
              "2   B                              enable(true), VTune(false)\n");
}

TEST_F(ProfilerTest, ThresholdHidesSmallNodesButTheyStillCountInSums) {
    p.enable(true);
    p.startGlobalTimer();
    const uint32_t a = start("Physics");
    advanceMs(45);
    const uint32_t b = start("Collide");
    advanceMs(5);
    p.stopTimer(b);
    p.stopTimer(a);
    advanceMs(50);
    p.stopGlobalTimer();
    // Collide takes 5 ms, which is 5% of the frame and 10% of Physics. A threshold of 10 removes
    // its line, while the sum for Physics still shows its 10%.
    const std::string text = p.report(10, 16, true);
    EXPECT_EQ(text.find("Collide                                5.0000"), std::string::npos) << text;
    EXPECT_NE(text.find("1   Physics                              50.0000 ms/f [ 50.0000,  50.0000]  1.00 c/f 50.00% "
                        "(50.00%) \n1   Physics                                            10.00% (sum)\n"),
              std::string::npos)
        << text;
}

TEST_F(ProfilerTest, ChildrenAreListedByTimeThenHigherIdFirst) {
    p.enable(true);
    p.startGlobalTimer();
    for (const char* name : {"first", "second", "third"}) {
        const uint32_t t = start(name);
        // "second" and "third" tie at 30 ms, so only the id can decide between them.
        advanceMs(std::string(name) == "first" ? 10 : 30);
        p.stopTimer(t);
    }
    advanceMs(30);
    p.stopGlobalTimer();
    const std::string text = p.report(0, 16, true);
    const size_t second = text.find("2   second"), third = text.find("3   third"), first = text.find("1   first");
    // Enough for all three: npos is the largest size_t, so a missing "second" or "third" fails one
    // of the comparisons below.
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_LT(third, second);
    EXPECT_LT(second, first);
}

TEST_F(ProfilerTest, MaxDepthLimitsTheTree) {
    p.enable(true);
    nestedFrame();
    // Depth 1 lists the timers directly below the frame and leaves out B under A; the frame's sum
    // still covers A and the other B.
    const std::string one = p.report(0, 1, true);
    EXPECT_EQ(one.find("| B"), std::string::npos) << one;
    EXPECT_EQ(one.find("(sum)\n2   B"), std::string::npos) << one;  // A has no sum line without its children
    EXPECT_NE(one.find("0   Global timer                                     70.00% (sum)\n"), std::string::npos);
    const std::string none = p.report(0, 0, true);
    EXPECT_EQ(none.find("1   A"), std::string::npos) << none;
    // Unlike a threshold, a depth of 0 also leaves the children out of the sum.
    EXPECT_NE(none.find("100.0000%\n\n0   Global timer                                     0.00% (sum)\n"),
              std::string::npos)
        << none;
}

TEST_F(ProfilerTest, TimerSwitchesByIdAndByName) {
    start("NetUpdate");
    start("render");
    p.stopTimer(2);
    p.stopTimer(1);
    // The cases run in order on one profiler, and each expects the complete flags left by those
    // before it. A text matches the start of a name in any case: "r" has to reach render although
    // GlobalTimer, which comes first, contains an r too.
    const struct {
        void (Profiler::*op)(const std::string&);
        const char* name;
        uint32_t timer;
        uint32_t flags;
    } cases[] = {
        {&Profiler::disableTimerFromName, "net", 1, 0},
        {&Profiler::enableTimerFromName, "NETUPD", 1, c_TFEnabled},
        {&Profiler::enableVTuneForTimerFromName, "Render", 2, c_TFEnabled | c_TFVTune},
        {&Profiler::disableVTuneForTimerFromName, "r", 2, c_TFEnabled},
        {&Profiler::disableTimerFromName, "", 0, 0},  // an empty text finds timer 0
        {&Profiler::enableTimerFromName, "", 0, c_TFEnabled},
        {&Profiler::disableTimerFromName, "physics", 1, c_TFEnabled},  // no match: nothing changes
    };
    for (const auto& c : cases) {
        (p.*c.op)(c.name);
        EXPECT_EQ(p.timer(c.timer).flags, c.flags) << c.name;
    }
    // This lookup ignores case, while startTimer tells "frame" and "Frame" apart.
    EXPECT_EQ(p.findTimerByName("nEt"), 1u);
    // A text longer than the name is no match, even if it begins with the whole name.
    EXPECT_EQ(p.findTimerByName("NetUpdateX"), c_profilerNoTimer);

    p.enableVTuneForTimer(1);
    p.disableTimer(2);
    EXPECT_EQ(p.listTimers(),
              "0   GlobalTimer                    enable(true), VTune(false)\n"
              "1   NetUpdate                      enable(true), VTune(true)\n"
              "2   render                         enable(false), VTune(false)\n");
    // The switch for the profiler as a whole, separate from the flag each timer carries.
    p.enableVTune(true);
    EXPECT_TRUE(p.isVTuneEnabled());
}

TEST_F(ProfilerTest, GraphSwitchesChangeNothing) {
    p.enable(true);
    nestedFrame();
    // Joins the three texts so that a change to times, counts or flags would show in the
    // comparison.
    const std::string before = p.report(0, 16, true) + p.reportPerTimer() + p.listTimers();
    p.enableGraphForTimer(1, 1, 2, 3, 4);
    p.disableGraphForTimer(2);
    EXPECT_EQ(p.report(0, 16, true) + p.reportPerTimer() + p.listTimers(), before);
}

TEST_F(ProfilerTest, ResetClearsStatisticsButKeepsTimersAndTree) {
    p.enable(true);
    nestedFrame();
    p.disableTimer(2);
    p.reset();
    EXPECT_EQ(p.frames(), 0u);
    EXPECT_EQ(p.timerCount(), 3u);
    EXPECT_EQ(p.timer(2).name, "B");
    // The timer was switched off before the reset, and a reset must not switch it on again.
    EXPECT_EQ(p.timer(2).flags, 0u);
    const ProfilerNode* b = p.root().children[1]->children[2];
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->accumulatedTime, 0u);
    EXPECT_EQ(b->startCount, 0u);
    // The minimum restarts at 100000000000 microseconds, nearly 28 hours, and the maximum at 0, so
    // the first run measured replaces both.
    EXPECT_EQ(b->windowMinimum, 100000000000u);
    EXPECT_EQ(b->windowMaximum, 0u);
    frame(20);
    EXPECT_NE(p.report(0, 16, true).find(processBlock()), std::string::npos);
}

TEST_F(ProfilerTest, OutOfRangeIdsAndUnpairedStopsAreIgnored) {
    p.enable(true);
    nestedFrame();
    const std::string before = p.report(0, 16, true) + p.listTimers();
    // 256 is the first id past the table, which holds 0 to 255.
    for (uint32_t id : {256u, 511u, c_profilerNoTimer, 0xFFFFFFFFu}) {
        p.stopTimer(id);
        p.enableTimer(id);
        p.disableTimer(id);
        p.enableVTuneForTimer(id);
        p.disableVTuneForTimer(id);
    }
    // Inside the table, but only ids 0 to 2 have been given out.
    p.disableTimer(3);  // at or beyond the timer count
    p.stopTimer(1);     // nothing running
    // Timer 0 is opened and closed by the global calls, and no frame is running here.
    p.stopTimer(0);
    EXPECT_EQ(p.depth(), 0u);
    EXPECT_EQ(p.report(0, 16, true) + p.listTimers(), before);

    uint32_t bad = 300;  // neither a timer nor "no id yet"
    p.startTimer(bad, "x");
    EXPECT_EQ(p.depth(), 0u);
    // The refused start must not register "x" either.
    EXPECT_EQ(p.timerCount(), 3u);
}

TEST_F(ProfilerTest, TheTimerTableHoldsTwoHundredFiftySixTimers) {
    // Starts at 1 because the global timer already occupies entry 0.
    for (int i = 1; i < 256; ++i) {
        const uint32_t id = start(("t" + std::to_string(i)).c_str());
        ASSERT_EQ(id, static_cast<uint32_t>(i));
        p.stopTimer(id);
    }
    EXPECT_EQ(p.timerCount(), 256u);
    // The table is full: the id stays unset and nothing is pushed, so no stop is owed.
    const uint32_t refused = start("t256");
    EXPECT_EQ(refused, c_profilerNoTimer);
    EXPECT_EQ(p.depth(), 0u);
    EXPECT_EQ(p.timerCount(), 256u);
    p.stopTimer(refused);
    EXPECT_EQ(start("t255"), 255u);  // existing names still work
    EXPECT_EQ(p.depth(), 1u);
}

TEST_F(ProfilerTest, NestingBeyondTheStackIsIgnoredAndStaysPaired) {
    p.enable(true);
    p.startGlobalTimer();
    uint32_t ids[20];
    for (int i = 0; i < 20; ++i) {
        ids[i] = start(("level" + std::to_string(i)).c_str());
        advanceMs(1);
    }
    // level0 to level14 are open. The five deeper starts are refused but remembered, so that their
    // stops do not close level14 and its parents.
    EXPECT_EQ(p.depth(), 15u);
    for (int i = 19; i >= 0; --i) {
        p.stopTimer(ids[i]);
        advanceMs(1);
    }
    EXPECT_EQ(p.depth(), 0u);
    p.stopGlobalTimer();
    // The outermost timer ran from its start to its own stop: 20 ms in, 20 ms out, less the last step.
    const ProfilerNode* outer = p.root().children[ids[0]];
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->accumulatedTime, 39000u);
    const ProfilerNode* deepest = outer;
    // Follows the chain from level0 down to level14, the deepest timer that was accepted.
    for (int i = 1; i < 15; ++i) deepest = deepest->children[ids[i]];
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->startCount, 1u);
    // level14 started at 14 ms and stopped at 25 ms, once the five refused stops were swallowed.
    EXPECT_EQ(deepest->accumulatedTime, 11000u);
}

TEST_F(ProfilerTest, SwitchingOffAbandonsRunningTimers) {
    p.enable(true);
    p.startGlobalTimer();
    start("a");
    start("b");
    EXPECT_EQ(p.depth(), 2u);
    // Drops both open timers at once; the stops that arrive later, including the frame's, must
    // find nothing to close.
    p.enable(false);
    EXPECT_EQ(p.depth(), 0u);
    p.stopTimer(2);  // nothing left to stop
    EXPECT_EQ(p.depth(), 0u);
    p.stopGlobalTimer();
    EXPECT_EQ(p.frames(), 0u);
}

// Report files are named relative to the working folder, so each test works inside its own temporary one.
class ProfilerFileTest : public ProfilerTest {
protected:
    // Remembers the working folder before the body changes it, so the destructor can go back.
    ProfilerFileTest() : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
        fs = new io::UnixFileSystem();
    }
    ~ProfilerFileTest() override {
        fs->release();
        // Leaves the temporary folder before the member dir is destroyed, which happens after this
        // body.
        std::filesystem::current_path(m_previous);
    }

    vdtest::TempDir dir;
    io::UnixFileSystem* fs = nullptr;

private:
    std::filesystem::path m_previous;
};

TEST_F(ProfilerFileTest, NumberedReportGoesToTheNextFreeName) {
    dir.write("profile01.txt", "old");
    dir.write("profile02.txt", "old");
    p.enable(true);
    nestedFrame();
    // Names 01 and 02 are taken, so the report goes to 03; that file then pushes the next report
    // on to 04.
    ASSERT_TRUE(p.reportFile(*fs, 0, 16, true));
    // The file layer keeps names on disk in lower case.
    EXPECT_EQ(dir.read("profile03.txt"), p.report(0, 16, true) + "\n\n" + p.reportPerTimer());
    EXPECT_EQ(dir.read("profile01.txt"), "old");
    // Other limits than in the first call, to show that threshold, depth and unit reach the file.
    ASSERT_TRUE(p.reportFile(*fs, 5, 1, false));
    EXPECT_EQ(dir.read("profile04.txt"), p.report(5, 1, false) + "\n\n" + p.reportPerTimer());
}

TEST_F(ProfilerFileTest, NumbersGrowPastTwoDigits) {
    // Fills every two-digit name from 01 to 99, so the search has to go on to 100.
    for (int n = 1; n <= 99; ++n)
        dir.write("profile" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".txt", "");
    ASSERT_TRUE(p.reportFile(*fs, 0, 16, true));
    // Without frames the file is still written, with the "no data" line in place of the tree.
    EXPECT_EQ(dir.read("profile100.txt"), "No profiling data available\n\n\n" + p.reportPerTimer());
}

TEST_F(ProfilerFileTest, NamedReportReplacesTheFileAndFailureIsFalse) {
    // Longer than the new report, so old bytes left behind it would break the comparison.
    dir.write("logs/prof.txt", std::string(5000, 'x'));
    ASSERT_TRUE(p.reportFile(*fs, "Logs/Prof.txt", 0, 16, true));
    EXPECT_EQ(dir.read("logs/prof.txt"), "No profiling data available\n\n\n" + p.reportPerTimer());
    dir.write("blocker", "a file where a folder would have to be");
    EXPECT_FALSE(p.reportFile(*fs, "blocker/prof.txt", 0, 16, true));
}

}  // namespace
}  // namespace profilertest
