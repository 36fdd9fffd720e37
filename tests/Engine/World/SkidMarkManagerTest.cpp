/*
 * Runs skid-mark console lines against the one process-wide manager and checks both the text that
 * comes back and the state left behind. The fixture makes the commands available and puts the
 * shared state back after each test, so no test sees another's settings. Without templates,
 * settings are kept by the manager or dropped; with a recording template handed over, the same
 * lines are followed into that template, through enabling and on to shutdown.
 */
#include "Engine/World/SkidMarkManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Geom/Mesh/SkidMark.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Light.h"
#include "Engine/World/ObjTemplFxModule.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace skidmarkmanagertest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// The skid-mark template, counting its references without ever freeing itself and recording the settings it has
// no use for.
class RecordingSkidMarkTemplate final : public geom::SkidMarkTemplate {
public:
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    void setTexture(const std::string& name) override { calls.push_back("texture " + name); }
    void setBumpTexture(const std::string& name) override { calls.push_back("bump " + name); }
    // Unlike the two texture setters, this one also passes the value to the base, where extraWidth
    // reads it back. std::to_string writes six decimals, so 0.5 is recorded as "0.500000".
    void setMaterialSkidMarkExtraWidth(int32_t material, float width) override {
        calls.push_back("width " + std::to_string(material) + " " + std::to_string(width));
        SkidMarkTemplate::setMaterialSkidMarkExtraWidth(material, width);
    }

    // The first reference is the test's own: 2 means the manager holds one as well, 1 that it has
    // let go.
    uint32_t refs = 1;
    std::vector<std::string> calls;
};

// The "skidMark.*" commands through the main console, on the process's manager, which each test leaves as the
// server has it: no templates, the settings of its start.
class SkidMarkCommandsTest : public ::testing::Test {
protected:
    SkidMarkCommandsTest() {
        // The constructor runs for each test, but the static registers the commands only on its
        // first run.
        static const bool once = consoleRegistry.registerConsoleObjects(fxCommandGroup(FCGSkidMark));
        (void)once;
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
    }
    ~SkidMarkCommandsTest() override {
        io::mainConsole.setAccessLevel(m_savedAccess);
        // The templates go first, so the enable request that follows is made without them and
        // enables nothing.
        skidMarkManager.shutdown();
        skidMarkManager.setEnable(true);
        // These levels must match the ones the trigger test expects of untouched materials, or its
        // result would depend on test order.
        for (uint32_t m = 0; m < 32; ++m) skidMarkManager.setMaterialTrigLevels(m, 0.75f, 0.25f, 0.75f, 0.5f);
        numSkidMarks = 20;
    }

    // Gives back only the console's text: empty for an accepted set, the value for a get, the
    // complaint for a refused line.
    std::string run(const std::string& line) {
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        return result;
    }

    int32_t m_savedAccess = 0;
};

