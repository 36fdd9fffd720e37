/*
 * Answers whether a living player's soldier on foot is near a place, either by walking the players
 * directly or from a list of positions shared during a pass. The open pass count decides which way
 * a question goes, and the gathered flag tells whether the list may still be used. Both live in
 * one static object without a lock, so questions, passes and forgetting belong on one thread.
 */
#include "Engine/World/Vehicles/SoldiersOnFoot.h"

#include <vector>

#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"

namespace kesk::orn2::world {

namespace {

// Each living player's soldier on foot, in the player manager's order, until the visit answers true.
template <typename Visit>
void visitSoldiersOnFoot(Visit visit) {
    if (!playerManager) return;
    for (IPlayer* player : playerManager->getPlayers()) {
        IPlayerGameState* state = player ? player->getGameState() : nullptr;
        if (!state || !state->isAlive()) continue;
        IObject* onFoot = player->getVehicle();
        if (!onFoot || !onFoot->m_template || onFoot->m_template->getClassId() != CID_VDSoldierTemplate) continue;
        // The visitor's answer ends the walk, so a search can stop at its first hit.
        if (visit(onFoot->getPosition())) return;
    }
}

bool isSoldierWithin(const Vec3& soldier, const Vec3& at, float radius) {
    const Vec3 d = sub(soldier, at);
    // Comparing squares avoids a root. The edge is outside: with radius 5, an offset of (3, 0, 4)
    // gives 25 < 25, which is false.
    return dot(d, d) < radius * radius;
}

struct SoldiersOnFootGathering {
    int openPasses = 0;
    bool gathered = false;
    std::vector<Vec3> positions;

    const std::vector<Vec3>& gather() {
        if (gathered) return positions;
        positions.clear();
        visitSoldiersOnFoot([this](const Vec3& soldier) {
            positions.push_back(soldier);
            // False keeps the walk going, so every soldier is collected.
            return false;
        });
        gathered = true;
        return positions;
    }
};

SoldiersOnFootGathering& soldiersOnFootGathering() {
    static SoldiersOnFootGathering gathering;
    return gathering;
}

}  // namespace

bool isSoldierOnFootWithin(const Vec3& at, float radius) {
    SoldiersOnFootGathering& gathering = soldiersOnFootGathering();
    if (gathering.openPasses > 0) {
        for (const Vec3& soldier : gathering.gather())
            if (isSoldierWithin(soldier, at, radius)) return true;
        return false;
    }
    bool near = false;
    visitSoldiersOnFoot([&](const Vec3& soldier) { return near = isSoldierWithin(soldier, at, radius); });
    return near;
}

// The pass count stays as it is, so an open pass goes on sharing after the next gathering.
void forgetSoldiersOnFoot() { soldiersOnFootGathering().gathered = false; }

SoldiersOnFootPass::SoldiersOnFootPass() {
    SoldiersOnFootGathering& gathering = soldiersOnFootGathering();
    // Only the outermost pass drops the old list; a nested one finds the count above 0.
    if (gathering.openPasses++ == 0) gathering.gathered = false;
}

SoldiersOnFootPass::~SoldiersOnFootPass() {
    SoldiersOnFootGathering& gathering = soldiersOnFootGathering();
    if (--gathering.openPasses == 0) gathering.gathered = false;
}

}  // namespace kesk::orn2::world
