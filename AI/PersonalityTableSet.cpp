/*
 * Turns a bot's moral value into behaviour weights and an orders flag. The value is capped and
 * mapped to a band, and only a changed band leads to a draw from that band's table, whose chosen
 * entry goes to the bot. The choice is stored in the table, so it must be read before the next
 * pick replaces it.
 */
#include "AI/PersonalityTableSet.h"

#include <utility>

#include "AI/BotMain.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

WeightedRandomTable::WeightedRandomTable(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

void WeightedRandomTable::pick() { pick(orn2::globalRandom.uniform()); }

void WeightedRandomTable::pick(float draw) {
    float sum = 0.0f;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        sum += m_entries[i].probability;
        // With probabilities 0.25, 0.25 and 0.5 the sums run 0.25, 0.5, 1.0, so a draw of 0.5
        // takes entry 2.
        if (sum > draw) {
            m_chosen = static_cast<uint16_t>(i);
            return;
        }
    }
    // Probabilities that fall short of the draw (a draw of 1.0 against a sum of exactly 1.0 among them).
    m_chosen = static_cast<uint16_t>(m_entries.empty() ? 0 : m_entries.size() - 1);
}

PersonalityTableSet::PersonalityTableSet(std::vector<std::unique_ptr<WeightedRandomTable>> tables,
                                         std::vector<float> thresholds)
    : m_tables(std::move(tables)), m_thresholds(std::move(thresholds)) {}

PersonalityTableSet::~PersonalityTableSet() = default;

std::unique_ptr<PersonalityTableSet> PersonalityTableSet::makeDefault(int32_t behaviourCount) {
    std::vector<WeightedRandomTable::Entry> entries;
    entries.push_back({1.0f, std::vector<float>(size_t(behaviourCount > 0 ? behaviourCount : 0), 1.0f), true});
    std::vector<std::unique_ptr<WeightedRandomTable>> tables;
    tables.push_back(std::make_unique<WeightedRandomTable>(std::move(entries)));
    return std::make_unique<PersonalityTableSet>(std::move(tables), std::vector<float>{0.0f, 1.0f});
}

uint8_t PersonalityTableSet::bandOf(float moral) const {
    const size_t count = m_tables.size();
    for (size_t i = 1; i <= count && i < m_thresholds.size(); ++i) {
        // With thresholds 0, 0.5 and 1, a value of 0.5 fails at i = 1 and passes at i = 2, giving
        // band 1.
        if (moral < m_thresholds[i]) return static_cast<uint8_t>(i - 1);
    }
    // Below the lowest threshold the first loop already answered 0; at or above the top, the last band.
    return static_cast<uint8_t>(count > 0 ? count - 1 : 0);
}

void PersonalityTableSet::apply(BotMain* bot) {
    // Band i ends at threshold i + 1, so reading the top needs one threshold more than tables;
    // without it the bot stays unchanged.
    if (m_tables.empty() || m_thresholds.size() < m_tables.size() + 1) return;
    const float top = m_thresholds[m_tables.size()];
    if (bot->getMoral() >= top) bot->setMoral(top);
    const uint8_t band = bandOf(bot->getMoral());
    if (band == bot->getMoralBand()) return;
    WeightedRandomTable& table = *m_tables[band];
    table.pick();
    bot->setMoralWeights(table.getChosenEntry());
    bot->setOrdersEnabled(table.getChosenFlag());
    bot->recomputeWeights();
    bot->setMoralBand(band);
}

}  // namespace kesk::vd::ai
