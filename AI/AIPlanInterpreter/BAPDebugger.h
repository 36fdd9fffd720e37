#pragma once

namespace kesk::vd::ai {

// A bot's plan debugger, made and deleted by the bot on request.
//
// Seam: its trace levels, watches and the running-statement list come with the plan language (#107).
class BAPDebugger {
public:
    virtual ~BAPDebugger() = default;
};

}  // namespace kesk::vd::ai
