#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/RecordingObjectManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/IPlayer.h"

namespace kesk::vd {
namespace simulationticktest {
namespace {

// Both stand-ins write into one log, so the order of the tick's steps shows.
struct TickLog {
    // Arguments are part of the text: std::to_string prints a float with six decimals, so a step
    // of 0.5 appears as 0.500000 in the expected lists.
    std::vector<std::string> steps;
};

class TickObjectManager : public worldtest::RecordingObjectManager {
public:
    explicit TickObjectManager(TickLog& log) : m_log(log) {}
    void beginUpdate() override { m_log.steps.push_back("begin"); }
    void updateObjects(float dt, uint32_t category, uint32_t flags) override {
        m_log.steps.push_back("update " + std::to_string(category) + "/" + std::to_string(flags) + " " +
                              std::to_string(dt));
    }
    uint32_t deleteKilledObjects() override {
        m_log.steps.push_back("deleteKilled");
        return 0;
    }
    void updateCullers() override { m_log.steps.push_back("cullers"); }

private:
    TickLog& m_log;
};

// Puts itself in the global physics manager pointer for its lifetime and restores the previous one
// afterwards, so a test leaves the global as it found it.
class TickPhysics : public orn2::world::IPhysicsNodeManager {
public:
    explicit TickPhysics(TickLog& log) : m_log(log), m_previous(orn2::world::physicsNodeManager) {
        orn2::world::physicsNodeManager = this;
    }
    ~TickPhysics() override { orn2::world::physicsNodeManager = m_previous; }
    // The counts are fixed and nothing is deleted on release, because the fixture owns this object
    // as a plain member.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t) override { return nullptr; }
    void addNode(orn2::world::IPhysicsNode*) override {}
    void removeNode(orn2::world::IPhysicsNode*) override {}
    void update(float dt, orn2::world::IPhysicsNode* node) override {
        // A null node stands for a step over all bodies; the text keeps the two kinds of call
        // apart.
        m_log.steps.push_back(std::string(node ? "physics one " : "physics all ") + std::to_string(dt));
    }
    std::string printProperties() override { return std::string(); }

private:
    TickLog& m_log;
    orn2::world::IPhysicsNodeManager* m_previous;
};

// The same save and restore for the response manager's global. Marking as dirty is logged too,
// since its place before and after the collision pass is part of what is tested.
class TickResponses : public orn2::world::IResponsePhysicsManager {
public:
    explicit TickResponses(TickLog& log) : m_log(log), m_previous(orn2::world::responsePhysicsManager) {
        orn2::world::responsePhysicsManager = this;
    }
    ~TickResponses() override { orn2::world::responsePhysicsManager = m_previous; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t) override { return nullptr; }
    void addObject(orn2::world::IObject*) override {}
    void removeObject(orn2::world::IObject*) override {}
    void update(float dt) override { m_log.steps.push_back("collide " + std::to_string(dt)); }
    void beginFrame() override { m_log.steps.push_back("collideBegin"); }
    void setDirty() override { m_log.steps.push_back("dirty"); }
    orn2::geom::IVectorCollider* getTerrainCollider() override { return nullptr; }

private:
    TickLog& m_log;
    orn2::world::IResponsePhysicsManager* m_previous;
};

// One status with the exact log expected from a single tick, and the round tick count after that
// tick.
struct TickCase {
    const char* name;
    int32_t status;
    std::vector<std::string> steps;
    uint32_t roundTicks;
};

class SimulationTickTest : public ::testing::TestWithParam<TickCase> {
protected:
    TickLog log;
    TickObjectManager objects{log};
    TickPhysics physics{log};
    TickResponses responses{log};
    orn2::RefPtr<GameServer> server = orn2::RefPtr<GameServer>::adopt(new GameServer());
};

TEST_P(SimulationTickTest, RunsTheWorldStepsForTheStatus) {
    const TickCase& c = GetParam();
    server->init();
    server->setGameStatus(c.status);
    // Read after init and the status change, so the difference checked below comes from the one
    // simulated frame.
    const int32_t before = server->getTickCounter();
    EXPECT_TRUE(server->simulateFrame(0.5f));
    // The log is not cleared after init and setGameStatus, so this also requires that neither of
    // them logs a step.
    EXPECT_EQ(log.steps, c.steps);
    EXPECT_EQ(server->getTickCounter(), before + 1) << "every status counts the tick";
    EXPECT_EQ(server->getRoundFlow().getRoundTickCount(), c.roundTicks);
}

// Bodies move before the collision pass, which sees them marked as moved, and they are marked again after it.
const std::vector<std::string> c_worldSteps = {"begin",   "update 0/3 0.500000", "physics all 0.500000",
                                               "dirty",   "cullers",             "collideBegin",
                                               "collide 0.500000", "dirty"};

// Playing, PreGame and RoundOver run the same world steps, but only Playing advances the round's
// tick count. Paused moves nothing and still deletes killed objects.
INSTANTIATE_TEST_SUITE_P(Statuses, SimulationTickTest,
                         ::testing::Values(TickCase{"Playing", 1, c_worldSteps, 1},
                                           TickCase{"PreGame", 3, c_worldSteps, 0},
                                           TickCase{"RoundOver", 2, c_worldSteps, 0},
                                           TickCase{"Paused", 4, {"deleteKilled"}, 0}),
                         [](const ::testing::TestParamInfo<TickCase>& param) { return param.param.name; });

// The round clock runs in thirtieths of a second of play, whatever the tick was given.
TEST(SimulationTickClockTest, RoundTimeCountsPlayedTicks) {
    orn2::RefPtr<GameServer> server = orn2::RefPtr<GameServer>::adopt(new GameServer());
    server->init();
    server->setGameStatus(1);
    // 45 ticks of 0.01 s add up to only 0.45 s, yet the round time must be 45 / 30 = 1.5 s. The 10
    // paused ticks that follow leave it there, while the tick counter goes on to 55.
    for (int i = 0; i < 45; ++i) server->simulateFrame(0.01f);
    server->setGameStatus(4);
    for (int i = 0; i < 10; ++i) server->simulateFrame(0.01f);
    EXPECT_EQ(server->getRoundFlow().getRoundTickCount(), 45u);
    EXPECT_DOUBLE_EQ(server->getRoundFlow().getRoundTime(), 1.5);
    EXPECT_EQ(server->getTickCounter(), 55);
}

// A player as the tick sees it: only its action buffer.
class BufferedPlayer : public IPlayer {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t) override { return nullptr; }
    bool isRemote() const override { return true; }
    void setRemote(bool) override {}
    int32_t getPing() const override { return 0; }
    void setPing(int32_t) override {}
    ActionBuffer& getActionBuffer() override { return buffer; }
    ActionBuffer buffer;
};

// Buffer contents and last applied tick before the call, then the input tick, last applied tick
// and number of actions left after it.
struct InputTickCase {
    const char* name;
    std::vector<int32_t> buffered;  // tick stamps of the buffered actions, oldest first
    int32_t lastApplied;            // -1: no action was ever applied
    int32_t inputTick;
    int32_t lastAppliedAfter;
    size_t leftBuffered;
};

class ApplyPlayerInputTest : public ::testing::TestWithParam<InputTickCase> {};

// One action per tick, oldest first; with none buffered the input tick carries on from the last applied one.
TEST_P(ApplyPlayerInputTest, TakesTheOldestActionAndItsTick) {
    const InputTickCase& c = GetParam();
    orn2::RefPtr<GameServer> server = orn2::RefPtr<GameServer>::adopt(new GameServer());
    BufferedPlayer player;
    PlayerAction last;
    last.m_tick = c.lastApplied;
    // Seeds the buffer's last applied tick, from which the input tick is continued when no action
    // is waiting.
    player.buffer.setLastAppliedAction(last);
    for (int32_t tick : c.buffered) {
        PlayerAction action;
        action.m_tick = tick;
        player.buffer.push(action);
    }
    EXPECT_TRUE(server->applyPlayerInput(player, 1.0f / 30.0f));
    EXPECT_EQ(server->getInputTick(), c.inputTick);
    EXPECT_EQ(player.buffer.getLastAppliedAction().m_tick, c.lastAppliedAfter);
    EXPECT_EQ(player.buffer.getCount(), c.leftBuffered);
}

// With an empty buffer the input tick is the last applied one plus one: -1 gives 0 and 7 gives 8,
// and the last applied action stays as it was. With 12 and 13 waiting after 7, the tick is 12 and
// not 8, 12 becomes the last applied, and 13 stays for the next call.
INSTANTIATE_TEST_SUITE_P(Buffers, ApplyPlayerInputTest,
                         ::testing::Values(InputTickCase{"NeverApplied", {}, -1, 0, -1, 0},
                                           InputTickCase{"EmptyAfterTick7", {}, 7, 8, 7, 0},
                                           InputTickCase{"OldestOfTwo", {12, 13}, 7, 12, 12, 1},
                                           InputTickCase{"FirstEver", {0}, -1, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<InputTickCase>& param) { return param.param.name; });

}  // namespace
}  // namespace simulationticktest
}  // namespace kesk::vd
