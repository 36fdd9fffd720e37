#include "Engine/Io/Console/ConsoleRegistry.h"

#include <cstring>

#include "Engine/Io/Console/ConsoleNames.h"

namespace kesk::orn2 {

ConsoleRegistry consoleRegistry;

namespace {

// Keys compare as strcasecmp does, so a zero byte ends a key and the hash stops there too. Bytes are folded with
// 0x20, which maps both cases of a letter together (and some other bytes onto each other, which only makes the
// hash coarser than the comparison), then hashed eight at a time.
uint64_t foldedHash(std::string_view first, std::string_view second) {
    uint64_t h = 14695981039346656037ull;
    uint64_t word = 0;
    uint32_t shift = 0;
    size_t length = 0;
    bool ended = false;
    // Words are assembled in a register: bytes stored one by one and read back as a word would stall.
    for (std::string_view part : {first, second}) {
        for (char c : part) {
            if (c == '\0') {
                ended = true;
                break;
            }
            word |= static_cast<uint64_t>(static_cast<unsigned char>(c | 0x20)) << shift;
            ++length;
            shift += 8;
            if (shift == 64) {
                h = (h ^ word) * 0x9E3779B97F4A7C15ull;
                h ^= h >> 29;
                word = 0;
                shift = 0;
            }
        }
        if (ended) break;
    }
    h = (h ^ word ^ (static_cast<uint64_t>(length) << 56)) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// Compares the joined parts with `b` as strcasecmp would compare the joined text.
bool equalsJoined(std::string_view first, std::string_view second, std::string_view b) {
    using consolenames::foldLower;
    size_t i = 0;
    for (std::string_view part : {first, second}) {
        for (char c : part) {
            const unsigned char ca = foldLower(static_cast<unsigned char>(c));
            const unsigned char cb = i < b.size() ? foldLower(static_cast<unsigned char>(b[i])) : 0;
            if (ca != cb) return false;
            if (ca == 0) return true;
            ++i;
        }
    }
    return i >= b.size() || b[i] == '\0';
}

}  // namespace

uint64_t ConsoleRegistry::hashOf(const KeyParts& key) { return foldedHash(key.first, key.second); }

const ConsoleRegistry::Slot* ConsoleRegistry::findSlot(const KeyParts& key) const {
    if (m_slots.empty()) return nullptr;
    const uint64_t hash = hashOf(key);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask; m_slots[i].used; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.hash == hash && equalsJoined(key.first, key.second, slot.key)) return &slot;
    }
    return nullptr;
}

ConsoleRegistry::Slot& ConsoleRegistry::insertSlot(const std::string& key) {
    if (const Slot* existing = findSlot(KeyParts{key, {}})) return const_cast<Slot&>(*existing);
    if ((m_usedSlots + 1) * 2 > m_slots.size()) {
        // Keep the table at most half full so that probes stay short.
        std::vector<Slot> old = std::move(m_slots);
        m_slots = std::vector<Slot>(old.empty() ? 1024 : old.size() * 2);
        const size_t mask = m_slots.size() - 1;
        for (Slot& slot : old) {
            if (!slot.used) continue;
            size_t i = static_cast<size_t>(slot.hash) & mask;
            while (m_slots[i].used) i = (i + 1) & mask;
            m_slots[i] = std::move(slot);
        }
    }
    const uint64_t hash = hashOf(KeyParts{key, {}});
    const size_t mask = m_slots.size() - 1;
    size_t i = static_cast<size_t>(hash) & mask;
    while (m_slots[i].used) i = (i + 1) & mask;
    Slot& slot = m_slots[i];
    slot.used = true;
    slot.hash = hash;
    slot.key = key;
    ++m_usedSlots;
    return slot;
}

bool ConsoleRegistry::registerConsoleObjects(const ConsoleObjectList& list) {
    for (ConsoleObject* command : list) {
        if (!command) continue;
        std::string key = command->getObjectName();
        key += command->getMethodName();
        insertSlot(key).commands.push_back(command);
        m_allObjects.push_back(command);
    }
    return true;
}

bool ConsoleRegistry::unregisterConsoleObjects(const ConsoleObjectList&) { return false; }

ConsoleObject* ConsoleRegistry::findActive(const KeyParts& key, int32_t kindA, int32_t kindB) const {
    const Slot* slot = findSlot(key);
    if (!slot) return nullptr;
    for (ConsoleObject* command : slot->commands) {
        if (command->isActive()) {
            // Only the first active one counts; a fallback then keeps it only when it is of a suitable kind.
            if (kindA < 0) return command;
            const int32_t kind = command->getKind();
            return (kind == kindA || kind == kindB) ? command : nullptr;
        }
    }
    return nullptr;
}

ConsoleObject* ConsoleRegistry::findActive(std::string_view key) const { return findActive(KeyParts{key, {}}, -1, -1); }

ConsoleObject* ConsoleRegistry::findConsoleObject(std::string_view objectName, std::string_view methodName) const {
    if (ConsoleObject* exact = findActive(KeyParts{objectName, methodName}, -1, -1)) return exact;
    if (methodName.size() < 3) return nullptr;
    const std::string_view prefix = methodName.substr(0, 3);
    const std::string_view rest = methodName.substr(3);
    if (consolenames::equalsNoCase(prefix, "get"))
        return findActive(KeyParts{objectName, rest}, CBKProperty, CBKReadOnlyProperty);
    if (consolenames::equalsNoCase(prefix, "set"))
        return findActive(KeyParts{objectName, rest}, CBKProperty, CBKSetOnlyProperty);
    return nullptr;
}

bool ConsoleRegistry::isRegistered(std::string_view objectName, std::string_view methodName) const {
    const Slot* slot = findSlot(KeyParts{objectName, methodName});
    return slot && !slot->commands.empty();
}

bool ConsoleRegistry::addTypeAlias(const std::string& type, const std::string& alias) {
    if (m_typeAliases.contains(type)) return false;
    m_typeAliases.insert(type, alias);
    return true;
}

std::string ConsoleRegistry::getTypeAlias(const std::string& type) const {
    const std::string* alias = m_typeAliases.find(type);
    return alias ? *alias : type;
}

}  // namespace kesk::orn2
