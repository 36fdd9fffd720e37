#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Core/NameHashTable.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2 {

// The one table through which the console finds a command by object and method name.
class ConsoleRegistry {
public:
    ConsoleRegistry() = default;
    ConsoleRegistry(const ConsoleRegistry&) = delete;
    ConsoleRegistry& operator=(const ConsoleRegistry&) = delete;

    // Appends every command of the list, after any registered under an equal key. Always true.
    bool registerConsoleObjects(const ConsoleObjectList& list);
    // Commands stay registered until the process ends.
    bool unregisterConsoleObjects(const ConsoleObjectList& list);

    // The first active command, in registration order, whose object name followed by method name equals the key
    // without regard to case.
    ConsoleObject* findActive(std::string_view key) const;
    // The exact command, else for "get..." a readable and for "set..." a writable property of the rest of the name.
    ConsoleObject* findConsoleObject(std::string_view objectName, std::string_view methodName) const;
    // Whether commands of that exact name are registered, active or not.
    bool isRegistered(std::string_view objectName, std::string_view methodName) const;
    const std::vector<ConsoleObject*>& getAllObjects() const { return m_allObjects; }

    // The first mapping of a type text wins.
    bool addTypeAlias(const std::string& type, const std::string& alias);
    std::string getTypeAlias(const std::string& type) const;

private:
    // A key in two parts, so that a look-up never joins object and method names into a new text.
    struct KeyParts {
        std::string_view first;
        std::string_view second;
    };
    // One key of the command table with its commands in registration order. The table is open-addressed with a
    // power-of-two size, because the interpreter looks a command up for every line.
    struct Slot {
        uint64_t hash = 0;
        bool used = false;
        std::string key;
        std::vector<ConsoleObject*> commands;
    };

    static uint64_t hashOf(const KeyParts& key);
    const Slot* findSlot(const KeyParts& key) const;
    Slot& insertSlot(const std::string& key);
    ConsoleObject* findActive(const KeyParts& key, int32_t kindA, int32_t kindB) const;

    NameHashTable m_typeAliases{NameHashTable::c_defaultBuckets};
    std::vector<Slot> m_slots;
    size_t m_usedSlots = 0;
    std::vector<ConsoleObject*> m_allObjects;
};

extern ConsoleRegistry consoleRegistry;

}  // namespace kesk::orn2
