/*
 * Checks a fresh ModCatalogue in two ways: its lookups and icon choice while the global file
 * manager is null, and its icon map when one name is added twice. The first test swaps that
 * process-wide pointer, so it must put it back.
 */
#include "VDMainNewRend/ModCatalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/Core/IFileManager.h"

namespace kesk::vd {
namespace modcataloguetest {
namespace {

// Without a file manager nothing is on the disk: the answers come from the names alone.
TEST(ModCatalogueTest, AnEmptyCatalogueAnswersFromTheNames) {
    orn2::io::IFileManager* const saved = orn2::io::fileManager;
    orn2::io::fileManager = nullptr;
    ModCatalogue mods;
    EXPECT_FALSE(mods.scan()) << "no folder to list";
    EXPECT_TRUE(mods.getModList().empty());
    EXPECT_FALSE(mods.isMultiModScan());
    EXPECT_EQ(mods.findRecord("anything").name, "VD2740") << "the current record stands in";
    EXPECT_FALSE(mods.isInstalled("VD2740"));

    struct Case {
        const char* name;
        const char* icon;
    };
    // "vd2740" differs from the current record's name only in case and gets no icon, while an
    // unlisted name such as "other" gets the unknown-game one.
    const Case cases[] = {
        {"multiMod", "Menu/serverInfo/menu_icon_maps_16x16.dds"},
        {"", ""},
        {"(none)", ""},
        {"vd2740", ""},
        {"other", "Menu/serverInfo/unknown_game.tga"},
        {"../../etc", "Menu/serverInfo/unknown_game.tga"},
    };
    for (const Case& c : cases) EXPECT_EQ(mods.getServerInfoIcon(c.name), c.icon) << c.name;
    // A failed EXPECT does not leave the test, so this restore still runs; an ASSERT above would
    // skip it.
    orn2::io::fileManager = saved;
}

TEST(ModCatalogueTest, ServerInfoIconsKeepTheFirstOfAName) {
    ModCatalogue mods;
    mods.addServerInfoIcon("XPack", "first.tga");
    mods.addServerInfoIcon("XPack", "second.tga");
    // at() throws on a missing name rather than inserting one, so the lookup cannot alter the size
    // checked next.
    EXPECT_EQ(mods.getServerInfoIcons().at("XPack"), "first.tga");
    EXPECT_EQ(mods.getServerInfoIcons().size(), 1u);
}

}  // namespace
}  // namespace modcataloguetest
}  // namespace kesk::vd
