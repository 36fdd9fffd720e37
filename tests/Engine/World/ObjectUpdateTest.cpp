/*
 * Checks how the object manager walks its update map and delivers posted messages while the
 * visited objects create, unflag, kill or destroy one another. Scripted objects write their calls
 * into a log shared with the fixture, steps() advances the manager, and the log is compared with
 * the expected sequence. Ids grow in creation order and the walk follows them, so the order of the
 * make() calls decides who runs first. Messages that are due go out after the walk of the same
 * step. On teardown the fixture expects both pools to be empty, so an object left behind fails its
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "Engine/World/Object.h"
#include "Engine/World/ObjectManager.h"
#include "TreeFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace objectupdatetest {
namespace {

// An object whose update, frame update and messages write "<tag>", "frame <tag>" and "<tag><message>@<step>" into
// the test's log, and run what the test gives them.
class ScriptedObject final : public BObject<IObject> {
public:
    ScriptedObject(std::string tag, std::vector<std::string>* log, const int* step)
        : BObject<IObject>(nullptr), m_tag(std::move(tag)), m_log(log), m_step(step) {}
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        // The count is copied to a local because m_refs is gone once the object has deleted
        // itself.
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void releaseSelf() override { release(); }
    // The tag is written before the callback runs, so whatever the callback sets off is logged
    // after it.
    void update(float, uint32_t) override {
        m_log->push_back(m_tag);
        if (onUpdate) onUpdate();
    }
    void frameUpdate(float) override { m_log->push_back("frame " + m_tag); }
    // r1@3 means that r got message 1 in the third step. The step is read through the pointer at
    // delivery, not at posting.
    void handleMessage(uint32_t message, uint32_t) override {
        m_log->push_back(m_tag + std::to_string(message) + "@" + std::to_string(*m_step));
        if (onMessage) onMessage(message);
    }

    std::function<void()> onUpdate;
    std::function<void(uint32_t)> onMessage;

private:
    ~ScriptedObject() override = default;
    std::string m_tag;
    std::vector<std::string>* m_log;
    const int* m_step;
    uint32_t m_refs = 1;
};

// Objects are posted to through their IObject side, the one the game holds.
void post(IObjectManager* m, IObject* o, uint32_t message, float delay) { m->postMessage(o, message, delay); }

class UpdateTest : public ::testing::Test {
protected:
    UpdateTest() {
        registerFakeCullers();
        manager = new ObjectManager();
        objectManager = manager;
    }
    // Runs before the members are destroyed, so the pools can still be asked. The manager is
    // released first, since objects it still holds would count as used.
    ~UpdateTest() override {
        objectManager = nullptr;
        manager->release();
        EXPECT_EQ(pool.used(), 0);
        EXPECT_EQ(transforms.used(), 0);
    }
    // Flags in the first argument of setFlags are set, those in the second cleared. With flags 0
    // the object takes part in no walk and only gets messages.
    ScriptedObject* make(const std::string& tag, uint32_t flags = hasUpdate) {
        auto* o = new ScriptedObject(tag, &log, &step);
        o->setFlags(flags, 0);
        return o;
    }
    void steps(int count, float dt) {
        for (int i = 0; i < count; ++i) {
            // Counted up before the call, so callbacks and log entries of the first step see 1.
            ++step;
            manager->updateObjects(dt, 0, 3);
        }
    }
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    ScopedObjectPool pool;
    ScopedRelativeTransformPool transforms;
    std::vector<std::string> log;
    int step = 0;
    ObjectManager* manager;
};

// The ids run from a 1 to d 4, and e gets 5. In step 1 a makes e, b unflags c, which is still
// updated because its removal is deferred, c kills d, which is skipped, and e comes last. Step 2
// finds a, b and e.
TEST_F(UpdateTest, AWalkWhereUpdatesCreateKillAndUnflagOthers) {
    ScriptedObject* a = make("a");
    ScriptedObject* b = make("b");
    ScriptedObject* c = make("c");
    ScriptedObject* d = make("d");
    a->onUpdate = [&] {
        if (step == 1) make("e");  // a greater id than the next object's: updated in this walk
    };
    b->onUpdate = [&] { c->setFlags(0, hasUpdate); };
    c->onUpdate = [&] { d->kill(); };
    steps(1, 0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a", "b", "c", "e"}));
    EXPECT_EQ(manager->getAllObjects().count(4), 0u) << "the killed object is deleted at the end of the step";
    EXPECT_EQ(manager->getUpdateMap().count(c->m_id), 0u) << "the deferred removal was not made";
    steps(1, 0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a", "b", "e"}));
}

// x unflags itself in step 1 and is missing from step 2, where y flags it again; its id is lower
// than y's, so the walk has passed it and it returns in step 3. z is the last entry when it makes
// w, so w waits for step 2, unlike an object made while others are still to come.
TEST_F(UpdateTest, ObjectsJoiningBehindTheWalkAreFirstUpdatedInTheNextStep) {
    ScriptedObject* x = make("x");
    ScriptedObject* y = make("y");
    ScriptedObject* z = make("z");
    x->onUpdate = [&] { x->setFlags(0, hasUpdate); };
    y->onUpdate = [&] {
        if (step == 2) x->setFlags(hasUpdate, 0);
        // Leaving and coming back within one walk keeps the object in the map.
        y->setFlags(0, hasUpdate);
        y->setFlags(hasUpdate, 0);
    };
    z->onUpdate = [&] {
        if (step == 1) make("w");  // made by the last object of the map
    };
    steps(1, 0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"x", "y", "z"}));
    steps(1, 0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"y", "z", "w"}));
    steps(1, 0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"x", "y", "z", "w"}));
    EXPECT_EQ(manager->getUpdateMap().count(y->m_id), 1u);
}

// The frame walk picks objects by hasSecondUpdate and ignores the category. The update walk goes
// by category, so the step with category 0 leaves other out and the direct call with category 1
// leaves plain out. The flags of off fit the frame walk too, but disabled keeps it out.
TEST_F(UpdateTest, WalksSkipDisabledObjectsAndMatchCategoryOrSecondUpdate) {
    ScriptedObject* plain = make("plain");
    ScriptedObject* off = make("off", hasUpdate | hasSecondUpdate | disabled);
    ScriptedObject* other = make("other", hasUpdate | hasSecondUpdate);
    other->setUpdateCategory(1);
    post(manager, plain, 7, 0.0f);
    manager->frameUpdateObjects(0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"frame other"})) << "no category, and no messages delivered";
    steps(1, 0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"plain", "plain7@1"}));
    manager->updateObjects(0.1f, 1, 3);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"other"}));
    EXPECT_EQ(manager->getUpdateMap().count(off->m_id), 1u) << "a disabled object stays in the map";
}

struct Post {
    int to;  // 0 r, 1 q
    uint32_t message;
    float delay;
};

struct MessageCase {
    const char* what;
    std::vector<Post> posts;
    // Run after the posts, before the first step.
    std::function<void(IObjectManager*, ScriptedObject* r, ScriptedObject* q)> then;
    float dt;
    int stepCount;
    std::vector<std::string> delivered;
};

// A message arrives in the first step that brings the clock up to its delay: 0.25 with steps of
// 0.1 s is not due after 0.1 or 0.2 and arrives after 0.3, in step 3. Equal due times keep the
// posting order, even across receivers.
TEST_F(UpdateTest, MessagesArriveInDueOrderAndNeverAfterCancelOrKill) {
    const MessageCase cases[] = {
        {"equal delays arrive in posting order", {{0, 1, 0.1f}, {0, 2, 0.1f}, {1, 3, 0.1f}, {0, 4, 0.1f}}, {},
         0.1f, 1, {"r1@1", "r2@1", "q3@1", "r4@1"}},
        {"0.5 posted before 0.2 arrives second", {{0, 1, 0.5f}, {0, 2, 0.2f}}, {}, 0.25f, 2, {"r2@1", "r1@2"}},
        {"0.25 with steps of 0.1 s arrives in the third step", {{0, 1, 0.25f}}, {}, 0.1f, 4, {"r1@3"}},
        {"a cancelled object's messages are never delivered", {{0, 1, 0.1f}, {1, 2, 0.1f}, {0, 3, 0.3f}},
         [](IObjectManager* m, ScriptedObject* r, ScriptedObject*) { m->cancelMessages(r); }, 0.1f, 4, {"q2@1"}},
        {"a killed object's messages are never delivered", {{0, 1, 0.3f}, {1, 2, 0.0f}},
         [](IObjectManager*, ScriptedObject* r, ScriptedObject*) { r->kill(); }, 0.1f, 4, {"q2@1"}},
        {"a message to a killed object is not queued", {},
         [](IObjectManager* m, ScriptedObject* r, ScriptedObject*) {
             r->kill();
             post(m, r, 1, 0.0f);
             EXPECT_FALSE(m->hasPendingMessage(r));
         },
         0.1f, 1, {}},
        {"delay 0 posted during a step arrives at its end", {},
         [](IObjectManager* m, ScriptedObject* r, ScriptedObject* q) {
             // m and q are captured by value: the callback runs in steps(), after the parameters
             // of this function have gone.
             r->onUpdate = [m, q] { post(m, q, 5, 0.0f); };
             r->setFlags(hasUpdate, 0);
         },
         0.1f, 1, {"r", "q5@1"}},
        {"a handler's message that is due arrives in the same call", {{1, 1, 0.0f}},
         [](IObjectManager* m, ScriptedObject*, ScriptedObject* q) {
             q->onMessage = [m, q](uint32_t message) {
                 // The check for 1 ends the chain; answering each message with a post would have q
                 // feed itself within one call.
                 if (message == 1) post(m, q, 2, 0.0f);
             };
         },
         0.1f, 1, {"q1@1", "q2@1"}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedObject* r = make("r", 0);
        ScriptedObject* q = make("q", 0);
        ScriptedObject* to[] = {r, q};
        for (const Post& p : c.posts) post(manager, to[p.to], p.message, p.delay);
        if (c.then) c.then(manager, r, q);
        step = 0;
        steps(c.stepCount, c.dt);
        EXPECT_EQ(takeLog(), c.delivered);
        // The manager is shared by the cases, so r and q go before the next one starts.
        manager->removeAllObjects();
    }
}

// A cancel only notes the receiver in the purge list; the next step takes its messages out of the
// queue and empties the list.
TEST_F(UpdateTest, ACancelledMessageIsPendingUntilTheNextStep) {
    ScriptedObject* r = make("r", 0);
    post(manager, r, 1, 5.0f);
    EXPECT_TRUE(manager->hasPendingMessage(r));
    manager->cancelMessages(r);
    manager->cancelMessages(r);
    EXPECT_EQ(manager->getMessagePurgeList().size(), 1u) << "the purge list holds no duplicates";
    EXPECT_TRUE(manager->hasPendingMessage(r));
    steps(1, 0.1f);
    EXPECT_FALSE(manager->hasPendingMessage(r));
    EXPECT_TRUE(manager->getMessagePurgeList().empty());
    // With the step before, 61 steps of 0.1 s bring the clock to 6.1, past the delay of 5, so a
    // surviving message would have arrived.
    steps(60, 0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_NEAR(manager->getMessageClock(), 6.1f, 1e-3f);
}

TEST_F(UpdateTest, PostingToSomethingThatIsNoObjectIsReportedAndABadDelayRefused) {
    FakeComponent notAnObject;
    ScriptedObject* r = make("r", 0);
    {
        vdtest::LogCapture errors({c_DTError});
        manager->postMessage(nullptr, 1, 0.0f);
        manager->postMessage(&notAnObject, 1, 0.0f);
        EXPECT_EQ(errors.texts(), (std::vector<std::string>(2, "trying to postMessage to NULL object")));
    }
    vdtest::LogCapture warnings({c_DTWarning, c_DTError});
    post(manager, r, 1, std::nanf(""));
    EXPECT_EQ(warnings.texts(), (std::vector<std::string>{"postMessage: a delay that is not a number is refused"}));
    EXPECT_FALSE(manager->hasPendingMessage(r));
}

// destroy() takes effect at once, where kill() waits for the end of the step: the purge list is
// empty without a step in between, and an update may destroy entries the walk has yet to reach.
TEST_F(UpdateTest, ADestroyedObjectLeavesTheQueueThePurgeListAndTheWalk) {
    ScriptedObject* gone = make("gone", 0);
    post(manager, gone, 1, 0.0f);
    manager->cancelMessages(gone);
    gone->destroy();
    EXPECT_TRUE(manager->getMessagePurgeList().empty());

    ScriptedObject* a = make("a");
    ScriptedObject* next = make("next");
    ScriptedObject* later = make("later");
    ScriptedObject* unflagged = make("unflagged");
    ScriptedObject* kept = make("kept", 0);
    post(manager, kept, 9, 0.0f);
    post(manager, later, 1, 0.0f);
    // a has the lowest id of the flagged objects, so it runs before the three it destroys. The
    // message to later goes with its receiver, the one to kept still arrives, and a stays as the
    // map's one entry.
    a->onUpdate = [&] {
        unflagged->setFlags(0, hasUpdate);  // a deferred removal, then the object goes
        unflagged->destroy();
        next->destroy();  // the entry the walk goes to next
        later->destroy();
    };
    steps(1, 0.1f);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a", "kept9@1"}));
    EXPECT_EQ(manager->getUpdateMap().size(), 1u);

    ScriptedObject* orphan = make("orphan", 0);
    post(manager, orphan, 2, 0.5f);
    manager->removeAllObjects();
    steps(10, 0.1f);
    EXPECT_TRUE(log.empty()) << "a message reached an object removed with all others";
}

// hull has no message of its own but is listed for purging too; other, outside the tree, is not.
TEST_F(UpdateTest, KillingAnObjectPurgesTheMessagesOfEverythingBelowIt) {
    std::vector<std::string> physics;
    FakeResponsePhysicsManager response(&physics);
    Part hull("hull", &physics), turret("turret", &physics), gun("gun", &physics), other("other", &physics);
    hull.object->addChild(turret.object);
    turret.object->addChild(gun.object);
    for (Part* p : {&turret, &gun, &other}) post(manager, p->object, 1, 1.0f);
    hull.object->kill();
    const ObjectVector& purge = manager->getMessagePurgeList();
    EXPECT_EQ(std::set<IObject*>(purge.begin(), purge.end()),
              (std::set<IObject*>{hull.object, turret.object, gun.object}));
    steps(1, 0.1f);
    EXPECT_EQ(manager->getAllObjects().size(), 1u) << "the hull went with its parts";
    EXPECT_TRUE(manager->hasPendingMessage(other.object));
    // Destroyed while response and physics, locals of this test, still exist; the fixture's
    // teardown comes after they are gone.
    other.object->destroy();
}

}  // namespace
}  // namespace objectupdatetest
}  // namespace worldtest
