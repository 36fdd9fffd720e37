/*
 * Builds a bot together with the parts it points into, either for a player at once or in advance
 * for a later takeOver. BotParts is the first base class, so the merger, the children array and
 * the order exist before BotMain receives their addresses, and they are destroyed after it.
 */
#include "AI/ManagedBot.h"

#include <algorithm>
#include <new>

#include "AI/AIPlayerRef.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotBehaviourManager.h"
#include "AI/IAISettings.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

namespace managedbot {
namespace {

// A nothrow new gives null on failure, which is reported here instead of as an exception.
template <typename T>
T* madeOrFatal(T* made) {
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

}  // namespace
}  // namespace managedbot

using managedbot::madeOrFatal;

// The children array has at least one slot, all null at first, and is declared before the merger
// that takes its address.
BotParts::BotParts(size_t behaviourCount, bool withOrder)
    : m_behaviourCount(behaviourCount),
      m_children(new UrgencyGenerator*[behaviourCount > 0 ? behaviourCount : 1]()),
      m_merger(std::make_unique<UrgencyMerger>(static_cast<int32_t>(behaviourCount), m_children.get())) {
    if (withOrder) makeInitialOrder();
}

void BotParts::makeInitialOrder() {
    m_orderWeights.reset(new float[m_behaviourCount > 0 ? m_behaviourCount : 1]);
    std::fill_n(m_orderWeights.get(), m_behaviourCount > 0 ? m_behaviourCount : 1, 1.0f);
    const int idle = botBehaviourManager ? botBehaviourManager->getBehaviourId("Idle") : -1;
    // -1 kept in its byte: no behaviour is ordered.
    m_order = BotOrder{m_orderWeights.get(), static_cast<uint8_t>(idle)};
}

// Unset settings, a negative count and zero all give 0.
size_t ManagedBot::settingsBehaviourCount() {
    const int32_t count = aiSettings ? aiSettings->getNBehaviours() : -1;
    return count > 0 ? size_t(count) : 0;
}

ManagedBot::ManagedBot(orn2::world::IPlayer* player, uint32_t botIndex, uint32_t side,
                       PersonalityTableSet* moralTable, const float* baseWeights, bool withOrder)
    : BotParts(settingsBehaviourCount(), withOrder),
      BotMain(madeOrFatal(new (std::nothrow) AIPlayerRef(player)), botIndex, baseWeights, 1.0f, 0, 0.5f,
              withOrder ? &m_order : nullptr, moralTable,
              madeOrFatal(new (std::nothrow) BehaviourRecord), nullptr, side, m_merger.get(), m_children.get()) {}

void ManagedBot::takeOver(orn2::world::IPlayer* player, uint32_t botIndex, uint32_t side,
                          PersonalityTableSet* moralTable, const float* baseWeights) {
    getPlayerRef()->setPlayer(player);
    setBotIndex(botIndex);
    setSide(side);
    setMoralTable(moralTable);
    setBaseWeights(baseWeights);
    // This frees the weights of an earlier initial order, so setOrder must hand the bot the new
    // one before the weights are worked out.
    makeInitialOrder();
    addMoral(0.0f);
    setOrder(m_order);
    recomputeWeights();
}

}  // namespace kesk::vd::ai
