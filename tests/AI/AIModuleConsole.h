#pragma once
// A test with the AI module initialised, its commands registered and run through the real console as a
// full-access script runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Module.h"
#include "Engine/Io/Console/OldConsole.h"

namespace testsupport {

class AIModuleConsoleTest : public ::testing::Test {
protected:
    static constexpr const char* c_unknown = "Unknown object or method!";

    // A script line and the answer it must get.
    struct Step {
        const char* line;
        const char* answer;
    };

    void SetUp() override {
        m_module = new kesk::vd::ai::Module();
        ASSERT_TRUE(m_module->init());
    }
    void TearDown() override {
        m_module->shutdown();
        m_module->release();
    }

    static std::string ask(const std::string& line) {
        std::string result;
        kesk::orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, true);
        return result;
    }
    static void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) EXPECT_EQ(ask(s.line), s.answer) << s.line;
    }

    kesk::vd::ai::Module* m_module = nullptr;
};

}  // namespace testsupport
