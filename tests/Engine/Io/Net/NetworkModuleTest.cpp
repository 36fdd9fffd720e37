/*
 * Checks how the network classes are reached through the class manager. One part creates a server
 * by name and by id and follows its reference count; the other runs the network module's init()
 * and uses the message pool it sets up. The server tests have a manager of their own, while the
 * module test registers its pool classes with the global one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Io/Net/NetServer.h"
#include "Engine/Io/Net/NetworkModule.h"
#include "Engine/Io/Net/ProtocolModule.h"

namespace networkmoduletest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

class NetServerClassTest : public ::testing::Test {
protected:
    // The manager keeps its own reference, so the module outlives this release() and can serve the
    // lookups in the test.
    NetServerClassTest() {
        ProtocolModule* module = new ProtocolModule();
        manager->registerModule(module);
        module->release();
    }
    ~NetServerClassTest() override { manager->release(); }

    ClassManager* manager = new ClassManager();
};

// The id is checked in hexadecimal and decimal; both literals are the same number.
TEST_F(NetServerClassTest, ServerIsCreatedByClassName) {
    uint32_t classId = 0;
    ASSERT_TRUE(manager->getClassId("kesk.orn2.io.NetServer.Standard", classId));
    EXPECT_EQ(classId, 0x68EC88FEu);
    EXPECT_EQ(classId, 1760332030u);

    IBase* object = manager->createInstanceByName("kesk.orn2.io.NetServer.Standard", 0x2B9243FF, 0);
    ASSERT_NE(object, nullptr);
    INetServer* server = static_cast<INetServer*>(object);
    EXPECT_EQ(static_cast<NetServer*>(server)->refCount(), 1u);
    EXPECT_EQ(server->queryInterface(IID_IBase), object);
    EXPECT_EQ(server->getMaxPacketSize(), 1472u);
    EXPECT_EQ(server->getMaxConnections(), 64u);
    EXPECT_EQ(server->getTimeout(), 30000u);
    // The count was 1 before queryInterface() and release() now returns 0, so queryInterface()
    // adds no reference that a caller would have to give back.
    EXPECT_EQ(server->release(), 0u);

    EXPECT_EQ(manager->createInstanceByName("kesk.orn2.io.NetServer.Standard", 12345, 0), nullptr);
    EXPECT_EQ(manager->createInstance(0x68EC88FE, IID_INetServer, 1), nullptr);  // no aggregation
    IBase* byId = manager->createInstance(0x68EC88FE, IID_IBase, 0);
    ASSERT_NE(byId, nullptr);
    byId->release();
}

TEST(NetworkModuleTest, OffersNoClassesAndItsInitCreatesTheMessagePool) {
    NetworkModule* module = new NetworkModule();
    std::vector<ClassInfo> classes;
    std::vector<SingletonInfo> singletons;
    module->getClasses(classes);
    module->getSingletons(singletons);
    EXPECT_TRUE(classes.empty());
    EXPECT_TRUE(singletons.empty());

    // The pool comes through the process's class manager, from its default pool class.
    struct PoolModule : ModuleBase {
        void getClasses(std::vector<ClassInfo>& c) override { getMemoryPoolClasses(c); }
    };
    PoolModule* pools = new PoolModule();
    classManager->registerModule(pools);
    pools->release();
    // Must come before init(), which finds the pool through this default.
    classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);

    EXPECT_TRUE(module->init());
    ASSERT_NE(networkMessagePool, nullptr);
    MemoryPool* pool = static_cast<MemoryPool*>(networkMessagePool);
    // 53,248 bytes is room for 1,024 elements of 52 bytes. The element size is only bounded from
    // below, so the pool may round it up.
    EXPECT_EQ(pool->blockBytes(), 53248u);
    EXPECT_GE(pool->elementSize(), 52u);
    void* element = networkMessagePool->allocate(52);
    EXPECT_NE(element, nullptr);
    networkMessagePool->free(element);
    EXPECT_TRUE(module->shutdown());
    module->release();
}

}  // namespace
}  // namespace networkmoduletest
