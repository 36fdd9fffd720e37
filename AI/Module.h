#pragma once
#include <memory>

#include "AI/AIMain.h"
#include "Engine/Core/ModuleBase.h"

namespace kesk::vd::ai {

// The module of the AI: it keeps the AI main object from its init to its shutdown.
class Module : public ::kesk::orn2::ModuleBase {
public:
    bool init() override {
        if (!m_main) m_main = std::make_unique<AIMain>();
        return true;
    }
    bool shutdown() override {
        m_main.reset();
        return true;
    }

protected:
    ~Module() override = default;

private:
    std::unique_ptr<AIMain> m_main;
};

}  // namespace kesk::vd::ai
