#pragma once
#include <array>
#include <cstdint>

#include "AI/AIPlanInterpreter/PlanInterpreter.h"

namespace kesk::vd::ai {

// The plan interpreter of one vehicle type: for each statement kind and each of the three detailed levels of a
// bot (full, medium, light) the entry that carries it out, and per level a mask of the kinds enabled there. A
// kind enabled without an entry runs the statement's own step; a kind not enabled fails the step. A fresh
// interpreter enables nothing. It refers to the entries; they are not its own.
class BAPInterpreter final : public PlanInterpreter {
public:
    static constexpr uint32_t c_levelCount = 3;
    // The masks have one bit per kind.
    static constexpr int32_t c_maxTypeCount = 32;

    explicit BAPInterpreter(int32_t typeCount = int32_t(c_statementTypeCount));
    ~BAPInterpreter() override;
    BAPInterpreter(const BAPInterpreter&) = delete;
    BAPInterpreter& operator=(const BAPInterpreter&) = delete;

    // A bot that cannot act keeps its plan (ok, not finished) and nothing runs. A bot below the light level has
    // no column: the same.
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;

    // The entry serves the level and every less detailed one still empty, up to the first taken. False, with
    // nothing changed, for a kind out of range or a taken cell; a level past light changes nothing.
    bool addEntry(uint32_t level, BAPEntry* entry);
    bool addEntry(BAPEntry* entry) { return addEntry(0, entry); }
    // Clears the entry from the level and the less detailed ones, and its kind's bit there; other entries stay.
    // False only for a kind out of range.
    bool removeEntry(uint32_t level, BAPEntry* entry);
    // Enables the kind without an entry from the level on, up to the first taken cell; false as `addEntry`.
    bool activateDefault(uint32_t type, uint32_t level);

    int32_t getTypeCount() const { return m_typeCount; }
    uint32_t getLevelMask(uint32_t level) const { return level < c_levelCount ? m_levelMasks[level] : 0; }
    BAPEntry* getEntry(uint32_t type, uint32_t level) const;

private:
    using Row = std::array<BAPEntry*, c_levelCount>;

    bool enabled(uint32_t type, uint32_t level) const { return (m_levelMasks[level] >> type) & 1u; }

    int32_t m_typeCount;
    uint32_t m_levelMasks[c_levelCount] = {};
    // Held in place: a step reads its cell without following a pointer first.
    Row m_entries[c_maxTypeCount] = {};
};

}  // namespace kesk::vd::ai