TEST_F(SkidMarkCommandsTest, WithoutTemplatesTheManagerKeepsItsOwnSettingsAndReportsTheRest) {
    struct Case {
        const char* line;
        const char* answer;
    };
    // The rows share one manager and run in order, so a get sees what earlier rows left: the
    // refused "enable yes" still reads 1 afterwards.
    const Case cases[] = {
        {"skidMark.numSkidMarks", "20"},
        {"skidMark.enable", "1"},
        {"skidMark.numSkidMarks 5", ""},
        {"skidMark.numSkidMarks", "5"},
        {"skidMark.numSkidMarks 100000", ""},
        {"skidMark.numSkidMarks", "100000"},
        {"skidMark.enable 0", ""},
        {"skidMark.enable", "0"},
        {"skidMark.enable 1", ""},
        {"skidMark.getEnable", "1"},
        // The geometry template's settings: nothing takes a set, and a get answers its construction values.
        {"skidMark.patchSize 2", ""},
        {"skidMark.patchSize", "0.5"},
        {"skidMark.numPatches 7", ""},
        {"skidMark.numPatches", "50"},
        {"skidMark.showBump 0", ""},
        {"skidMark.showBump", "1"},
        {"skidMark.setTexture tracks", ""},
        {"skidMark.setBumpTexture tracks_bump", ""},
        {"skidMark.setMaterialSkidMarkExtraWidth 2 0.5", ""},
        // The console's own checks.
        {"skidMark.setTexture", "Too few arguments, the min no of arguments is 1!"},
        {"skidMark.setMaterialTrigLevels 3 0.1 0.2", "Too few arguments, the min no of arguments is 5!"},
        {"skidMark.enable yes", "Argument 1 is not a valid bool!"},
        {"skidMark.enable", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.answer) << c.line;
    // The last get answered 1, so the stored request and the effective state are separate things.
    EXPECT_FALSE(skidMarkManager.isEnabled()) << "a request without templates enables nothing";
}

TEST_F(SkidMarkCommandsTest, TriggerLevelsChangeOnlyTheirMaterialAndAMaterialBeyondTheTableIsIgnored) {
    EXPECT_EQ(run("skidMark.setMaterialTrigLevels 3 0.1 0.2 0.3 0.4"), "");
    EXPECT_EQ(skidMarkManager.getMaterialTrigLevels(3), Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    // The neighbours of material 3 and both ends of the table.
    for (uint32_t m : {0u, 2u, 4u, 31u})
        EXPECT_EQ(skidMarkManager.getMaterialTrigLevels(m), Vec4(0.75f, 0.25f, 0.75f, 0.5f)) << m;
    vdtest::LogCapture warnings{c_DTWarning, c_DTError};
    EXPECT_EQ(run("skidMark.setMaterialTrigLevels 32 1 1 1 1"), "");
    // As a signed number this is -1, which a signed comparison with 32 would let through.
    EXPECT_EQ(run("skidMark.setMaterialTrigLevels 4294967295 1 1 1 1"), "");
    EXPECT_EQ(warnings.count(c_DTWarning), 2u);
    EXPECT_EQ(warnings.count(c_DTError), 0u);
    EXPECT_TRUE(warnings.contains({"skidMark.setMaterialTrigLevels", "32"}));
    // An index too large is dropped, not clamped to the last entry.
    EXPECT_EQ(skidMarkManager.getMaterialTrigLevels(31), Vec4(0.75f, 0.25f, 0.75f, 0.5f));
}

TEST_F(SkidMarkCommandsTest, AHandedTemplateTakesTheForwardedSettingsAndEnablesWithAWheelTrackTemplate) {
    RecordingSkidMarkTemplate geometry;
    skidMarkManager.setTemplates(nullptr, &geometry);
    EXPECT_EQ(geometry.refs, 2u);
    EXPECT_EQ(run("skidMark.patchSize 2"), "");
    EXPECT_EQ(run("skidMark.numPatches 7"), "");
    EXPECT_EQ(run("skidMark.showBump 0"), "");
    EXPECT_EQ(run("skidMark.setTexture tracks"), "");
    EXPECT_EQ(run("skidMark.setBumpTexture tracks_bump"), "");
    EXPECT_EQ(run("skidMark.setMaterialSkidMarkExtraWidth 2 0.5"), "");
    EXPECT_EQ(geometry.getPatchSize(), 2.0f);
    EXPECT_EQ(run("skidMark.patchSize"), "2");
    EXPECT_EQ(run("skidMark.numPatches"), "7");
    EXPECT_EQ(run("skidMark.showBump"), "0");
    EXPECT_EQ(geometry.extraWidth(2), 0.5f);
    // The list is exact, so each forwarded call arrives once and in order.
    EXPECT_EQ(geometry.calls, (std::vector<std::string>{"texture tracks", "bump tracks_bump", "width 2 0.500000"}));

    run("skidMark.enable 1");
    EXPECT_FALSE(skidMarkManager.isEnabled()) << "no wheel-track template";
    // Any template stands in for the wheel-track template, whose class no module registers.
    auto* wheelTrack = static_cast<IObjectTemplate*>(createObject<LightTemplate>(IID_IObjectTemplate, 0));
    ASSERT_NE(wheelTrack, nullptr);
    skidMarkManager.setTemplates(wheelTrack, &geometry);
    run("skidMark.enable 1");
    EXPECT_TRUE(skidMarkManager.isEnabled());
    run("skidMark.enable 0");
    EXPECT_FALSE(skidMarkManager.isEnabled());
    // Enabled again so that shutdown, not the earlier disable, is what turns it off.
    run("skidMark.enable 1");
    skidMarkManager.shutdown();
    EXPECT_FALSE(skidMarkManager.isEnabled());
    EXPECT_EQ(geometry.refs, 1u) << "shutdown lets the templates go";
    // Zero shows that the test held the last reference.
    EXPECT_EQ(wheelTrack->release(), 0u);
    // The 2 set earlier went with the template, so the get answers the construction value again.
    EXPECT_EQ(run("skidMark.patchSize"), "0.5");
}

}  // namespace
}  // namespace skidmarkmanagertest
}  // namespace worldtest
