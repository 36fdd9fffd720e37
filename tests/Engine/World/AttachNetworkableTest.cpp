/*
 * Checks attachNetworkable(), which gives an object the networkable that its template's info asks
 * for. The fixture registers a fake networkable class and points the global
 * io::networkableInfoManager at a fake manager. A successful attachment leaves the object and the
 * info name recorded in the new networkable, and the static count of live fakes shows whether a
 * failed or finished one left anything behind. The manager pointer is shared state, so the fixture
 * clears it again on the way out.
 */
#include "Engine/World/AttachNetworkable.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/Io/INetworkableInfoManager.h"
#include "Engine/World/NetworkableBase.h"
#include "TemplateFixture.h"

namespace worldtest {
namespace {

constexpr uint32_t c_networkableClass = 39099;

// A networkable that remembers its object and the info it was given; counts the live ones.
class FakeNetworkable final : public NetworkableBase {
public:
    FakeNetworkable() { ++alive; }
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        // The count is copied first, because m_refs no longer exists once delete this has run.
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_INetworkable ? this : nullptr;
    }
    bool init(IObject* o) override {
        object = o;
        return true;
    }
    bool write(io::BitStream&, StateBuffer*, uint32_t, int32_t, bool) override { return true; }
    void read(io::BitStream&, float, bool, StateBuffer*, bool) override {}

    IObject* object = nullptr;
    std::string info;
    static inline int alive = 0;

private:
    // Private, so release() is the way to end one and a test cannot delete it past the count.
    ~FakeNetworkable() override { --alive; }
    // Starts at the creator's own reference, so a single release() destroys a fake that nobody
    // else has taken.
    uint32_t m_refs = 1;
};

// An info manager that knows one info.
class FakeInfoManager final : public io::INetworkableInfoManager, public INetworkableInfoBinder {
public:
    // Fixed counts: the manager is a member of the fixture, and no release() may delete it.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        // The two interfaces are separate base subobjects, so each id needs its own cast before it
        // becomes an IBase pointer.
        if (iid == IID_INetworkableInfoBinder) return static_cast<INetworkableInfoBinder*>(this);
        return iid == IID_IBase || iid == io::IID_INetworkableInfoManager
                   ? static_cast<io::INetworkableInfoManager*>(this)
                   : nullptr;
    }
    bool bindNetworkableInfo(INetworkable* networkable, const std::string& name) override {
        if (name != "TankInfo") return false;
        // The downcast holds because FakeNetworkable is the one class these tests register.
        static_cast<FakeNetworkable*>(networkable)->info = name;
        return true;
    }
};

void registerFakeNetworkable() {
    // Every test constructs a fixture, but the class may enter the class manager just once per
    // process.
    static bool done = false;
    if (done) return;
    done = true;
    struct NetworkableModule : ModuleBase {
        void getClasses(std::vector<ClassInfo>& classes) override {
            classes.push_back({c_networkableClass, "test.FakeNetworkable", &createObject<FakeNetworkable>});
        }
    };
    auto* module = new NetworkableModule();
    classManager->registerModule(module);
    module->release();
}

class AttachNetworkableTest : public TemplateManagerTest {
protected:
    AttachNetworkableTest() {
        registerFakeNetworkable();
        io::networkableInfoManager = &infos;
    }
    ~AttachNetworkableTest() override { io::networkableInfoManager = nullptr; }

    IObject* objectWithInfo(const std::string& info) {
        // The count goes up before use, giving t1, t2 and so on, so templates made in a loop do
        // not share a name.
        IObjectTemplate* t = create("SimpleObject", ("t" + std::to_string(++m_count)).c_str());
        t->setNetworkableInfo(info);
        return t->createObject();
    }

    FakeInfoManager infos;
    int m_count = 0;
};

TEST_F(AttachNetworkableTest, AKnownInfoGivesTheObjectItsNetworkable) {
    IObject* tank = objectWithInfo("TankInfo");
    ASSERT_NE(tank, nullptr);
    EXPECT_TRUE(attachNetworkable(tank, c_networkableClass));
    auto* networkable = static_cast<FakeNetworkable*>(tank->m_networkable);
    ASSERT_NE(networkable, nullptr);
    EXPECT_EQ(networkable->object, tank);
    EXPECT_EQ(networkable->info, "TankInfo");
    tank->destroy();
    EXPECT_EQ(FakeNetworkable::alive, 0) << "the object held the only reference";
}

TEST_F(AttachNetworkableTest, NoInfoAttachesNothingAndAMissingOneFails) {
    struct Case {
        const char* info;
        uint32_t networkableClass;
        bool withInfoManager;
        bool result;
    };
    // An empty info succeeds even without a manager. A named one fails alike for an unknown name,
    // a missing manager or an unregistered class.
    const Case cases[] = {
        {"", c_networkableClass, true, true},
        {"", c_networkableClass, false, true},
        {"JeepInfo", c_networkableClass, true, false},
        {"TankInfo", c_networkableClass, false, false},
        {"TankInfo", 12345, true, false},
    };
    for (const Case& c : cases) {
        // Set for every row, since a row without a manager would otherwise leave the pointer null
        // for the next.
        io::networkableInfoManager = c.withInfoManager ? &infos : nullptr;
        IObject* object = objectWithInfo(c.info);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(attachNetworkable(object, c.networkableClass), c.result) << c.info << " " << c.networkableClass;
        EXPECT_EQ(object->m_networkable, nullptr) << c.info;
        EXPECT_EQ(FakeNetworkable::alive, 0) << c.info;
        object->destroy();
    }
    IObject* bare = new PlayerObject(nullptr);
    EXPECT_TRUE(attachNetworkable(bare, c_networkableClass)) << "an object without a template needs nothing";
    bare->destroy();
}

}  // namespace
}  // namespace worldtest
