// The AI's collision handler: one record per bot index following one projectile, its pass test against the
// tracking distance, its getters and clear, and its owner.
#include <gtest/gtest.h>

#include <memory>

#include "AI/AICollisionHandler.h"
#include "AI/AIMain.h"
#include "AI/IAITimer.h"
#include "Engine/World/IAIMain.h"
#include "support/RestoreGlobal.h"

namespace aicollisionhandlertest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

TEST(AICollisionHandlerTest, ARecordFollowsItsOwnProjectileUntilItPassesTheTrackingDistance) {
    AICollisionHandler handler;
    handler.follow(3, 40, Vec3(0, 0, 0), Vec3(0, 0, 10));
    handler.follow(4, 41, Vec3(0, 0, 0), Vec3(0, 0, 1));
    handler.update(40, Vec3(0, 5, 5));
    EXPECT_FALSE(handler.getBotRecordFlag(3));
    EXPECT_EQ(*handler.getBotRecordVec1(3), Vec3(0, 5, 5));
    EXPECT_EQ(*handler.getBotRecordVec1(4), Vec3(0, 0, 0)) << "another projectile";
    handler.update(40, Vec3(0, 2, 11));
    EXPECT_TRUE(handler.getBotRecordFlag(3));
    EXPECT_EQ(*handler.getBotRecordVec2(3), Vec3(0, 2, 11));
    EXPECT_EQ(*handler.getBotRecordVec1(3), Vec3(0, 5, 5)) << "the last position before the pass";
    EXPECT_EQ(*handler.getBotRecordVec3(3), Vec3(0, 0, 10));
    EXPECT_EQ(handler.getBotRecordValue(3), 5.0f);
    handler.update(40, Vec3(0, 9, 30));
    EXPECT_EQ(*handler.getBotRecordVec2(3), Vec3(0, 2, 11)) << "a passed record stops";
    EXPECT_EQ(handler.getBotRecordValue(3), 5.0f);
    handler.clearBotRecord(3);
    EXPECT_FALSE(handler.getBotRecordFlag(3));
    EXPECT_FALSE(handler.isFollowing(3));
    handler.update(40, Vec3(0, 1, 1));
    EXPECT_EQ(*handler.getBotRecordVec1(3), Vec3(0, 5, 5)) << "a cleared record is not followed";
    EXPECT_TRUE(handler.isFollowing(4));
}

TEST(AICollisionHandlerTest, AnIndexBeyondTheRecordsIsNeverKeptAndAnswersNeutrally) {
    AICollisionHandler handler;
    const uint32_t beyond = AICollisionHandler::c_recordCount;
    handler.follow(beyond, 7, Vec3(1, 1, 1), Vec3(2, 2, 2));
    handler.update(7, Vec3(5, 5, 5));
    handler.clearBotRecord(beyond);
    EXPECT_FALSE(handler.isFollowing(beyond));
    EXPECT_FALSE(handler.getBotRecordFlag(beyond));
    EXPECT_EQ(*handler.getBotRecordVec1(beyond), Vec3());
    EXPECT_EQ(*handler.getBotRecordVec3(beyond), Vec3());
    EXPECT_EQ(handler.getBotRecordValue(beyond), 0.0f);
}

TEST(AICollisionHandlerTest, TheAIMainObjectKeepsTheHandlerFromItsInitUntilItGoes) {
    vdtest::RestoreGlobal<AICollisionHandler*> keep{aiCollisionHandler, nullptr};
    vdtest::RestoreGlobal<kesk::orn2::world::IAIMain*> keepMain{kesk::orn2::world::aiMain, nullptr};
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, nullptr};
    auto main = std::make_unique<AIMain>();
    EXPECT_EQ(aiCollisionHandler, nullptr);
    main->init(0);
    ASSERT_NE(main->getCollisionHandler(), nullptr);
    EXPECT_EQ(aiCollisionHandler, main->getCollisionHandler());
    main.reset();
    EXPECT_EQ(aiCollisionHandler, nullptr);
}

}  // namespace
}  // namespace aicollisionhandlertest
