#pragma once
#include <cstdint>
#include <map>
#include <vector>

namespace kesk::vd::ai {

class BAPStatement;

// An observer of one bot's plan steps: the interpreter calls it before (phase 0) and after (phase 1) each
// statement it runs for the bot, and the plan builders reset it before each new plan.
class BotScriptDebugger {
public:
    virtual ~BotScriptDebugger() = default;
    virtual void trace(int32_t level, BAPStatement* statement, int32_t phase, int32_t botIndex) = 0;
    virtual void reset() = 0;
    virtual int32_t getType() const { return 0; }
};

// The bot's plan debugger: the statements running now, and watches on statements per phase, each for one bot
// or every bot (-1) at a level of detail. A watched statement describes itself at the least of the watch's,
// the caller's and the debugger's own level; at level 2 the text goes to the log as information.
//
// No command adds watches yet, so in a running server nothing is described or logged.
class BAPDebugger final : public BotScriptDebugger {
public:
    static constexpr int32_t c_maxLevel = 3;

    void trace(int32_t level, BAPStatement* statement, int32_t phase, int32_t botIndex) override;
    // Forgets every watch and every running statement.
    void reset() override;
    int32_t getType() const override { return 1; }
    int32_t getLevel() const { return m_maxLevel; }

    void watch(int32_t phase, const BAPStatement* statement, int32_t level, int32_t botIndex);

    void pushStatement(BAPStatement* statement) { m_running.push_back(statement); }
    // Removes the newest listing of the statement; false when it is not listed.
    bool popStatement(BAPStatement* statement);
    const std::vector<BAPStatement*>& getRunning() const { return m_running; }

private:
    struct Watch {
        int32_t level;
        int32_t botIndex;
    };

    std::map<const BAPStatement*, Watch> m_watches[2];
    int32_t m_maxLevel = c_maxLevel;
    std::vector<BAPStatement*> m_running;
};

}  // namespace kesk::vd::ai
