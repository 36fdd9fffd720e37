#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace kesk::vd::ai {

class AIMain;
class BAPEntry;
enum BAPStatementType : uint32_t;
enum BotLodLevel : uint32_t;

// The AI console: the target of most "AI.*" commands and the owner of the AI main object once "AI.init" has
// made it. Built with the AI's start-up set, destroyed by "AI.kill" (and with it the AI main object) and built
// anew by "AI.reset".
//
// It holds one instance of each plan-interpreter control entry for the life of the AI, registered by name at
// construction, which the AI scripts hand to the vehicle types' interpreters. Each kind of entry adds its line to
// the constructor as it comes.
//
// Later work adds the registries the AI scripts fill: the behaviour modifier sets and personality table sets,
// the bot commands and the path-finding commands it forwards.
class AIConsole {
public:
    AIConsole();
    ~AIConsole();
    AIConsole(const AIConsole&) = delete;
    AIConsole& operator=(const AIConsole&) = delete;

    // Makes the AI main object and initialises it, once: while one exists nothing changes. The argument is
    // passed on and not used.
    void init(int32_t argument);
    void debug() {}

    AIMain* getMain() const { return m_main.get(); }

    // The entry registered under the name (exact, case included); null for none.
    BAPEntry* findEntry(const std::string& name) const;
    // The named entry goes to, or leaves, the named vehicle type's interpreter at the level; the kind is enabled
    // there without an entry. An unknown entry or vehicle name, or a level past light, changes nothing.
    void addInterpreterEntry(const std::string& vehicle, const std::string& entry, BotLodLevel level);
    void removeInterpreterEntry(const std::string& vehicle, const std::string& entry, BotLodLevel level);
    void activateDefaultInterpreter(const std::string& vehicle, BAPStatementType type, BotLodLevel level);

private:
    void registerEntry(const char* name, std::unique_ptr<BAPEntry> entry);

    std::unique_ptr<AIMain> m_main;
    std::map<std::string, std::unique_ptr<BAPEntry>> m_entries;
};

// Set while the AI console exists.
inline AIConsole* aiConsole = nullptr;

}  // namespace kesk::vd::ai
