/*
 * Decides who carries out a plan step, from the statement's kind and the bot's detail level. The
 * level masks say whether a kind runs at all, the entry table says by whom, and the methods that
 * add, remove or activate keep the two in step. Each step that reaches this choice is framed by
 * the bot's debugger when it has one.
 */
#include "AI/AIPlanInterpreter/BAPInterpreter.h"

#include <algorithm>

#include "AI/AIPlanInterpreter/BAPDebugger.h"
#include "AI/Bot.h"

namespace kesk::vd::ai {

// The clamp keeps every accepted kind inside both the entry table and the 32 bits of a mask.
BAPInterpreter::BAPInterpreter(int32_t typeCount) : m_typeCount(std::clamp(typeCount, 0, c_maxTypeCount)) {}

BAPInterpreter::~BAPInterpreter() = default;

BAPEntry* BAPInterpreter::getEntry(uint32_t type, uint32_t level) const {
    return type < uint32_t(m_typeCount) && level < c_levelCount ? m_entries[type][level] : nullptr;
}

bool BAPInterpreter::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/BAPInterpreter", 115);
    if (bot->cannotAct()) {
        *finished = false;
        *ok = true;
        return true;
    }
    const uint32_t level = bot->getLodLevel();
    if (level >= c_levelCount) {
        *finished = false;
        *ok = true;
        return false;
    }
    const uint32_t type = statement->getType();
    BAPDebugger* debugger = bot->getScriptDebugger();
    if (debugger) {
        debugger->pushStatement(statement);
        debugger->trace(debugger->getLevel(), statement, 0, int32_t(bot->getBotIndex()));
    }
    bool result = false;
    // The range test must come first, because the mask lookup shifts by the kind.
    if (type < uint32_t(m_typeCount) && enabled(type, level)) {
        BAPEntry* entry = m_entries[type][level];
        result = entry ? entry->execute(statement, bot, ok, finished) : statement->execute(bot, ok, finished);
    } else {
        *finished = true;
        *ok = false;
    }
    if (debugger) {
        debugger->trace(debugger->getLevel(), statement, 1, int32_t(bot->getBotIndex()));
        // A statement stays listed exactly while it runs.
        if (*finished || !*ok || !result) debugger->popStatement(statement);
    }
    return result;
}

bool BAPInterpreter::addEntry(uint32_t level, BAPEntry* entry) {
    const uint32_t type = entry->getType();
    if (type >= uint32_t(m_typeCount)) return false;
    if (level >= c_levelCount) return true;
    Row& row = m_entries[type];
    if (row[level]) return false;
    // With a row of {empty, empty, X}, adding at level 0 fills levels 0 and 1 and stops before X.
    for (uint32_t l = level; l < c_levelCount && !row[l]; ++l) {
        row[l] = entry;
        m_levelMasks[l] |= 1u << type;
    }
    return true;
}

bool BAPInterpreter::removeEntry(uint32_t level, BAPEntry* entry) {
    const uint32_t type = entry->getType();
    if (type >= uint32_t(m_typeCount)) return false;
    if (level >= c_levelCount) return true;
    Row& row = m_entries[type];
    for (uint32_t l = level; l < c_levelCount; ++l) {
        // Kinds enabled by activateDefault have null cells, which match no entry, so their bits
        // survive a removal.
        if (row[l] != entry) continue;
        row[l] = nullptr;
        m_levelMasks[l] &= ~(1u << type);
    }
    return true;
}

bool BAPInterpreter::activateDefault(uint32_t type, uint32_t level) {
    if (type >= uint32_t(m_typeCount)) return false;
    if (level >= c_levelCount) return true;
    Row& row = m_entries[type];
    if (row[level]) return false;
    // Only the bits change. The cells stay null, so execute falls back to the statement's own
    // step, and a later addEntry can still claim them.
    for (uint32_t l = level; l < c_levelCount && !row[l]; ++l) m_levelMasks[l] |= 1u << type;
    return true;
}

}  // namespace kesk::vd::ai
