/*
 * Lets a test watch and steer what a bot perceives. The environment installs itself in the AI's
 * global pointer for its lifetime, so code that asks through that pointer reaches it first and the
 * wrapped environment after. Its public fields are read afresh in each call, so a test can change
 * the blocking, bones and costs midway, and its counters and recorded lines show what was asked.
 * The player ties vehicle and camera to one body, whose pointer it merely keeps.
 */
#pragma once
// What a bot needs to see in a test or benchmark world: a player that looks through the object it controls (so
// turning the object turns the view), and an environment that passes every query on to the real one while it
// writes the line tests down (and can block them all, give soldiers bones and make gathering or a line test take
// time on a fake AI clock).
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/IAIEnvironment.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/TestGamePlayer.h"
#include "Game/Players/PlayerFakes.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace botsenses {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;

// A living player in the object it controls, looking from it.
class SensingPlayer final : public worldtest::TestGamePlayer {
public:
    // The id also makes the name: player 3 is "bot3". The body is held as a plain pointer and is
    // not released here, so it has to outlive the use of the player.
    SensingPlayer(int32_t playerId, IObject* body)
        : TestGamePlayer(playerId, "bot" + std::to_string(playerId)), m_body(body) {
        alive = true;
        ai = true;
        m_eye.view = body;
    }
    IObject* getVehicle() override { return m_body; }
    IObject* getDefaultVehicle() override { return m_body; }
    kesk::orn2::world::ICameraObject* getCamera() override { return &m_eye; }

private:
    IObject* m_body;
    playertest::FakeCamera m_eye;
};

// The real environment's answers, with the line tests written down.
class SenseEnvironment final : public kesk::vd::ai::IAIEnvironment {
public:
    using AIObject = kesk::vd::ai::AIObject;

    // One line test's arguments and its answer. The excluded list is a copy, but its pointers are
    // not owned: once an object is destroyed, its entry must not be followed.
    struct Line {
        Vec3 from, to;
        std::vector<AIObject*> exclude;
        bool reduced;
        float threshold;
        int32_t mode;
        bool blocked;
    };

    // Both are kept by reference, so the clock and the real environment must outlive this object.
    SenseEnvironment(testsupport::FakeAIClock& clock, kesk::vd::ai::IAIEnvironment& real)
        : m_clock(clock), m_real(real) {}

