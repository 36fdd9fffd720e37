#include "Engine/World/SoldierPeriodTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesk::orn2::world {
namespace soldierperiodtrackertest {
namespace {

std::string subjectText(const SoldierLogSubject& s) {
    return std::to_string(s.playerId) + (s.itemRounds ? " rounds=" + std::to_string(*s.itemRounds) : "");
}

// The entries a tracker asked for, one line each.
class RecordingLog : public ISoldierEventLog {
public:
    void beginMedPack(const SoldierLogSubject& medic, std::optional<int32_t> healed) override {
        lines.push_back("beginMedPack " + subjectText(medic) + " healed=" +
                        (healed ? std::to_string(*healed) : std::string("none")));
    }
    void endMedPack(const SoldierLogSubject& medic) override { lines.push_back("endMedPack " + subjectText(medic)); }
    void beginRepair(const SoldierLogSubject& repairer, const std::string& type,
                     std::optional<int32_t> vehiclePlayer) override {
        lines.push_back("beginRepair " + subjectText(repairer) + " " + type +
                        (vehiclePlayer ? " player=" + std::to_string(*vehiclePlayer) : std::string()));
    }
    void endRepair(const SoldierLogSubject& repairer) override {
        lines.push_back("endRepair " + subjectText(repairer));
    }

    std::vector<std::string> lines;
};

constexpr float c_step = 0.25f;

// A medic who heals on several updates in a row writes one begin and, once an update has gone by without a heal,
// one end at the start of the next; the marks follow the soldier's own clock.
TEST(SoldierPeriodTrackerTest, ConsecutiveHealsMakeOnePeriod) {
    SoldierPeriodTracker tracker;
    RecordingLog log;
    const SoldierLogSubject medic{7, 3};
    for (int update = 0; update < 3; ++update) {
        tracker.beginUpdate(c_step, medic, &log);
        tracker.heal(medic, 9, &log);
    }
    EXPECT_EQ(log.lines, std::vector<std::string>{"beginMedPack 7 rounds=3 healed=9"});
    EXPECT_EQ(tracker.getClock(), 0.75);
    EXPECT_EQ(tracker.getMedPackMark(), 0.75);

    tracker.beginUpdate(c_step, medic, &log);
    EXPECT_EQ(log.lines.size(), 1u) << "the last heal's update has only just ended";
    const SoldierLogSubject emptyHanded{7, std::nullopt};
    tracker.beginUpdate(c_step, emptyHanded, &log);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"beginMedPack 7 rounds=3 healed=9", "endMedPack 7"}));
    EXPECT_EQ(tracker.getMedPackMark(), -1.0);
    EXPECT_EQ(tracker.getClock(), 1.25);

    // A heal after the end opens a new period.
    tracker.heal(medic, std::nullopt, &log);
    EXPECT_EQ(log.lines.back(), "beginMedPack 7 rounds=3 healed=none");
}

// Repair and medpack periods run apart: each ends on its own mark.
TEST(SoldierPeriodTrackerTest, RepairAndMedPackKeepTheirOwnMarks) {
    SoldierPeriodTracker tracker;
    RecordingLog log;
    const SoldierLogSubject engineer{4, std::nullopt};
    tracker.beginUpdate(c_step, engineer, &log);
    tracker.repair(engineer, "jeep", 2, &log);
    tracker.heal(engineer, 4, &log);
    tracker.beginUpdate(c_step, engineer, &log);
    tracker.repair(engineer, "jeep", 2, &log);
    tracker.beginUpdate(c_step, engineer, &log);
    tracker.beginUpdate(c_step, engineer, &log);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"beginRepair 4 jeep player=2", "beginMedPack 4 healed=4",
                                                   "endMedPack 4", "endRepair 4"}));
}

// With the log off the marks move all the same, so a log that opens inside a period writes no begin for it; a
// soldier without a player opens none, and one that lost its player closes its period unlogged.
TEST(SoldierPeriodTrackerTest, MarksMoveWithoutALogAndOnlyPlayersOpenPeriods) {
    SoldierPeriodTracker tracker;
    RecordingLog log;
    const SoldierLogSubject medic{7, std::nullopt};
    tracker.beginUpdate(c_step, medic, nullptr);
    tracker.heal(medic, 9, nullptr);
    EXPECT_EQ(tracker.getMedPackMark(), 0.25);
    tracker.beginUpdate(c_step, medic, &log);
    tracker.heal(medic, 9, &log);
    EXPECT_TRUE(log.lines.empty()) << "the period was already open";
    tracker.beginUpdate(c_step, medic, &log);
    tracker.beginUpdate(c_step, medic, &log);
    EXPECT_EQ(log.lines, std::vector<std::string>{"endMedPack 7"});

    SoldierPeriodTracker unmanned;
    const SoldierLogSubject nobody{-1, 3};
    unmanned.beginUpdate(c_step, nobody, &log);
    unmanned.heal(nobody, 9, &log);
    unmanned.repair(nobody, "jeep", std::nullopt, &log);
    EXPECT_EQ(unmanned.getMedPackMark(), -1.0);
    EXPECT_EQ(unmanned.getRepairMark(), -1.0);

    SoldierPeriodTracker orphaned;
    orphaned.beginUpdate(c_step, medic, &log);
    orphaned.repair(medic, "jeep", std::nullopt, &log);
    orphaned.beginUpdate(c_step, nobody, &log);
    orphaned.beginUpdate(c_step, nobody, &log);
    EXPECT_EQ(orphaned.getRepairMark(), -1.0);
    EXPECT_EQ(log.lines.back(), "beginRepair 7 jeep") << "the end names nobody and is not written";
}

}  // namespace
}  // namespace soldierperiodtrackertest
}  // namespace kesk::orn2::world
