/*
 * Lets tests run real simple objects and templates while the physics, mesh and game around them
 * only record what they are told. ScopedPhysicsFakes puts its makers and managers into the
 * engine's globals and restores the old ones at its end; the bodies made meanwhile and both
 * managers write to one shared list, physicsCalls, so the order of calls between them can be
 * checked. RecordingGame installs itself in the same way but keeps a list of its own.
 * SimpleObjectFixture clears the body makers in its constructor, so ScopedPhysicsFakes has to be
 * created after the fixture and end before it, as a local in a test body does.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Geom/IStandardMesh.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/IPhysicsNodeManager.h"
#include "Engine/World/Physics/PhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "TemplateFixture.h"
#include "support/GeometryFake.h"
#include "support/PhysicsNodeFake.h"
#include "support/ResponsePhysicsStub.h"

namespace worldtest {

// A transform turned by the angles and placed at the position.
inline Mat4 placement(const Vec3& position, const Vec3& angles) {
    Mat4 m = Mat4::identity();
    m.setYawPitchRoll(angles);
    // Row 3 holds the translation. It is written after the rotation, so the position is taken as
    // given and not turned by the angles.
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    return m;
}

// Compares all 16 cells by absolute difference and does not stop at the first mismatch, so one
// failure shows every cell that is off. Large positions may need a wider tolerance than the
// default.
inline void expectSameMatrix(const Mat4& actual, const Mat4& expected, const std::string& what,
                             float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << what << " [" << r << "][" << c << "]";
}

// Everything the physics fakes are told, in order, as "<kind> <call>".
inline std::vector<std::string> physicsCalls;
// The class manager keeps the fakes' factories for the whole process; they answer only while this is raised.
inline bool physicsFakesOn = false;
// Goes up in the constructor and down in the destructor of both nodes and responses. A test can
// compare it before and after to find a body that was never released; nothing here sets it back to
// zero.
inline int32_t livePhysicsFakes = 0;

// Vectors appear in the log in writeVec3's format, so expected entries are best built with this
// function too.
inline std::string text(const Vec3& v) {
    std::ostringstream out;
    writeVec3(out, v);
    return out.str();
}

// A node that counts its references, logs what it is given and deletes itself at the last release.
class CountingNode final : public testsupport::PhysicsNodeFake {
public:
    // A node starts with one reference, which belongs to whoever made it. The kind is kept as a
    // bare pointer, so it must point to text that outlives the node, such as the constants below.
    explicit CountingNode(const char* kind) : m_kind(kind) { ++livePhysicsFakes; }
    ~CountingNode() { --livePhysicsFakes; }
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        // The count is copied because m_refs is gone once the node has deleted itself.
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    // Logs the call and still hands the owner to the base class. The setters that follow only log,
    // so the values given to them are not kept.
    void setOwner(IObject* o) override {
        log("setOwner");
        testsupport::PhysicsNodeFake::setOwner(o);
    }
    void setDrag(float v) override { log("setDrag " + std::to_string(v)); }
    void setDragOffset(const Vec3& v) override { log("setDragOffset " + text(v)); }
    // std::to_string writes six decimals, so a mass of 2 on a rigid node is logged as "rigid
    // setMass 2.000000".
    void setMass(float v) override { log("setMass " + std::to_string(v)); }
    void setCenterOfMassOffset(const Vec3& v) override { log("setCenterOfMassOffset " + text(v)); }
    void setInertiaModifier(const Vec3& v) override { log("setInertiaModifier " + text(v)); }
    const char* kind() const { return m_kind; }

private:
    void log(const std::string& call) { physicsCalls.push_back(std::string(m_kind) + " " + call); }

    const char* m_kind;
    uint32_t m_refs = 1;
};

// Counts its references the same way as CountingNode, starting at one and deleting itself at the
// last release, and shares the same live count.
class CountingResponse final : public testsupport::ResponsePhysicsStub {
public:
    explicit CountingResponse(const char* kind) : m_kind(kind) { ++livePhysicsFakes; }
    ~CountingResponse() { --livePhysicsFakes; }
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        // No reference is added for the answer, so the one from construction passes to the caller
        // of makeResponse.
        return iid == IID_IBase || iid == IID_IResponsePhysics ? this : nullptr;
    }
    void setOwner(IObject* o) override {
        owner = o;
        log("setOwner");
    }
    void setGrip(uint8_t grip) override { log("setGrip " + std::to_string(grip)); }
    // The logged name differs from the method's: expected entries must say "addCollisionGroups".
    void addToCollisionGroup(uint32_t groups) override { log("addCollisionGroups " + std::to_string(groups)); }

    IObject* owner = nullptr;

private:
    void log(const std::string& call) { physicsCalls.push_back(std::string(m_kind) + " " + call); }

    const char* m_kind;
    uint32_t m_refs = 1;
};

// Logs which kind of node enters and leaves the simulation. It is a member of ScopedPhysicsFakes
// and not a heap object, so its reference count is a fixed answer and release never deletes it.
class CountingNodeManager final : public IPhysicsNodeManager {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IPhysicsNodeManager ? this : nullptr;
    }
    void addNode(IPhysicsNode* node) override { physicsCalls.push_back(std::string("addNode ") + kindOf(node)); }
    void removeNode(IPhysicsNode* node) override {
        physicsCalls.push_back(std::string("removeNode ") + kindOf(node));
    }
    void update(float, IPhysicsNode*) override {}
    std::string printProperties() override { return {}; }

private:
    // A test may hand in a node of its own kind.
    static const char* kindOf(IPhysicsNode* node) {
        // The cast also gives null for a null node, so that is logged as "other" as well.
        auto* counted = dynamic_cast<CountingNode*>(node);
        return counted ? counted->kind() : "other";
    }
};

// Has a fixed reference count for the same reason as the node manager. The log says only that an
// object was added or removed, not which one.
class CountingResponseManager final : public testsupport::ResponsePhysicsManagerStub {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
    void addObject(IObject*) override { physicsCalls.push_back("addObject"); }
    void removeObject(IObject*) override { physicsCalls.push_back("removeObject"); }
};

// The kind is a template argument because a factory is a plain function pointer and cannot carry
// data: each kind gets a function of its own.
template <const char* Kind>
IBase* makeNode(uint32_t iid, uint32_t) {
    // With the flag down the factory answers null, so tests that never asked for the fakes get no
    // bodies from the registered classes.
    if (!physicsFakesOn) return nullptr;
    auto* node = new CountingNode(Kind);
    IBase* answer = node->queryInterface(iid);
    // A refused interface leaves nobody to own the node. This release drops its one reference,
    // which deletes it and brings the live count back down.
    if (!answer) node->release();
    return answer;
}

template <const char* Kind>
IBase* makeResponse(uint32_t iid, uint32_t) {
    if (!physicsFakesOn) return nullptr;
    auto* response = new CountingResponse(Kind);
    IBase* answer = response->queryInterface(iid);
    if (!answer) response->release();
    return answer;
}

// Named arrays, because a string literal cannot be a template argument.
inline constexpr char c_rigid[] = "rigid";
inline constexpr char c_point[] = "point";
inline constexpr char c_static[] = "static";
inline constexpr char c_full[] = "full";

// The physics classes by the ids the physics module registers, once per test process.
inline void registerPhysicsFakes() {
    static bool done = false;
    if (done) return;
    done = true;
    struct PhysicsFakeModule : ModuleBase {
        void getClasses(std::vector<ClassInfo>& classes) override {
            // Bodies made by class id are logged as "rigid" and "full", while those from the
            // component makers are "point" or "static", so the log shows which way a body was
            // made.
            classes.push_back({CID_PhysicsNode, "test.PhysicsNode", &makeNode<c_rigid>});
            classes.push_back({CID_ResponsePhysics, "test.ResponsePhysics", &makeResponse<c_full>});
        }
    };
    auto* module = new PhysicsFakeModule();
    classManager->registerModule(module);
    // Gives up the creator's own reference once the class manager has the module.
    module->release();
}

// The physics fakes and their managers for the life of a test.
class ScopedPhysicsFakes {
public:
    ScopedPhysicsFakes() {
        registerPhysicsFakes();
        // The log is cleared at the start and not at the end, so a test can still read it after
        // this object is gone.
        physicsCalls.clear();
        physicsFakesOn = true;
        m_savedMakers = physicsComponentMakers;
        // Filled by position: the point node, the static node, the point response, the static
        // response. The order has to match the fields of PhysicsComponentMakers; two swapped
        // makers of the same type would still compile.
        physicsComponentMakers = {&madeAs<IPhysicsNode, IID_IPhysicsNode, &makeNode<c_point>>,
                                  &madeAs<IPhysicsNode, IID_IPhysicsNode, &makeNode<c_static>>,
                                  &madeAs<IResponsePhysics, IID_IResponsePhysics, &makeResponse<c_point>>,
                                  &madeAs<IResponsePhysics, IID_IResponsePhysics, &makeResponse<c_static>>};
        m_savedNodes = physicsNodeManager;
        m_savedResponses = responsePhysicsManager;
        physicsNodeManager = &nodes;
        responsePhysicsManager = &responses;
    }
    // Puts back what the constructor found, so these scopes may be nested if they end in reverse
    // order. An object whose removal should be logged must be destroyed before this, while the
    // globals still point to the fake managers.
    ~ScopedPhysicsFakes() {
        physicsFakesOn = false;
        physicsComponentMakers = m_savedMakers;
        physicsNodeManager = m_savedNodes;
        responsePhysicsManager = m_savedResponses;
    }

    CountingNodeManager nodes;
    CountingResponseManager responses;

private:
    // Turns a factory into a maker that takes no arguments and returns a typed pointer. The cast
    // checks nothing, so Iid has to be the id of I; a null from the factory stays null.
    template <typename I, uint32_t Iid, IBase* (*Make)(uint32_t, uint32_t)>
    static I* madeAs() {
        return static_cast<I*>(Make(Iid, 0));
    }

    PhysicsComponentMakers m_savedMakers;
    IPhysicsNodeManager* m_savedNodes;
    IResponsePhysicsManager* m_savedResponses;
};

// A mesh that keeps the alpha it was last given and whether the fade's selector window was open then.
class FadingMesh final : public testsupport::StandardMeshFake {
public:
    uint32_t addRef() override { return ++refs; }
    // Never deletes the mesh: the test owns it and can read refs afterwards to see whether every
    // reference was given back.
    uint32_t release() override { return --refs; }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == geom::IID_IGeometry || iid == geom::IID_IStandardMesh)
            return interfaceOf<geom::IStandardMesh>(this);
        return nullptr;
    }
    IBase* base() { return interfaceOf<geom::IStandardMesh>(this); }
    void setAlpha(uint8_t value) override {
        // Both lists grow together, so windowOpen[i] belongs to alphas[i]. The selector flag has
        // to be read during the call, as it may have changed by the time the test looks.
        alphas.push_back(value);
        windowOpen.push_back(distCompareSelector2Enabled);
    }

    uint32_t refs = 1;
    std::vector<int> alphas;
    std::vector<bool> windowOpen;
};

// The running game as simple objects see it: each call it gets, as text.
class RecordingGame final : public ISimpleObjectGame {
public:
    // Takes over the global pointer, and the destructor sets it to null instead of restoring an
    // earlier one, so only one of these should be alive at a time.
    RecordingGame() { simpleObjectGame = this; }
    ~RecordingGame() override { simpleObjectGame = nullptr; }
    bool isAiLevel() override { return aiLevel; }
    bool hasServerPart() override { return serverPart; }
    void destroyObject(IObject* object) override { calls.push_back("destroy " + name(object)); }
    // The other party and its material come first in the entry: a crate meeting the terrain with
    // materials 3 and 7 is logged as "collision terrain crate 3 7". Projectile entries put the
    // projectile and its own material first.
    void handleCollision(IObject* other, IObject* object, const Vec3&, const Vec3&, const Vec3&,
                         int32_t otherMaterial, int32_t material) override {
        calls.push_back("collision " + name(other) + " " + name(object) + " " + std::to_string(otherMaterial) + " " +
                        std::to_string(material));
    }
    void handleProjectileCollision(IObject* projectile, IObject* other, const Vec3&, const Vec3&, const Vec3&,
                                   int32_t material, int32_t otherMaterial) override {
        calls.push_back("projectile " + name(projectile) + " " + name(other) + " " + std::to_string(material) + " " +
                        std::to_string(otherMaterial));
    }
    bool enterVehicle(IPlayer*, IBase*, bool, bool) override { return false; }
    bool exitVehicle(IPlayer*, bool) override { return false; }
    void handleScoreEvent(IPlayer* player, ScoreEventType type, IPlayer*, int32_t, int32_t) override {
        // A score without a player is logged with the id -1.
        calls.push_back("score " + std::to_string(player ? player->getId() : -1) + " " + std::to_string(type));
    }
    void setGameStatus(int32_t status) override {
        calls.push_back("status " + std::to_string(status));
        // An empty std::function throws when called, so the hook runs only if a test has set one.
        if (onGameStatus) onGameStatus(status);
    }
    float getObjectiveTicketFactor() override { return objectiveTicketFactor; }
    bool damageObject(IObject* object, float amount, int32_t attacker, int32_t, int32_t, const Vec3&, int32_t,
                      bool, bool) override {
        // A stream is used here because it drops trailing zeros: 2.5 points by player 4 on a crate
        // give "damage crate 2.5 4", where std::to_string would write 2.500000.
        std::ostringstream entry;
        entry << "damage " << name(object) << ' ' << amount << ' ' << attacker;
        calls.push_back(entry.str());
        // By default damage is recorded but the object stays unhurt. With passDamage set it also
        // reaches the object, if that is a SimpleObject; the answer is true either way.
        if (passDamage)
            if (auto* simple = dynamic_cast<SimpleObject*>(object)) simple->addDamage(amount);
        return true;
    }
    void handleExplosion(const Vec3&, float, int32_t, float, int32_t, int32_t, int32_t, int32_t, float, IObject*,
                         float, bool, int32_t) override {}

    // Objects are logged by their template's name, so two made from one template look the same in
    // the log. A null object stands for the terrain.
    static std::string name(IObject* object) {
        if (!object) return "terrain";
        return object->m_template ? object->m_template->getName() : std::string("?");
    }

    std::vector<std::string> calls;
    bool passDamage = false;
    bool aiLevel = false;
    // Off: a client's game.
    bool serverPart = true;
    float objectiveTicketFactor = 1.0f;
    // Runs when the status is set, after the call is recorded.
    std::function<void(int32_t)> onGameStatus;
};

// Templates and objects through the real managers, with the base module's commands on the main console.
class SimpleObjectFixture : public TemplateManagerTest {
protected:
    SimpleObjectFixture() {
        consoleRegistry.registerConsoleObjects(objTemplBaseConsoleObjects());
        // The console is shared by the whole process, so its access level is kept here and given
        // back in the destructor.
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
        // Bodies only where a test installs the physics fakes: the real pools do not exist here.
        m_savedMakers = physicsComponentMakers;
        physicsComponentMakers = {};
    }
    ~SimpleObjectFixture() override {
        physicsComponentMakers = m_savedMakers;
        io::mainConsole.setAccessLevel(m_savedAccess);
        consoleRegistry.unregisterConsoleObjects(objTemplBaseConsoleObjects());
    }

    // Returns whatever the console put into the result, which is empty for a line that gives no
    // value.
    std::string run(const std::string& line) {
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        return result;
    }
    // Meant for lines that set something: any output counts as a failure, and that includes the
    // value of a property that is only read.
    void runAll(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) EXPECT_EQ(run(line), "") << line;
    }
    SimpleObjectTemplate* simple(const char* name, const std::vector<std::string>& lines = {}) {
        auto* t = dynamic_cast<SimpleObjectTemplate*>(create("SimpleObject", name));
        if (!t) return nullptr;
        // The template has to be active before the lines run, as they go through the console and
        // not through a pointer to it. It stays active afterwards.
        manager->setActiveTemplate(t);
        runAll(lines);
        return t;
    }
    // Creates the object and runs init on it, as two separate steps. A null from the template is
    // passed on, so callers should check for it; the final cast is unchecked and relies on the
    // template making SimpleObjects.
    SimpleObject* make(SimpleObjectTemplate* t) {
        IObject* object = t->createObject();
        if (object) object->init();
        return static_cast<SimpleObject*>(object);
    }
    void destroy(IObject* object) { object->destroy(); }

    int32_t m_savedAccess = 0;
    PhysicsComponentMakers m_savedMakers{};
};

}  // namespace worldtest
