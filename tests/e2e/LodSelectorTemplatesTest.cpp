#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ServerProcess.h"

namespace lodselectortemplatestest {
namespace {

// A settings script makes a selector template of each kind, naming the kinds in any case, and saves them all:
// the file holds them in name order without regard to case, each under its three comment lines, with each kind's
// own line ends; the second "near" is refused, so the distance after it goes nowhere, and the save answers 1.
TEST(LodSelectorTemplatesTest, SaveAllWritesEveryKindByteForByte) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "LodSelectorTemplate.create distanceSelector Near\n"
                  "LodSelectorTemplate.addLodDistance 50\n"
                  "LodSelectorTemplate.addLodDistance 10\n"
                  "LodSelectorTemplate.path ../hull\n"
                  "LodSelectorTemplate.create COMPARESELECTOR engine\n"
                  "LodSelectorTemplate.addLodComparison 0.25\n"
                  "LodSelectorTemplate.create DistCompareselector inside\n"
                  "LodSelectorTemplate.addLodDistance 10000\n"
                  "LodSelectorTemplate.addLodComparison 0.5\n"
                  "LodSelectorTemplate.create distcompareselector2 Wreck\n"
                  "LodSelectorTemplate.hasDestroyedLod 1\n"
                  "LodSelectorTemplate.addLodDistance 30\n"
                  "LodSelectorTemplate.addLodComparison 2\n"
                  "LodSelectorTemplate.create DistanceSelector near\n"
                  "LodSelectorTemplate.addLodDistance 99\n"
                  "LodSelectorTemplate.saveAll lod.con -> v_saved\n"
                  "game.serverName v_saved\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_NE(r.saved.find("game.serverName \"1\"\n"), std::string::npos) << r.saved;
    ASSERT_TRUE(std::filesystem::exists(install.root() / "lod.con")) << r.result.out << r.result.err;
    EXPECT_EQ(install.read("lod.con"),
              "rem\r\nrem *** engine ***\r\nrem\r\n"
              "LodSelectorTemplate.create CompareSelector engine\r\n"
              "LodSelectorTemplate.addLodComparison 0.25\r\n"
              "rem\r\nrem *** inside ***\r\nrem\r\n"
              "\n\nrem *** inside ***\n"
              "LodSelectorTemplate.create DistCompareSelector inside\n"
              "LodSelectorTemplate.addLodDistance 10000\r\n"
              "LodSelectorTemplate.addLodComparison 0.5\r\n"
              "rem\r\nrem *** Near ***\r\nrem\r\n"
              "LodSelectorTemplate.create DistanceSelector Near\r\n"
              "LodSelectorTemplate.addLodDistance 10\r\n"
              "LodSelectorTemplate.addLodDistance 50\r\n"
              "rem\r\nrem *** Wreck ***\r\nrem\r\n"
              "\n\nrem *** Wreck ***\n"
              "LodSelectorTemplate.create DistCompareSelector2 Wreck\n"
              "LodSelectorTemplate.hasDestroyedLod 1\n"
              "LodSelectorTemplate.addLodDistance 30\r\n"
              "LodSelectorTemplate.addLodComparison 2\n");
}

}  // namespace
}  // namespace lodselectortemplatestest
