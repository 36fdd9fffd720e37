#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/BotMain.h"
#include "AI/UrgencyMerger.h"

namespace kesk::orn2::world {
class IPlayer;
}

namespace kesk::vd::ai {

class PersonalityTableSet;

// What the bot manager makes for each bot besides the bot itself, kept with it for the bot's life: an urgency
// merger with one slot per behaviour id over its own children array, and the weights of the bot's initial
// order (all 1.0, the order naming the behaviour "Idle").
struct BotParts {
    BotParts(size_t behaviourCount, bool withOrder);
    // A new initial order, replacing the one before (which the bot must no longer hold).
    void makeInitialOrder();

    size_t m_behaviourCount;
    std::unique_ptr<UrgencyGenerator*[]> m_children;
    std::unique_ptr<UrgencyMerger> m_merger;
    std::unique_ptr<float[]> m_orderWeights;
    BotOrder m_order;
};

// A bot built by the bot manager: moral rate 1.0, combat parameter 0, moral 0.5, no plan interpreter, its
// parts its own. One built in advance has no player, side 0, no base weights, no order and no moral table until
// `takeOver` hands it to a player.
class ManagedBot final : private BotParts, public BotMain {
public:
    // The behaviour count is the AI settings' (none while it is unset).
    static size_t settingsBehaviourCount();

    ManagedBot(orn2::world::IPlayer* player, uint32_t botIndex, uint32_t side, PersonalityTableSet* moralTable,
               const float* baseWeights, bool withOrder);

    // The bot's tables were sized for the behaviour count that holds now (a script may set it after the pool
    // was built).
    bool fitsBehaviourCount() const { return m_builtForCount == BotMain::getBehaviourCount(); }

    // The pooled bot becomes the player's, at the record index it takes, with the caller's side, moral table
    // and base weights and a new initial order; its weights are worked out again.
    void takeOver(orn2::world::IPlayer* player, uint32_t botIndex, uint32_t side, PersonalityTableSet* moralTable,
                  const float* baseWeights);

private:
    uint8_t m_builtForCount = BotMain::getBehaviourCount();
};

}  // namespace kesk::vd::ai
