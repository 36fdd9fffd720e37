/*
 * Checks how client settings treat team numbers outside 1 and 2 and movie keys that differ only in
 * case.
 */
#include "VDMainNewRend/ClientSettings.h"

#include <gtest/gtest.h>

namespace kesk::vd {
namespace clientsettingstest {
namespace {

using orn2::Vec3;

TEST(ClientSettingsTest, BeforeSpawnCameraTeamsAreClamped) {
    ClientSettings settings;
    EXPECT_EQ(settings.getBeforeSpawnCameraPosition(1), Vec3(150.0f, 10.0f, 150.0f));
    EXPECT_EQ(settings.getBeforeSpawnCameraPosition(2), Vec3(150.0f, 10.0f, 150.0f));
    // Setting clamps as well as reading: team 0 is stored as team 1 and 7 as team 2, and later -3
    // reads team 1 and 9 reads team 2.
    settings.setBeforeSpawnCameraPosition(0, Vec3(1.0f, 2.0f, 3.0f));
    settings.setBeforeSpawnCameraPosition(7, Vec3(4.0f, 5.0f, 6.0f));
    struct Case {
        int32_t team;
        Vec3 position;
    };
    const Case cases[] = {{1, Vec3(1.0f, 2.0f, 3.0f)},
                          {-3, Vec3(1.0f, 2.0f, 3.0f)},
                          {2, Vec3(4.0f, 5.0f, 6.0f)},
                          {9, Vec3(4.0f, 5.0f, 6.0f)}};
    for (const Case& c : cases) EXPECT_EQ(settings.getBeforeSpawnCameraPosition(c.team), c.position) << c.team;
}

TEST(ClientSettingsTest, IntroMoviePathsKeepTheFirstPathOfAKey) {
    ClientSettings settings;
    EXPECT_EQ(settings.getIntroMoviePath("intro"), "");
    settings.setIntroMoviePath("Intro", "movies/a.bik");
    // Keys are compared without regard to case, so INTRO is the same key as Intro and its path is
    // dropped.
    settings.setIntroMoviePath("INTRO", "movies/b.bik");
    EXPECT_EQ(settings.getIntroMoviePath("intro"), "movies/a.bik");
    EXPECT_EQ(settings.getIntroMoviePath("outro"), "");
}

}  // namespace
}  // namespace clientsettingstest
}  // namespace kesk::vd
