/*
 * Supplies default answers for a whole environment interface, holding no state, so one instance
 * can serve several bots. Queries that fill a list come in two kinds: some clear it and others
 * leave it untouched. A caller that reuses a list may therefore still see its old entries after
 * the second kind.
 */
#pragma once
// An AI environment that sees nothing: every query answers empty, false or zero. Test fakes derive from it and
// answer only the questions their test is about, so a question the environment gains breaks none of them.
#include <cstdint>
#include <vector>

#include "AI/IAIEnvironment.h"
#include "Engine/Core/Vec3.h"

namespace testsupport {

class NullAIEnvironment : public kesk::vd::ai::IAIEnvironment {
public:
    using AIObject = kesk::vd::ai::AIObject;
    using Bot = kesk::vd::ai::Bot;
    using Vec3 = kesk::orn2::Vec3;

    // The list isn't cleared, so it is empty afterwards only if it was passed in empty.
    void getObjectsInFrustum(std::vector<AIObject*>&, const kesk::orn2::Frustum&,
                             kesk::vd::ai::AIObjectFilter*) override {}
    // False means nothing is in the way, yet hasLineOfFire() is false too. A fake whose bot should
    // shoot has to override that second query.
    bool isLineBlocked(const Vec3&, const Vec3&, const std::vector<AIObject*>&, bool, float, int32_t) override {
        return false;
    }
    bool hasLineOfFire(kesk::vd::ai::Weapon*, const Vec3&, const Vec3&, const std::vector<AIObject*>&) override {
        return false;
    }
    void getObjectsBelow(std::vector<uint32_t>&, const Vec3&, float, int32_t, bool,
                         kesk::vd::ai::InformationFilter*) override {}
    // Both points keep the values the caller gave them, and there is no result to signal it, so
    // initialise them first.
    void pickTargetPoint(Vec3&, Vec3&, const Vec3&, AIObject*) override {}
    // On this false result the points and the bone index are left unwritten.
    bool pickSoldierBonePoint(Vec3&, Vec3&, AIObject*, int32_t&) override { return false; }
    bool getSoldierBonePoint(Vec3&, Vec3&, AIObject*, int32_t) override { return false; }
    // Null for either argument, so code that uses the grid must check for it or the test must
    // supply one.
    kesk::vd::ai::IAIInformationGrid* getInformationGrid(int32_t, bool) override { return nullptr; }
    void findCoverCandidates(Bot*, std::vector<uint32_t>&, const Vec3&) override {}
    int32_t getTickets(int32_t) const override { return 0; }
    int32_t getNumberOfControlPoints(int32_t) const override { return 0; }
    // Clears the list, so candidates from an earlier query don't linger, and returns 0 as the
    // score.
    float findVehicleCandidates(std::vector<uint32_t>& out, const Vec3&, Bot*) override {
        out.clear();
        return 0.0f;
    }
    void findInVolume(std::vector<uint32_t>&, const kesk::orn2::Frustum&, int32_t, bool,
                      kesk::vd::ai::InformationFilter*) override {}
    // Unlike the friendly query that follows, this one leaves the list as it was.
    void getNearbyEnemyInformation(std::vector<uint32_t>&, Bot*, float) override {}
    void getNearbyFriendlyUnits(std::vector<uint32_t>& out, const Vec3&, Bot*) override { out.clear(); }
    void queryIndirectTargets(std::vector<uint32_t>& out, Bot*) override { out.clear(); }
    void queryNearPosition(std::vector<uint32_t>& out, const Vec3&, Bot*) override { out.clear(); }
    void queryRepairTargets(std::vector<uint32_t>& out, const Vec3&, Bot*) override { out.clear(); }
    void queryResupplyTargets(std::vector<uint32_t>& out, Bot*) override { out.clear(); }
    // The braces value-initialise the result, so a new field in the struct needs no change here.
    kesk::vd::ai::CombatStrengths getEnemyStrengths(Bot*) override { return {}; }
    kesk::vd::ai::CombatStrengths getEnemyPresence(Bot*) override { return {}; }
    void getSpawnGroupsOfSide(int32_t, std::vector<int32_t>& out) override { out.clear(); }
    bool canSideSpawnAt(int32_t, int32_t) override { return false; }
    // Gives a default position for any group, known or not, so it can't be used to tell whether a
    // group exists.
    Vec3 getSpawnGroupPosition(int32_t) override { return Vec3(); }
};

}  // namespace testsupport
