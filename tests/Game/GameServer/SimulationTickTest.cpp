#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/World/Module.h"
#include "Engine/World/RecordingObjectManager.h"
#include "Game/GameServer/GameServer.h"

namespace kesk::vd {
namespace {

// Both stand-ins write into one log, so the order of the tick's steps shows.
struct TickLog {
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

private:
    TickLog& m_log;
};

class TickPhysics : public orn2::world::IPhysicsNodeManager {
public:
    explicit TickPhysics(TickLog& log) : m_log(log), m_previous(orn2::world::physicsNodeManager) {
        orn2::world::physicsNodeManager = this;
    }
    ~TickPhysics() override { orn2::world::physicsNodeManager = m_previous; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t) override { return nullptr; }
    void addNode(orn2::world::IPhysicsNode*) override {}
    void removeNode(orn2::world::IPhysicsNode*) override {}
    void update(float dt, orn2::world::IPhysicsNode* node) override {
        m_log.steps.push_back(std::string(node ? "physics one " : "physics all ") + std::to_string(dt));
    }
    std::string printProperties() override { return std::string(); }

private:
    TickLog& m_log;
    orn2::world::IPhysicsNodeManager* m_previous;
};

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
    orn2::RefPtr<GameServer> server = orn2::RefPtr<GameServer>::adopt(new GameServer());
};

TEST_P(SimulationTickTest, RunsTheWorldStepsForTheStatus) {
    const TickCase& c = GetParam();
    server->init();
    server->setGameStatus(c.status);
    const int32_t before = server->getTickCounter();
    EXPECT_TRUE(server->simulateFrame(0.5f));
    EXPECT_EQ(log.steps, c.steps);
    EXPECT_EQ(server->getTickCounter(), before + 1) << "every status counts the tick";
    EXPECT_EQ(server->getRoundTickCount(), c.roundTicks);
}

const std::vector<std::string> c_worldSteps = {"begin", "update 0/3 0.500000", "physics all 0.500000"};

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
    for (int i = 0; i < 45; ++i) server->simulateFrame(0.01f);
    server->setGameStatus(4);
    for (int i = 0; i < 10; ++i) server->simulateFrame(0.01f);
    EXPECT_EQ(server->getRoundTickCount(), 45u);
    EXPECT_DOUBLE_EQ(server->getRoundTime(), 1.5);
    EXPECT_EQ(server->getTickCounter(), 55);
}

}  // namespace
}  // namespace kesk::vd