    void getObjectsInFrustum(std::vector<AIObject*>& out, const kesk::orn2::Frustum& frustum,
                             kesk::vd::ai::AIObjectFilter* filter) override {
        ++gatherings;
        m_real.getObjectsInFrustum(out, frustum, filter);
        // Charged after the real query, which thus runs at the old time; the caller sees the clock
        // moved when it gets the result.
        m_clock.wallClock += gatherCost;
    }
    bool isLineBlocked(const Vec3& from, const Vec3& to, const std::vector<AIObject*>& exclude, bool reduced,
                       float threshold, int32_t mode) override {
        // With `blockAll` set the real environment is not asked at all, yet the line is still
        // recorded, as blocked, and still costs time.
        const bool blocked = blockAll || m_real.isLineBlocked(from, to, exclude, reduced, threshold, mode);
        lines.push_back({from, to, exclude, reduced, threshold, mode, blocked});
        // With a `lineCost` of 0.25, four tests move the wall clock on by 1.0, so code that
        // budgets its sensing by that clock can be made to run out at a chosen test.
        m_clock.wallClock += lineCost;
        return blocked;
    }
    // Passed straight on: `blockAll` does not change this answer, and the call itself adds no
    // entry to `lines`.
    bool hasLineOfFire(kesk::vd::ai::Weapon* weapon, const Vec3& start, const Vec3& point,
                       const std::vector<AIObject*>& exclude) override {
        return m_real.hasLineOfFire(weapon, start, point, exclude);
    }
    void getObjectsBelow(std::vector<uint32_t>& out, const Vec3& position, float radius, int32_t side, bool units,
                         kesk::vd::ai::InformationFilter* filter) override {
        m_real.getObjectsBelow(out, position, radius, side, units, filter);
    }
    kesk::vd::ai::IAIInformationGrid* getInformationGrid(int32_t side, bool units) override {
        return m_real.getInformationGrid(side, units);
    }
    void findCoverCandidates(kesk::vd::ai::Bot* bot, std::vector<uint32_t>& out, const Vec3& position) override {
        m_real.findCoverCandidates(bot, out, position);
    }
    int32_t getTickets(int32_t side) const override { return m_real.getTickets(side); }
    int32_t getNumberOfControlPoints(int32_t side) const override { return m_real.getNumberOfControlPoints(side); }
    float findVehicleCandidates(std::vector<uint32_t>& out, const Vec3& position, kesk::vd::ai::Bot* bot) override {
        return m_real.findVehicleCandidates(out, position, bot);
    }
    void findInVolume(std::vector<uint32_t>& out, const kesk::orn2::Frustum& volume, int32_t side, bool units,
                      kesk::vd::ai::InformationFilter* predicate) override {
        m_real.findInVolume(out, volume, side, units, predicate);
    }
    void getNearbyEnemyInformation(std::vector<uint32_t>& out, kesk::vd::ai::Bot* bot, float radius) override {
        m_real.getNearbyEnemyInformation(out, bot, radius);
    }
    void getNearbyFriendlyUnits(std::vector<uint32_t>& out, const Vec3& position, kesk::vd::ai::Bot* bot) override {
        ++friendQueries;
        m_real.getNearbyFriendlyUnits(out, position, bot);
    }
    void queryIndirectTargets(std::vector<uint32_t>& out, kesk::vd::ai::Bot* bot) override {
        m_real.queryIndirectTargets(out, bot);
    }
    void queryNearPosition(std::vector<uint32_t>& out, const Vec3& position, kesk::vd::ai::Bot* bot) override {
        m_real.queryNearPosition(out, position, bot);
    }
    void queryRepairTargets(std::vector<uint32_t>& out, const Vec3& position, kesk::vd::ai::Bot* bot) override {
        m_real.queryRepairTargets(out, position, bot);
    }
    void queryResupplyTargets(std::vector<uint32_t>& out, kesk::vd::ai::Bot* bot) override {
        m_real.queryResupplyTargets(out, bot);
    }
    kesk::vd::ai::CombatStrengths getEnemyStrengths(kesk::vd::ai::Bot* bot) override {
        return m_real.getEnemyStrengths(bot);
    }
    kesk::vd::ai::CombatStrengths getEnemyPresence(kesk::vd::ai::Bot* bot) override {
        return m_real.getEnemyPresence(bot);
    }
    void pickTargetPoint(Vec3& world, Vec3& local, const Vec3& eye, AIObject* target) override {
        ++targetPicks;
        m_real.pickTargetPoint(world, local, eye, target);
    }
    // With bones, every soldier's bone 7 sits one unit above its position.
    bool pickSoldierBonePoint(Vec3& world, Vec3& local, AIObject* target, int32_t& bone) override {
        // Without bones the pick is left to the real environment and `bonePicks` does not count
        // it.
        if (!bones) return m_real.pickSoldierBonePoint(world, local, target, bone);
        ++bonePicks;
        bone = 7;
        // Goes through the lookup below, so that a picked point and a later lookup of the same
        // bone agree.
        return getSoldierBonePoint(world, local, target, bone);
    }
    bool getSoldierBonePoint(Vec3& world, Vec3& local, AIObject* target, int32_t bone) override {
        // Even with bones on, a bone other than 7 is looked up in the real environment.
        if (!bones || bone != 7) return m_real.getSoldierBonePoint(world, local, target, bone);
        local = Vec3(0, 1, 0);
        // The offset is added without the target's rotation: a soldier at (10, 5, 20) has the
        // point at (10, 6, 20), however it is turned.
        world = kesk::orn2::add(target->getPosition(), local);
        return true;
    }
    void getSpawnGroupsOfSide(int32_t side, std::vector<int32_t>& out) override {
        m_real.getSpawnGroupsOfSide(side, out);
    }
    bool canSideSpawnAt(int32_t side, int32_t group) override { return m_real.canSideSpawnAt(side, group); }
    Vec3 getSpawnGroupPosition(int32_t group) override { return m_real.getSpawnGroupPosition(group); }

    // Overrides the line tests of `isLineBlocked` alone; false leaves the real answers.
    bool blockAll = false;
    bool bones = false;
    double gatherCost = 0.0;
    double lineCost = 0.0;
    int gatherings = 0;
    int targetPicks = 0;
    int bonePicks = 0;
    int friendQueries = 0;
    // In call order and never cleared here; a test that wants the lines of one step clears it
    // first or remembers the size.
    std::vector<Line> lines;

private:
    testsupport::FakeAIClock& m_clock;
    kesk::vd::ai::IAIEnvironment& m_real;
    // Saves the global pointer and puts this object there. Being declared last, it is built after
    // the other members and destroyed before them, so the global does not lead to a half-made or
    // half-destroyed environment's fields. Several of these must end in the reverse order of their
    // making, or a stale pointer is put back.
    vdtest::RestoreGlobal<kesk::vd::ai::IAIEnvironment*> m_keep{kesk::vd::ai::aiEnvironment, this};
};

}  // namespace botsenses
