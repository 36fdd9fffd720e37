/*
 * Answers queries about bots and sides with plain values or short text, and holds no state of its
 * own. Each query looks its subject up afresh, a bot by id through botOf or a strategic AI by side
 * through saiOf, then follows the pointers from there and tests them for null on the way. When a
 * link in the chain is absent the query returns a fixed fallback such as "NoBot", "0" or a zero
 * vector, so callers can ask before the AI has started or after a bot has gone.
 */
#include "AI/BotInfo.h"

#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotBehaviour.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotMain.h"
#include "AI/IBotManager.h"
#include "AI/Information.h"
#include "AI/SAI.h"
#include "AI/Strategy.h"
#include "AI/WaypointList.h"
#include "Engine/Io/Console/ConsoleValue.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"

namespace kesk::vd::ai {

namespace botinfo {
namespace {

Bot* botOf(uint32_t id) { return botManager ? botManager->getBotChecked(id) : nullptr; }

const SAI* saiOf(int32_t side) {
    const AIMain* main = AIMain::getInstance();
    return main ? main->getSAI(side) : nullptr;
}

}  // namespace
}  // namespace botinfo

using botinfo::botOf;
using botinfo::saiOf;

std::string BotInfo::getAllBots() const {
    std::string text;
    // The count is only the upper end of the ids to try: an id below it may still yield no bot,
    // which the loop skips without leaving an empty line.
    const uint32_t count = botManager ? botManager->getBotCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Bot* bot = botOf(i);
        if (!bot) continue;
        text += std::to_string(bot->getBotIndex()) + " " + (bot->getPlayerRef() ? bot->getPlayerRef()->getName() : "");
        text += "\n";
    }
    return text;
}

orn2::Vec3 BotInfo::getBotPosition(uint32_t id) const {
    const Bot* bot = botOf(id);
    // The bot keeps a handle, not a pointer, so the object is resolved again on each call and a
    // handle that no longer resolves gives the zero vector.
    Information* own = bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    AIObject* object = own ? own->getObject() : nullptr;
    orn2::world::IObject* owner = object ? object->getOwner() : nullptr;
    return owner ? owner->getPosition() : orn2::Vec3();
}

orn2::Vec3 BotInfo::getBotGoalPosition(uint32_t id) const {
    const Bot* bot = botOf(id);
    WaypointList* list = bot ? bot->getWaypointList() : nullptr;
    orn2::Vec3 goal;
    // The waypoint list fills goal through its argument; when it reports false, whatever it left
    // there is dropped for a zero vector.
    return list && list->getCurrentWaypoint(goal) ? goal : orn2::Vec3();
}

int32_t BotInfo::getBotSide(uint32_t id) const {
    const Bot* bot = botOf(id);
    return bot ? static_cast<int32_t>(bot->getSide()) : 0;
}

// True means dead, not alive. An id without a bot gives false as well, so false alone does not
// prove that a living bot is there.
bool BotInfo::getBotVitals(uint32_t id) const {
    const Bot* bot = botOf(id);
    return bot && bot->isDead();
}

std::string BotInfo::getBotVehicle(uint32_t id) const {
    const Bot* bot = botOf(id);
    if (!bot) return "NoBot";
    orn2::world::IPlayer* player = bot->getPlayerRef() ? bot->getPlayerRef()->getPlayer() : nullptr;
    AIObject* controlled = player ? aiObjectOf(player->getVehicle()) : nullptr;
    // A non-null controlled object implies a non-null player, which is why player can be used here
    // without another test. Controlling the player's default vehicle counts as being on foot.
    if (!controlled || controlled == aiObjectOf(player->getDefaultVehicle())) return "NoVehicle";
    orn2::world::IObject* owner = controlled->getOwner();
    return owner && owner->m_template ? owner->m_template->getName() : "NoVehicle";
}

KitType BotInfo::getBotKit(uint32_t id) const {
    const Bot* bot = botOf(id);
    return bot ? KitType(bot->getKit()) : KTScout;
}

std::string BotInfo::getBotBehaviourList(int32_t id) const {
    // A negative id turns into a large unsigned one, -1 into 4294967295. The bot is only checked
    // for existence; the list is the same for every bot.
    if (!botOf(uint32_t(id))) return "NoBot";
    std::string text;
    for (uint32_t b = 0; b < BotMain::getBehaviourCount(); ++b)
        text += std::to_string(b) + " " + (botBehaviourManager ? botBehaviourManager->getBehaviourName(int(b)) : "") +
                "\n";
    return text;
}

std::string BotInfo::getBehaviourInfo(uint32_t behaviour, uint32_t id) const {
    Bot* bot = botOf(id);
    if (!bot) return "NoBot";
    auto* main = dynamic_cast<BotMain*>(bot);
    // The bound must be tested before the weight is read below, because the weight array is
    // indexed directly.
    if (!main || behaviour >= BotMain::getBehaviourCount()) return "0 0\n";
    std::string text;
    if (BotBehaviour* held = main->getBehaviour(behaviour)) orn2::consolevalue::write(text, double(held->getUrgency(bot)));
    else text += "0";
    text += " ";
    orn2::consolevalue::write(text, double(main->getBehaviourWeights()[behaviour]));
    return text + "\n";
}

int32_t BotInfo::getActiveBehaviour(uint32_t id) const {
    const auto* main = dynamic_cast<const BotMain*>(botOf(id));
    const BotBehaviour* current = main ? main->getCurrentBehaviour() : nullptr;
    // Behaviour ids are listed from 0, so 0 can also mean the behaviour with that id.
    return current ? current->getId() : 0;
}

orn2::Vec2 BotInfo::getStrategyHeat(uint32_t strategy, int32_t side) const {
    const SAI* sai = saiOf(side);
    return sai ? sai->getStrategyHeat(strategy) : orn2::Vec2();
}

std::string BotInfo::listSAIStrategies(int32_t side) const {
    const SAI* sai = saiOf(side);
    return sai ? sai->listStrategies() : "0";
}

std::string BotInfo::getActiveStrategy(int32_t side) const {
    // Two links can be absent here, the side's strategic AI and its current strategy, and both
    // give "0".
    const SAI* sai = saiOf(side);
    const Strategy* current = sai ? sai->getCurrentStrategy() : nullptr;
    return current ? current->getName() : "0";
}

}  // namespace kesk::vd::ai
