#include "AI/AIConsole.h"

#include <new>

#include "AI/AIMain.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

AIConsole::AIConsole() { aiConsole = this; }

AIConsole::~AIConsole() {
    m_main.reset();
    if (aiConsole == this) aiConsole = nullptr;
}

void AIConsole::init(int32_t argument) {
    if (m_main || AIMain::getInstance()) return;
    m_main.reset(new (std::nothrow) AIMain());
    if (!m_main) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return;
    }
    m_main->init(argument);
}

}  // namespace kesk::vd::ai
