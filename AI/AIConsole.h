#pragma once
#include <cstdint>
#include <memory>

namespace kesk::vd::ai {

class AIMain;

// The AI console: the target of most "AI.*" commands and the owner of the AI main object once "AI.init" has
// made it. Built with the AI's start-up set, destroyed by "AI.kill" (and with it the AI main object) and built
// anew by "AI.reset".
//
// Later work adds the registries the AI scripts fill: the plan-interpreter entries by name (registered here at
// construction), the behaviour modifier sets and personality table sets, the bot commands and the path-finding
// commands it forwards.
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

private:
    std::unique_ptr<AIMain> m_main;
};

// Set while the AI console exists.
inline AIConsole* aiConsole = nullptr;

}  // namespace kesk::vd::ai
