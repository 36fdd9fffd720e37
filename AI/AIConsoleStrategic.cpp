// The AI console's strategic-AI commands: the sides' strategies and maps, and the camera queries of the debug
// display.
#include "AI/AIConsole.h"
#include "AI/AIMain.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "AI/StrategyManager.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"

namespace kesk::vd::ai {

namespace aiconsolestrategic {
namespace {

// The side is passed on unchecked; callers only test the result for null.
SAI* saiOf(int32_t side) {
    const AIMain* main = AIMain::getInstance();
    return main ? main->getSAI(side) : nullptr;
}

// The first game player's own soldier; null without one.
orn2::world::IObject* firstSoldier() {
    if (!orn2::world::playerManager) return nullptr;
    const auto& players = orn2::world::playerManager->getPlayers();
    // Only the front of the list counts: if that entry is null, later players are not tried.
    return players.empty() || !players.front() ? nullptr : players.front()->getDefaultVehicle();
}

}  // namespace
}  // namespace aiconsolestrategic

using namespace aiconsolestrategic;

// Side 1 can answer for both because setThresholdSpeed writes the same value to both maps.
float AIConsole::getThresholdSpeed() const {
    const SAI* first = saiOf(1);
    return first ? first->getMap()->getThresholdSpeed() : -1.0f;
}

void AIConsole::setThresholdSpeed(float speed) {
    SAI* first = saiOf(1);
    SAI* second = saiOf(2);
    // Both sides are looked up before either is written, so a missing one cannot leave the maps
    // with different speeds.
    if (!first || !second) return;
    first->getSAIMap()->setThresholdSpeed(speed);
    second->getSAIMap()->setThresholdSpeed(speed);
}

void AIConsole::addSAIStrategy(int32_t side, const std::string& name) {
    SAI* sai = saiOf(side);
    // The strategy is looked up only when the side has a strategic AI, so a non-null strategy also
    // proves that the pointer used below is set.
    Strategy* strategy = sai && strategyManager ? strategyManager->findStrategy(name) : nullptr;
    if (strategy) sai->addStrategy(strategy);
}

orn2::Vec3 AIConsole::getRendCameraPosition() const {
    orn2::world::IObject* soldier = firstSoldier();
    return soldier ? soldier->getPosition() : orn2::Vec3();
}

orn2::Vec3 AIConsole::getRendCameraRotation() const {
    orn2::world::IObject* soldier = firstSoldier();
    // The angles are derived from the soldier's placement, not from a camera.
    return soldier ? orn2::getYawPitchRoll(orn2::world::placementOf(soldier)) : orn2::Vec3();
}

}  // namespace kesk::vd::ai
