/*
 * Tests how Camera and CameraTemplate choose a view mode, work out the view matrix in it, and
 * respond to traces, input, soldiers, field of view and detail levels. The fixture puts fakes in
 * place of terrain, geometry, physics and players, and builds cameras that stand alone or ride on
 * a vehicle or soldier. A test typically sets a mode or sends a message, calls updateCamera and
 * compares the matrix, whose row 3 is the eye and row 2 the direction of sight. The camera clock,
 * the last view mode and the field-of-view flag are statics shared by the cameras, so the fixture
 * resets them for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/Camera.h"
#include "Engine/World/ICameraSoldier.h"
#include "Engine/World/IEntryPointObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Lod/ILodObject.h"
#include "Engine/World/PlayerManager.h"
#include "PositionFake.h"
#include "SimpleObjectFakes.h"
#include "TestGamePlayer.h"
#include "support/LogCapture.h"
#include "support/TestTerrain.h"

namespace worldtest {
namespace cameratest {
namespace {

// Passed in as a time step and as part of a velocity. A NaN makes every ordered comparison false,
// so a check such as dt <= 0 does not catch it, and once it enters the eased offset it would stay
// there.
constexpr float c_nan = std::numeric_limits<float>::quiet_NaN();

// Builds a placement with the position in row 3. Yaw is in degrees: 0 looks along +z and 90 along
// +x, which is what the heading tests count on.
Mat4 at(const Vec3& p, float yawDegrees = 0.0f) {
    Mat4 m = Mat4::identity();
    // Without a yaw the rotation part stays the exact identity, so expectSame can compare such
    // matrices bit for bit. The position is written last and so stands whatever the rotation does
    // to that row.
    if (yawDegrees != 0.0f) m.setRotationY(yawDegrees);
    m.setRow(3, p);
    return m;
}

// Compares exactly, without a tolerance, so it suits matrices that were stored and handed back
// rather than computed.
void expectSame(const Mat4& a, const Mat4& b, const std::string& what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(a.m[r][c], b.m[r][c]) << what << " [" << r << "][" << c << "]";
}

// For positions and directions that went through arithmetic. The fly-by test passes a wider
// tolerance, because its eye is compared with a value rounded to one decimal.
void expectNear(const Vec3& actual, const Vec3& expected, const std::string& what, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Builds one frame of player input from pairs of input id and value. If an id is listed twice, the
// later value stands.
kesk::vd::PlayerInput input(std::initializer_list<std::pair<uint32_t, float>> values) {
    kesk::vd::PlayerInput in;
    for (const auto& [id, value] : values) {
        // A value needs its presence mark as well; an id that is not listed keeps whatever a
        // default PlayerInput says of it.
        in.setPresent(id, true);
        in.m_values[id] = value;
    }
    return in;
}

// A template that answers one class id; its objects are made by the test.
template <uint32_t ClassId>
class ClassTemplate final : public FakeTemplate {
public:
    ClassTemplate() : FakeTemplate("class" + std::to_string(ClassId)) {}
    // The class id is separate from the C++ type of the object made with the template. This lets a
    // test offer an object that claims the soldier class without being a Soldier.
    uint32_t getClassId() override { return ClassId; }
};

// An object that can carry parts, made by the test with a template of its choice.
template <typename Derived>
using Composite = PooledObject<Derived, BCompositeObject<ICompositeObject>>;

// A part of the class its template gives, and nothing more.
class Plain final : public Composite<Plain> {
public:
    explicit Plain(IObjectTemplate* t) : Composite<Plain>(t) {}
    // Answers for the plain object ids and refuses the rest, so code that asks this part for
    // another interface gets a null pointer.
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
};

// A soldier as the camera sees it: every call it gets, as text, and the eye the test gives it.
class Soldier final : public Composite<Soldier>, public ICameraSoldier {
public:
    Soldier(IObjectTemplate* t, std::vector<std::string>& log) : Composite<Soldier>(t), m_log(log) {}
    // Gives no answer for the camera's view of a soldier, so that side of the object cannot be
    // reached through queryInterface.
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void setFirstPerson(bool on) override { m_log.push_back(on ? "first person" : "third person"); }
    void setPoseAnimationState(int32_t pose) override { m_log.push_back("pose " + std::to_string(pose)); }
    // Returns true only when the state differs from the last one, yet logs the call either way. A
    // test can thus tell a call that changed nothing from a call that was never made.
    bool setPoseChannelState(int32_t state) override {
        m_log.push_back("state " + std::to_string(state));
        const bool changed = state != m_state;
        m_state = state;
        return changed;
    }
    void updateCameraTransform(float) override { m_log.push_back("eye"); }
    // Deliberately not logged: the tests compare the log with the calls that change the soldier,
    // and reading the eye is not one of them.
    const Mat4& getCameraMatrix() override { return eye; }

    // Relative to the place the camera has worked out, not to the world: 1.7 up and 0.3 ahead.
    // With the camera at (100, 12, 100) the expected eye is (100, 13.7, 100.3).
    Mat4 eye = at(Vec3(0.0f, 1.7f, 0.3f));

private:
    // Refers to the fixture's log, which several soldiers share, so the order of calls between
    // them is kept as well. The log has to outlive the soldier.
    std::vector<std::string>& m_log;
    // Matches no state that the tests set, so the first call counts as a change.
    int32_t m_state = -1;
};

// A distance-compare selector that keeps the values it is given, or a selector of another kind.
class Selector final : public ILodSelector {
public:
    explicit Selector(uint32_t type) : m_type(type) {}
    // The counts are fixed and nothing is ever freed here, because the tests keep selectors as
    // local variables.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    // Hands back the same object for whatever id is asked, so getClassId alone tells one kind of
    // selector from another.
    IBase* queryInterface(uint32_t) override { return this; }
    int32_t selectLod(ILodObject*) override { return 0; }
    int32_t getClassId() override { return static_cast<int32_t>(m_type); }
    // Keeps the whole history rather than the last value, so a test can see how often the camera
    // switched the level and in what order.
    void setCompareValue(float value) override { values.push_back(value); }
    float getCompareValue() override { return values.empty() ? 0.0f : values.back(); }

    std::vector<float> values;

private:
    uint32_t m_type;
};

// A level-of-detail object with its selector.
class LodPart final : public Composite<LodPart>, public ILodObject {
public:
    // The selector is held as a bare pointer: the part neither owns it nor releases it.
    LodPart(IObjectTemplate* t, Selector* selector) : Composite<LodPart>(t), m_selector(selector) {}
    // Both bases declare addRef and release. Overriding them here sends calls through either base
    // to the one count kept by the pooled object.
    uint32_t addRef() override { return Composite<LodPart>::addRef(); }
    uint32_t release() override { return Composite<LodPart>::release(); }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_ILodObject) return interfaceOf<ILodObject>(this);
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    ILodSelector* getLodSelector() override { return m_selector; }
    // Nothing fills this list, so it stays empty. A part hung below this one with addChild can be
    // found only by walking the parts, not by asking for the levels.
    const std::vector<IObject*>& getChildren() override { return m_levels; }

private:
    Selector* m_selector;
    std::vector<IObject*> m_levels;
};

using Position = FakePosition;

// Owns the world a camera needs. Objects without a parent go into m_roots and are destroyed by the
// destructor; the fakes they point to are members, which live on until the destructor's body has
// finished.
class CameraTest : public SimpleObjectFixture {
protected:
    // The previous terrain is read in the initializer list, before the body replaces the global
    // pointer, so the destructor can put the right one back.
    CameraTest() : m_previousTerrain(geom::terrain) {
        hull.radius = 5.0f;
        // These statics outlive a camera. Left alone, a test would start with the clock, last mode
        // or field-of-view flag of whichever test ran before it, and its result would depend on
        // the order of the run.
        Camera::s_cameraClock = 0.0f;
        Camera::s_lastViewMode = Camera::c_noViewMode;
        Camera::s_vehicleFovActive = false;
        terrain.height = 0.0f;
        // Far below both ground heights used here, 0 and 20, so the water surface has no say in
        // how high an eye is lifted.
        terrain.waterLevel = -100.0f;
        geom::terrain = &terrain;
        players = new PlayerManager();
        // The camera messages carry just a player id, so the players have to be reachable through
        // this global before a message is sent.
        playerManager = players;
        // The cast gives null if the factory made something else; the first test checks this one
        // before it goes on. The cameras of a test share this template, so changing a flag on it
        // also affects cameras made earlier that read it.
        camTemplate = dynamic_cast<CameraTemplate*>(create("Camera", "Cam"));
        hullTemplate = dynamic_cast<BundleTemplate*>(create("Bundle", "Hull"));
    }
    ~CameraTest() override {
        // Counted before the objects are destroyed, so it covers the test body and the fixture's
        // set-up.
        EXPECT_EQ(m_errors.count(c_DTError), 0u) << "nothing here is fatal";
        // Runs while the player manager, terrain, templates and log still exist, since objects
        // being destroyed may reach for them.
        for (IObject* object : m_roots) object->destroy();
        // Cleared before the release, so the global does not point at a manager that may be gone.
        playerManager = nullptr;
        players->release();
        geom::terrain = m_previousTerrain;
    }

    // A camera of its own, or a part of `parent` placed 2 above it.
    Camera* newCamera(IObject* parent = nullptr) {
        auto* camera = static_cast<Camera*>(camTemplate->createObject());
        // The node's address is kept while later calls add more nodes, so this relies on the
        // container not moving its elements as it grows.
        camera->m_physicsNode = &nodes.emplace_back();
        // A camera with a parent is left out of m_roots, because it goes down with the parent;
        // listing it as well would destroy it twice.
        if (parent) {
            parent->addChild(camera);
            // On a vehicle at (100, 10, 100) this puts the camera at (100, 12, 100), the point
            // from which the expected eyes and directions below are worked out.
            camera->setRelativePosition(Vec3(0.0f, 2.0f, 0.0f));
        } else {
            m_roots.push_back(camera);
        }
        return camera;
    }
    // A vehicle of radius 5 at (100, 10, 100) looking along +z, moving at `velocity`.
    Position* newVehicle(const Vec3& velocity = Vec3()) {
        auto* vehicle = new Position(hullTemplate);
        vehicle->init();
        m_roots.push_back(vehicle);
        // The vehicles share one geometry fake, so changing its radius would change the size of
        // them all.
        vehicle->setComponent(IID_IGeometryComponent, hull.base());
        FakePhysicsNode& node = nodes.emplace_back();
        node.velocity = velocity;
        // The vehicle holds the node as its base type. Code that changes the velocity later has to
        // cast it back to FakePhysicsNode.
        vehicle->m_physicsNode = &node;
        vehicle->setTransform(at(Vec3(100.0f, 10.0f, 100.0f)));
        return vehicle;
    }
    // The camera of a vehicle moving at 10 along +z that a human player has just entered, in the mode.
    Camera* drivenCamera(int32_t mode, Position** vehicleOut = nullptr) {
        // Joined once and reused, since a table of cases calls this several times in one test and
        // player 3 should not be added again.
        if (!m_driver) m_driver = &join(3, false);
        Position* vehicle = newVehicle(Vec3(0.0f, 0.0f, 10.0f));
        if (vehicleOut) *vehicleOut = vehicle;
        Camera* camera = newCamera(vehicle);
        // Message 2 says that the player with this id has entered. It has to come after join, or
        // the id would belong to nobody, and a human player is what starts the recording.
        camera->handleMessage(2, static_cast<uint32_t>(m_driver->getId()));
        EXPECT_TRUE(camera->isTraceRecording());
        // Set after the entering message, so that the mode asked for is the one in force when the
        // camera is returned.
        EXPECT_TRUE(camera->setViewMode(mode, 0, false));
        return camera;
    }
    Soldier* newSoldier() {
        // The caller decides who owns the soldier. One that merely sits in a vehicle is not a
        // child of it, so the caller must put it into m_roots.
        auto* soldier = new Soldier(&soldierTemplate, log);
        soldier->m_physicsNode = &nodes.emplace_back();
        return soldier;
    }
    TestGamePlayer& join(int32_t id, bool ai) {
        // Each player is held by pointer, so the reference returned here stays valid when the
        // vector grows and moves its entries.
        m_players.push_back(std::make_unique<TestGamePlayer>(id, "p" + std::to_string(id), 1));
        m_players.back()->ai = ai;
        players->addPlayer(m_players.back().get());
        return *m_players.back();
    }
    Mat4 view(Camera* camera, float dt) {
        // A position no camera here stands at. If it comes back unchanged, updateCamera left the
        // caller's matrix alone, even though it returned true.
        Mat4 out = at(Vec3(-1.0f, -1.0f, -1.0f));
        EXPECT_TRUE(camera->updateCamera(dt, out));
        return out;
    }

    testsupport::TestTerrain terrain;
    PlayerManager* players;
    CameraTemplate* camTemplate;
    BundleTemplate* hullTemplate;
    // Outlive every object of the test.
    ClassTemplate<CID_VDSoldierTemplate> soldierTemplate;
    ClassTemplate<CID_LodObjectTemplate> lodTemplate;
    ClassTemplate<CID_PlayerControlObjectTemplate> partTemplate;
    FakeGeometry hull;
    std::vector<std::string> log;
    // Holds parentless objects only. An object that is given a parent later has to be taken out of
    // this list.
    std::vector<IObject*> m_roots;

private:
    TestGamePlayer* m_driver = nullptr;
    // As a member it starts listening before the constructor's body runs, so errors from creating
    // the templates count too.
    vdtest::LogCapture m_errors{c_DTError};
    geom::ITerrain* m_previousTerrain;
    // Freed after the destructor's body has released the manager, so the manager does not hold
    // dead players while it still exists.
    std::vector<std::unique_ptr<TestGamePlayer>> m_players;
};

// Pins down the defaults that the other tests build on: inside, chase, front chase and fly-by are
// allowed, while both trace modes, mouse look and the target are off.
TEST_F(CameraTest, TheTemplateIsARotationalBundleTemplateAndMakesCameras) {
    ASSERT_NE(camTemplate, nullptr);
    EXPECT_EQ(camTemplate->getClassId(), 38002u);
    // The template answers for its own class id and for several others with the same pointer. The
    // ids in the next line must give null, so the match is against a fixed set and not a range.
    for (uint32_t id : {38002u, 38013u, 38001u, 38014u, 37999u}) EXPECT_EQ(camTemplate->queryClass(id), camTemplate) << id;
    for (uint32_t id : {38027u, 38007u, 50370u}) EXPECT_EQ(camTemplate->queryClass(id), nullptr) << id;
    EXPECT_EQ(camTemplate->m_pcoId, -1);
    EXPECT_EQ(camTemplate->m_cameraId, 0);
    EXPECT_TRUE(camTemplate->m_CVMInside && camTemplate->m_CVMChase && camTemplate->m_CVMFrontChase &&
                camTemplate->m_CVMFlyBy);
    EXPECT_FALSE(camTemplate->m_CVMTrace || camTemplate->m_CVMExternTrace || camTemplate->m_toggleMouseLook ||
                 camTemplate->m_hasTarget);
    EXPECT_EQ(camTemplate->m_outsideHudOffset, Vec3());

    camTemplate->m_cameraId = 4;
    Camera* camera = newCamera();
    EXPECT_NE(camera->queryInterface(IID_IBase), nullptr);
    EXPECT_NE(camera->queryInterface(IID_IObject), nullptr);
    EXPECT_NE(camera->queryInterface(IID_IConsoleSaveable), nullptr);
    // The cast goes through ICameraObject to name one particular IBase within the camera. Another
    // base's IBase could have a different address, and a caller casting it back to ICameraObject
    // would then go wrong.
    EXPECT_EQ(camera->queryInterface(IID_ICameraObject), static_cast<IBase*>(static_cast<ICameraObject*>(camera)));
    for (uint32_t other : {IID_IPlayerControlObject, IID_IEntryPointObject, 12345u})
        EXPECT_EQ(camera->queryInterface(other), nullptr) << other;
    EXPECT_EQ(camera->getViewMode(), CVMInside);
    // Here -1 stands for no trace at all, which keeps it apart from a trace whose time has run
    // down to 0.
    EXPECT_EQ(camera->getTraceTimeLeft(), -1.0f) << "no trace";
    EXPECT_FALSE(camera->isTraceRecording());
    EXPECT_EQ(camera->getCameraId(), 4);
    expectSame(*camera->getCameraMatrix(), Mat4::identity(), "camera matrix");
    expectSame(camera->getSavedCameraMatrix(), Mat4::identity(), "saved camera matrix");
    EXPECT_EQ(camera->getTargetObjectId(), 0);
    // The flag asks for update calls, and it is in update that the time of a trace counts down.
    EXPECT_EQ(camera->m_flags & hasUpdate, hasUpdate);
}

// The modes follow two rules. Inside, chase, front chase and the two traces are written when they
// differ from their default, but fly-by is written when it is on, although on is its default, and
// is left out when it is off.
TEST_F(CameraTest, ScriptLinesFollowTheRotationalBundleLines) {
    using Set = void (*)(CameraTemplate&);
    struct Case {
        const char* what;
        Set set;
        std::string lines;
    };
    const Case cases[] = {
        {"defaults: of the view modes only the fly-by", [](CameraTemplate&) {}, "ObjectTemplate.CVMFlyBy 1\n"},
        {"target and mouse look", [](CameraTemplate& t) { t.m_hasTarget = t.m_toggleMouseLook = true; },
         "ObjectTemplate.setHasTarget 1\nObjectTemplate.toggleMouseLook 1\nObjectTemplate.CVMFlyBy 1\n"},
        {"camera id", [](CameraTemplate& t) { t.m_cameraId = -3; },
         "ObjectTemplate.CameraId -3\nObjectTemplate.CVMFlyBy 1\n"},
        {"every mode flipped", [](CameraTemplate& t) {
             t.m_CVMInside = t.m_CVMChase = t.m_CVMFrontChase = t.m_CVMFlyBy = false;
             t.m_CVMTrace = t.m_CVMExternTrace = true; },
         "ObjectTemplate.CVMInside 0\nObjectTemplate.CVMChase 0\nObjectTemplate.CVMFrontChase 0\n"
         "ObjectTemplate.CVMTrace 1\nObjectTemplate.CVMExternTrace 1\n"},
        {"hud offset within a ten-thousandth", [](CameraTemplate& t) { t.m_outsideHudOffset = Vec3(0.0001f, 0, 0); },
         "ObjectTemplate.CVMFlyBy 1\n"},
        {"hud offset", [](CameraTemplate& t) { t.m_outsideHudOffset = Vec3(0, -0.5f, 0.25f); },
         "ObjectTemplate.CVMFlyBy 1\nObjectTemplate.OutsideHudOffset 0/-0.5/0.25\n"},
        {"the pco id is not written", [](CameraTemplate& t) { t.m_pcoId = 2; }, "ObjectTemplate.CVMFlyBy 1\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A fresh name for each case gives it an untouched template, so the settings of one case
        // cannot show up in the lines of the next.
        const std::string name = "C" + std::to_string(index++);
        auto* t = dynamic_cast<CameraTemplate*>(create("Camera", name.c_str()));
        ASSERT_NE(t, nullptr);
        // Makes the rotational bundle write a line of its own, so the comparison also shows that
        // its lines come before the camera's.
        t->m_continousRotationSpeed = Vec3(10.0f, 0.0f, 0.0f);
        c.set(*t);
        RecordingStream out;
        EXPECT_TRUE(t->saveAsScript(&out)) << c.what;
        std::string all;
        for (const std::string& w : out.writes) all += w;
        EXPECT_EQ(all, "ObjectTemplate.create Camera " + name + "\nObjectTemplate.setContinousRotationSpeed 10/0/0\n" +
                           c.lines)
            << c.what;
        // Each case has at least the fly-by line or other mode lines, so the last write is the
        // camera's own and can be compared as a whole.
        EXPECT_EQ(out.writes.back(), c.lines) << c.what << ": one write of its own";
    }
}

TEST_F(CameraTest, ASaveFailsWhenTheRotationalBundleLinesFail) {
    class Refusing final : public RecordingStream {
    public:
        // Records the text and then reports 0 bytes written. The attempt stays visible in writes
        // while the caller sees a failure.
        uint32_t write(const void* buffer, uint32_t length) override {
            RecordingStream::write(buffer, length);
            return 0;
        }
    };
    Refusing out;
    EXPECT_FALSE(camTemplate->saveAsScript(&out));
    // With the default flags a save would include the fly-by line. Its absence shows that the
    // camera stops at the first failure instead of adding its lines to a broken script.
    for (const std::string& w : out.writes) EXPECT_EQ(w.find("CVMFlyBy"), std::string::npos) << w;
}

// The modes a camera takes by its template's flags; the extern trace also needs a place to look from.
TEST_F(CameraTest, SetViewModeByTemplateFlagsAndCameraMatrix) {
    using Set = void (*)(CameraTemplate&);
    struct Case {
        const char* what;
        Set set;
        Vec3 matrixPosition;
        int32_t asked;
        bool accepted;
        int32_t mode;
    };
    const Set defaults = [](CameraTemplate&) {};
    const Vec3 somewhere(1.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {"0 means inside", defaults, somewhere, 0, true, CVMInside},
        {"0 refused without inside", [](CameraTemplate& t) { t.m_CVMInside = false; }, somewhere, 0, false, CVMChase},
        {"inside", defaults, somewhere, 3, true, CVMInside},
        {"chase", defaults, somewhere, 12, true, CVMChase},
        {"chase refused", [](CameraTemplate& t) { t.m_CVMChase = false; }, somewhere, 12, false, CVMChase},
        {"front chase", defaults, somewhere, 13, true, CVMFrontChase},
        {"front chase refused", [](CameraTemplate& t) { t.m_CVMFrontChase = false; }, somewhere, 13, false, CVMChase},
        {"fly-by", defaults, somewhere, 14, true, CVMFlyBy},
        {"fly-by refused", [](CameraTemplate& t) { t.m_CVMFlyBy = false; }, somewhere, 14, false, CVMChase},
        {"trace off by default", defaults, somewhere, 16, false, CVMChase},
        {"trace", [](CameraTemplate& t) { t.m_CVMTrace = true; }, somewhere, 16, true, CVMTrace},
        {"extern trace off by default", defaults, somewhere, 17, false, CVMChase},
        {"extern trace", [](CameraTemplate& t) { t.m_CVMExternTrace = true; }, somewhere, 17, true, CVMExternTrace},
        {"extern trace from the origin", [](CameraTemplate& t) { t.m_CVMExternTrace = true; }, Vec3(), 17, false,
         CVMChase},
        {"no such mode", defaults, somewhere, 4, false, CVMChase},
        {"no mode 18", defaults, somewhere, 18, false, CVMChase},
        {"no negative mode", defaults, somewhere, -3, false, CVMChase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The template is shared by the cases and changed by them, so the flags are put back
        // before each one.
        camTemplate->m_CVMInside = camTemplate->m_CVMChase = camTemplate->m_CVMFrontChase = true;
        camTemplate->m_CVMFlyBy = true;
        camTemplate->m_CVMTrace = camTemplate->m_CVMExternTrace = false;
        Camera* camera = newCamera();
        // Starting from chase makes a refusal visible, since the mode then stays chase. It has to
        // happen before the case changes the flags, because one case forbids chase itself.
        ASSERT_TRUE(camera->setViewMode(CVMChase, 0, false));
        c.set(*camTemplate);
        Mat4 matrix = Mat4::identity();
        matrix.setRow(3, c.matrixPosition);
        // The extern trace is refused while this matrix lies at the origin, and accepted at (1, 0,
        // 0). The other modes do not depend on it.
        camera->setCameraMatrix(matrix);
        EXPECT_EQ(camera->setViewMode(c.asked, 0, true), c.accepted);
        EXPECT_EQ(camera->getViewMode(), c.mode);
        // After the switch from inside to chase the previous mode is inside, and a refused call
        // leaves it so. Asking for chase while in chase is accepted and makes the previous mode
        // chase, so an accepted call stores it even when the mode stays the same.
        EXPECT_EQ(camera->getPreviousViewMode(), c.accepted ? CVMChase : CVMInside) << "set by a switch only";
        // The hud offset is asked for in every case here, but it takes effect only when the inside
        // mode is accepted.
        EXPECT_EQ(camera->getUseHudOffset(), c.accepted && c.mode == CVMInside) << "taken by the inside view only";
    }
}

// A camera starts inside, so the first switch to chase is a change and gives "third person". The
// second chase call adds nothing, and mode 0 means inside and gives "first person".
TEST_F(CameraTest, AModeChangeSwitchesTheSeatedAndTheCarryingSoldier) {
    Position* vehicle = newVehicle();
    Soldier* driver = newSoldier();
    // Seating does not make the driver a child of the vehicle, so the driver needs its own place
    // among the roots.
    m_roots.push_back(driver);
    vehicle->seated = driver;
    Camera* camera = newCamera(vehicle);
    ASSERT_TRUE(camera->setViewMode(CVMChase, 0, false));
    ASSERT_TRUE(camera->setViewMode(CVMChase, 0, false));
    ASSERT_TRUE(camera->setViewMode(0, 0, false));
    EXPECT_EQ(log, (std::vector<std::string>{"third person", "first person"})) << "only at a change";

    // A soldier's own camera: the soldier that carries it is told too.
    log.clear();
    // With the seat empty, whatever is logged next can come only from the soldier that carries the
    // second camera.
    vehicle->seated = nullptr;
    Soldier* carrier = newSoldier();
    m_roots.push_back(carrier);
    Camera* eyes = newCamera(carrier);
    ASSERT_TRUE(eyes->setViewMode(CVMFlyBy, 0, false));
    EXPECT_EQ(log, (std::vector<std::string>{"third person"}));
    // An object of the soldier class that is no soldier the camera knows is left alone.
    log.clear();
    // It has the soldier's class id but lacks the soldier's calls, so going by the class id alone
    // and casting would call into the wrong object.
    auto* other = new Plain(&soldierTemplate);
    m_roots.push_back(other);
    vehicle->seated = other;
    // The camera was inside, so this is a real change of mode; the empty log is not merely the
    // result of nothing having changed.
    EXPECT_TRUE(camera->setViewMode(CVMChase, 0, false));
    EXPECT_TRUE(log.empty());
}

// Two values mean different things here: -1 is not known yet and leads to another walk next time,
// while 0 is a final answer for a camera with no position above it.
TEST_F(CameraTest, ThePcoIdIsFoundOnceUpThePartsAndKept) {
    Camera* alone = newCamera();
    EXPECT_EQ(alone->getPcoId(), 0) << "no position above it";

    Position* vehicle = newVehicle();
    auto* turret = new Position(hullTemplate);
    turret->m_physicsNode = &nodes.emplace_back();
    vehicle->addChild(turret);
    turret->pcoId = 7;
    // A plain bundle between the camera and the turret, so the walk has to pass a part that is no
    // position before it finds one.
    IObject* mount = hullTemplate->createObject();
    mount->m_physicsNode = &nodes.emplace_back();
    turret->addChild(mount);
    Camera* camera = newCamera(mount);
    EXPECT_EQ(camera->getPcoId(), 7) << "the nearest position";
    EXPECT_EQ(camera->getPcoId(), 7);
    EXPECT_EQ(turret->pcoIdAsked, 1) << "asked once";
    // The walk stops at the turret, so the vehicle above it is not asked even though it is a
    // position too.
    EXPECT_EQ(vehicle->pcoIdAsked, 0);
    turret->pcoId = 9;
    EXPECT_EQ(camera->getPcoId(), 7) << "kept";
    // The camera is about to become a child, so it leaves the roots first; otherwise the
    // destructor would destroy it once directly and once through its vehicle.
    std::erase(m_roots, static_cast<IObject*>(alone));
    newVehicle()->addChild(alone);
    EXPECT_EQ(alone->getPcoId(), 0) << "a camera that found none keeps its 0";

    // A position without its id yet is asked again next time.
    Position* fresh = newVehicle();
    fresh->pcoId = -1;
    Camera* waiting = newCamera(fresh);
    EXPECT_EQ(waiting->getPcoId(), -1);
    fresh->pcoId = 2;
    EXPECT_EQ(waiting->getPcoId(), 2);

    // The template's id stands without a walk.
    camTemplate->m_pcoId = 3;
    Camera* fixed = newCamera(newVehicle());
    EXPECT_EQ(fixed->getPcoId(), 3);
}

// Two traces, 5 s and then 2 s: 5 s left and the matrix from before the first; each second counts down, flag 4
// stops the clock, and at 0 the saved matrix is back and the camera inside.
TEST_F(CameraTest, OverlappingTracesKeepTheLongerTimeAndTheFirstSavedMatrix) {
    camTemplate->m_CVMExternTrace = true;
    Camera* camera = newCamera();
    // A place that neither trace uses, so the matrix put back at the end can be told from both
    // trace matrices.
    const Mat4 before = at(Vec3(7.0f, 7.0f, 7.0f));
    camera->setCameraMatrix(before);
    camera->startTrace(at(Vec3(1.0f, 2.0f, 3.0f)), 5.0f);
    EXPECT_EQ(camera->getViewMode(), CVMExternTrace);
    // The shorter trace changes the place looked from, but not the time left, max(5, 2) = 5, nor
    // the saved matrix. Saving again here would keep (1, 2, 3), and the camera would return to the
    // first trace instead of to where it was.
    camera->startTrace(at(Vec3(4.0f, 5.0f, 6.0f)), 2.0f);
    EXPECT_EQ(camera->getTraceTimeLeft(), 5.0f);
    expectSame(camera->getSavedCameraMatrix(), before, "saved by the first trace");
    EXPECT_EQ(camera->getCameraMatrix()->row(3), Vec3(4.0f, 5.0f, 6.0f));
    camera->update(1.0f, 4);
    EXPECT_EQ(camera->getTraceTimeLeft(), 5.0f) << "flag 4 leaves the camera alone";
    // Four steps of one second take the time from 5 to 1, and the trace still shows. The fifth
    // step reaches 0 and ends it, after which the time reads -1.
    for (int second = 1; second <= 4; ++second) camera->update(1.0f, 0);
    EXPECT_EQ(camera->getTraceTimeLeft(), 1.0f);
    EXPECT_EQ(camera->getViewMode(), CVMExternTrace);
    camera->update(1.0f, 0);
    EXPECT_EQ(camera->getTraceTimeLeft(), -1.0f) << "ended at 0";
    EXPECT_EQ(camera->getViewMode(), CVMInside);
    expectSame(*camera->getCameraMatrix(), before, "put back");
}

// Without the extern trace mode the trace still runs: its time counts and rotation input is ignored until it
// ends, by its time, by c_PIUse or c_PIAction, or by a player entering.
TEST_F(CameraTest, ATraceTheTemplateDoesNotShowStillBlocksRotationUntilItEnds) {
    // Sends this input id to the yaw, which shows up as the x part of m_input.
    camTemplate->setInputToYaw(static_cast<int32_t>(io::c_PIYaw));
    const kesk::vd::PlayerInput turn = input({{io::c_PIYaw, 1.0f}});
    struct Case {
        const char* what;
        kesk::vd::PlayerInput end;
        bool ends;
    };
    const Case cases[] = {
        {"use", input({{io::c_PIUse, 1.0f}}), true},
        {"action", input({{io::c_PIAction, 0.6f}}), true},
        {"use at half", input({{io::c_PIUse, 0.5f}}), false},
        {"other keys", input({{io::c_PIFire, 1.0f}, {io::c_PIYaw, 1.0f}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Position* vehicle = newVehicle();
        Camera* camera = newCamera(vehicle);
        ASSERT_TRUE(camera->setViewMode(CVMChase, 0, false));
        const Mat4 before = at(Vec3(7.0f, 7.0f, 7.0f));
        camera->setCameraMatrix(before);
        camera->startTrace(at(Vec3(1.0f, 2.0f, 3.0f)), 5.0f);
        // The template does not allow the extern trace, so the view stays in chase. The time and
        // the saved matrix are set all the same, which is why the two are checked apart from the
        // mode.
        EXPECT_EQ(camera->getViewMode(), CVMChase) << "the mode is refused";
        EXPECT_EQ(camera->getTraceTimeLeft(), 5.0f);
        camera->handleInput(turn);
        EXPECT_EQ(camera->m_input.x, 0.0f) << "rotation is ignored";
        camera->update(1.0f, 0);
        EXPECT_EQ(camera->getTraceTimeLeft(), 4.0f);
        camera->handleInput(c.end);
        EXPECT_EQ(camera->getTraceTimeLeft(), c.ends ? -1.0f : 4.0f);
        // A trace that is still running has put nothing back, so the checks that follow do not
        // apply to it.
        if (!c.ends) continue;
        // The end of a trace leads to the inside view, not back to the chase mode that was in
        // force when it began.
        EXPECT_EQ(camera->getViewMode(), CVMInside);
        expectSame(*camera->getCameraMatrix(), before, "put back");
        camera->handleInput(turn);
        EXPECT_EQ(camera->m_input.x, 1.0f) << "rotation is taken again";
    }

    // A player entering ends it too; a human one starts the recording.
    TestGamePlayer& human = join(3, false);
    TestGamePlayer& bot = join(4, true);
    // Either player ends the trace by entering, but just the human one starts a recording.
    for (TestGamePlayer* player : {&human, &bot}) {
        SCOPED_TRACE(player->getName());
        Camera* camera = newCamera(newVehicle());
        camera->startTrace(at(Vec3(1.0f, 2.0f, 3.0f)), 5.0f);
        camera->handleMessage(2, static_cast<uint32_t>(player->getId()));
        EXPECT_EQ(camera->getTraceTimeLeft(), -1.0f);
        EXPECT_EQ(camera->isTraceRecording(), !player->ai);
    }
}

TEST_F(CameraTest, LeavingStopsTheRecordingAndResetsTheCamera) {
    TestGamePlayer& human = join(3, false);
    Position* vehicle = newVehicle();
    Camera* camera = newCamera(vehicle);
    camera->handleMessage(2, static_cast<uint32_t>(human.getId()));
    ASSERT_TRUE(camera->isTraceRecording());
    // Puts something into the buffer, so that finding it empty after the player leaves means it
    // was cleared.
    camera->addTracePoint(0.0f, Vec3(1.0f, 1.0f, 1.0f), 1.0f);
    ASSERT_TRUE(camera->setViewMode(CVMChase, 0, false));
    (void)view(camera, 0.5f);
    // The view before this built up a chase offset. Together with this matrix and the input below
    // it gives the reset something to undo in each field that is checked.
    camera->setCameraMatrix(at(Vec3(9.0f, 9.0f, 9.0f)));
    camera->m_input = Vec3(1.0f, 0.0f, 0.0f);

    // Message 3 says that the player has left, the counterpart of message 2.
    camera->handleMessage(3, static_cast<uint32_t>(human.getId()));
    EXPECT_FALSE(camera->isTraceRecording());
    EXPECT_TRUE(camera->getTraceBuffer().empty());
    EXPECT_EQ(camera->getViewMode(), CVMInside);
    EXPECT_EQ(camera->getPreviousViewMode(), CVMInside);
    expectSame(*camera->getCameraMatrix(), Mat4::identity(), "camera matrix");
    EXPECT_EQ(camera->getViewOffset().row(3), Vec3()) << "no chase offset left";
    EXPECT_EQ(camera->m_input, Vec3()) << "the rotational bundle lets go of the input";
}

// With mouse look on and its key up, the angles shrink by a quarter each time, and the transform is rewritten
// only while they still change.
TEST_F(CameraTest, MouseLookSpringsBackAndRewritesTheTransformOnlyWhileTheAnglesChange) {
    camTemplate->setInputToYaw(static_cast<int32_t>(io::c_PIMouseLookX));
    camTemplate->m_toggleMouseLook = true;
    Position* vehicle = newVehicle();
    Camera* camera = newCamera(vehicle);
    // A transform that the camera would not produce from its angles, so finding it unchanged means
    // that nothing was written.
    const Mat4 marker = at(Vec3(9.0f, 9.0f, 9.0f));
    const kesk::vd::PlayerInput look = input({{io::c_PIMouseLookX, 0.5f}});
    struct Case {
        const char* what;
        Vec3 from;
        Vec3 to;
        bool rewritten;
    };
    const Case cases[] = {
        {"a quarter off each angle", Vec3(8.0f, -4.0f, 2.0f), Vec3(6.0f, -3.0f, 1.5f), true},
        {"centred: left as it is", Vec3(), Vec3(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera->m_rotation = c.from;
        // Input and speed are set to values other than 0 in both cases, so they are seen to be
        // cleared even when the angles are already centred.
        camera->m_input = Vec3(1.0f, 1.0f, 1.0f);
        camera->m_rotationSpeed = Vec3(2.0f, 2.0f, 2.0f);
        camera->setRelativeTransform(marker);
        camera->handleInput(look);
        // Three quarters of each angle remain: 8 becomes 6, -4 becomes -3 and 2 becomes 1.5. These
        // numbers are exact in binary, so no tolerance is needed.
        EXPECT_EQ(camera->m_rotation, c.to);
        EXPECT_EQ(camera->m_input, Vec3());
        EXPECT_EQ(camera->m_rotationSpeed, Vec3());
        Mat4 turned = Mat4::identity();
        turned.setYawPitchRoll(c.to);
        expectSameMatrix(camera->getRelativeTransform(), c.rewritten ? turned : marker, "the part's transform");
    }
    // The key down: the rotational bundle's own input.
    camera->m_rotation = Vec3(8.0f, 0.0f, 0.0f);
    // With the key down the angle stays at 8 and the look value goes through as rotation input, so
    // springing back and steering exclude each other.
    camera->handleInput(input({{io::c_PIMouseLookX, 0.5f}, {io::c_PIMouseLook, 1.0f}}));
    EXPECT_EQ(camera->m_rotation, Vec3(8.0f, 0.0f, 0.0f));
    EXPECT_EQ(camera->m_input.x, 0.5f);
    // Mouse look off: the same.
    camTemplate->m_toggleMouseLook = false;
    camera->handleInput(input({{io::c_PIMouseLookX, -0.25f}}));
    EXPECT_EQ(camera->m_rotation, Vec3(8.0f, 0.0f, 0.0f));
    EXPECT_EQ(camera->m_input.x, -0.25f);
}

// Points are kept in order of time, and the last argument of addTracePoint is the least time
// between a new point and the oldest one.
TEST_F(CameraTest, TheTraceBufferInterpolatesAndDropsPassedPoints) {
    Camera* camera = newCamera();
    camera->addTracePoint(1.0f, Vec3(0.0f, 0.0f, 0.0f), 2.0f);
    // Comes 1.5 after the oldest point where 2 is asked for, so it is dropped. The next one, at
    // 3.0, is exactly 2 later and is kept.
    camera->addTracePoint(2.5f, Vec3(5.0f, 0.0f, 0.0f), 2.0f);
    EXPECT_EQ(camera->getTraceBuffer().size(), 1u) << "too soon after the oldest";
    camera->addTracePoint(3.0f, Vec3(10.0f, 0.0f, 0.0f), 2.0f);
    ASSERT_EQ(camera->getTraceBuffer().size(), 2u);
    EXPECT_EQ(camera->getTracePosition(0.5f), Vec3()) << "before the first point: the first";
    // Time 2 lies at (2 - 1) / (3 - 1) = 0.5 of the way from 0 to 10, hence 5.
    expectNear(camera->getTracePosition(2.0f), Vec3(5.0f, 0.0f, 0.0f), "halfway");
    // Reading has a side effect: once the second point is passed, the first is removed. Queries
    // should therefore come in rising order of time, as they do here.
    EXPECT_EQ(camera->getTracePosition(3.5f), Vec3(10.0f, 0.0f, 0.0f)) << "past the second";
    EXPECT_EQ(camera->getTraceBuffer().size(), 1u) << "the passed point is dropped";

    // Two points of one time: the later one.
    Camera* other = newCamera();
    other->addTracePoint(1.0f, Vec3(0.0f, 0.0f, 0.0f), 0.0f);
    // With both points at time 1 the gap between them is 0, so the share of the way cannot be
    // found by dividing by it.
    other->addTracePoint(1.0f, Vec3(4.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_EQ(other->getTraceBuffer().size(), 2u);
    EXPECT_EQ(other->getTracePosition(1.0f), Vec3(4.0f, 0.0f, 0.0f));

    // The trace view looks from the point at the camera.
    other->setTransform(at(Vec3(4.0f, 0.0f, 10.0f)));
    Mat4 out;
    other->computeTraceView(1.0f, out);
    EXPECT_EQ(out.row(3), Vec3(4.0f, 0.0f, 0.0f));
    expectNear(out.row(2), Vec3(0.0f, 0.0f, 1.0f), "towards the camera");
}

// The chase views from a moving vehicle: the offset behind (or ahead) and above, lagging by the velocity and
// eased in by 1 - e^(-2 dt); the eye stays a metre above the ground; a step of no time, or of no number, moves
// the last view along with the camera.
TEST_F(CameraTest, ChaseViewsFollowTheRootAndStayAboveTheGround) {
    struct Case {
        const char* what;
        int32_t mode;
        float ground;
        Vec3 eye;
    };
    const Case cases[] = {
        {"chase", CVMChase, 0.0f, Vec3(100.0f, 13.137817f, 92.414553f)},
        {"front chase", CVMFrontChase, 0.0f, Vec3(100.0f, 13.137817f, 107.585447f)},
        {"chase over high ground", CVMChase, 20.0f, Vec3(100.0f, 21.0f, 92.414553f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        terrain.height = c.ground;
        Position* vehicle = nullptr;
        Camera* camera = drivenCamera(c.mode, &vehicle);
        // The clock is shared and runs on from case to case, so each case measures from its own
        // start rather than from 0.
        const float clock = Camera::s_cameraClock;
        const Mat4 out = view(camera, 0.5f);
        expectNear(out.row(3), c.eye, "eye");
        Vec3 toCamera = sub(Vec3(100.0f, 12.0f, 100.0f), c.eye);
        toCamera.normalize();
        expectNear(out.row(2), toCamera, "looks at the camera");
        EXPECT_EQ(Camera::s_cameraClock, clock + 0.5f);
        EXPECT_EQ(Camera::s_lastViewMode, c.mode);

        vehicle->setTransform(at(Vec3(105.0f, 10.0f, 100.0f)));
        // A step of 0 and one of NaN are treated alike: the eye shifts by the 5 the vehicle moved
        // along x, and neither the easing nor the clock goes on.
        for (float dt : {0.0f, c_nan}) {
            const Mat4 moved = view(camera, dt);
            expectNear(moved.row(3), add(c.eye, Vec3(5.0f, 0.0f, 0.0f)), "the last view moved along");
            expectNear(moved.row(2), toCamera, "turned as it was");
        }
        EXPECT_EQ(Camera::s_cameraClock, clock + 0.5f) << "no time passed";
        // The time step is good this time, but the velocity is not. The view falls back to the
        // last one in the same way, and the clock stands still with it.
        static_cast<FakePhysicsNode*>(vehicle->m_physicsNode)->velocity = Vec3(c_nan, 0.0f, 0.0f);
        expectNear(view(camera, 0.5f).row(3), add(c.eye, Vec3(5.0f, 0.0f, 0.0f)), "a velocity of no number");
        EXPECT_EQ(Camera::s_cameraClock, clock + 0.5f);
    }
}

// The fly-by view stands at a point ahead of the vehicle and looks at it pass; a new fly-by forgets the points of
// an earlier one, and over high ground the eye is lifted.
TEST_F(CameraTest, FlyByStandsAheadAndStartsOverAfterAnotherMode) {
    struct Case {
        const char* what;
        int32_t lastMode;
        float ground;
        Vec3 eye;
    };
    const Vec3 stale(50.0f, 30.0f, 50.0f);
    // The camera's own height and 28.8 in front of it along the vehicle's heading.
    const Vec3 ahead(100.0f, 12.0f, 128.8f);
    const Case cases[] = {
        {"after a chase the buffer starts over", CVMChase, 0.0f, ahead},
        {"a fly-by goes on with its point", CVMFlyBy, 0.0f, stale},
        {"over high ground", CVMChase, 20.0f, Vec3(100.0f, 20.5f, 128.8f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        terrain.height = c.ground;
        Camera* camera = drivenCamera(CVMFlyBy);
        // Placed at the current time, so it counts as present and not as passed. Whether the view
        // uses it then depends on the last mode alone.
        camera->addTracePoint(Camera::s_cameraClock, stale, 1.0f);
        Camera::s_lastViewMode = c.lastMode;
        const Mat4 out = view(camera, 0.5f);
        expectNear(out.row(3), c.eye, "eye", 1e-3f);
        Vec3 toCamera = sub(Vec3(100.0f, 12.0f, 100.0f), c.eye);
        toCamera.normalize();
        expectNear(out.row(2), toCamera, "looks at the camera");
        // One point in each case: the old one was either replaced or kept, and no second one was
        // added beside it.
        EXPECT_EQ(camera->getTraceBuffer().size(), 1u);
    }
}

// Without a recording (no human drives) the outside views follow the vehicle's heading: the point looked at moves
// with the camera, snaps ahead when nearly on the heading and eases towards it otherwise.
TEST_F(CameraTest, UnrecordedViewsLookAlongTheVehiclesHeading) {
    camTemplate->m_CVMTrace = true;
    for (int32_t mode : {CVMTrace, CVMChase, CVMFlyBy}) {
        SCOPED_TRACE(mode);
        Position* vehicle = newVehicle();
        Camera* camera = newCamera(vehicle);
        // Each mode is entered from the trace mode, so the loop starts from the same state. For
        // CVMTrace itself the second call asks for the mode already in force.
        ASSERT_TRUE(camera->setViewMode(CVMTrace, 0, false));
        ASSERT_TRUE(camera->setViewMode(mode, 0, false));
        expectNear(camera->getLookAtPoint(), Vec3(100.0f, 12.0f, 120.0f), "20 ahead");
        // Moved by 10 along x without turning. The point shifts by the same 10, lies on the
        // heading again and so sits exactly 20 ahead.
        vehicle->setTransform(at(Vec3(110.0f, 10.0f, 100.0f)));
        Mat4 out = view(camera, 0.1f);
        expectNear(out.row(3), Vec3(110.0f, 12.0f, 100.0f), "from the camera");
        expectNear(camera->getLookAtPoint(), Vec3(110.0f, 12.0f, 120.0f), "moved with it");
        // Turned by 90 degrees, the goal is (130, 12, 100). A tenth of the way from (110, 12, 120)
        // gives (112, 12, 118), and the direction is (2, 0, 18) divided by its length of 18.1108.
        vehicle->setTransform(at(Vec3(110.0f, 10.0f, 100.0f), 90.0f));
        out = view(camera, 0.1f);
        expectNear(camera->getLookAtPoint(), Vec3(112.0f, 12.0f, 118.0f), "a tenth of the way to the new heading");
        expectNear(out.row(2), Vec3(0.110432f, 0.0f, 0.993884f), "looking at it");
    }
}

// The extern trace looks from the camera matrix towards a point that eases to 20 ahead of it; outside a vehicle
// the view is the caller's.
TEST_F(CameraTest, TheExternTraceLooksFromTheCameraMatrix) {
    camTemplate->m_CVMExternTrace = true;
    Camera* camera = newCamera(newVehicle());
    camera->setCameraMatrix(at(Vec3(0.0f, 50.0f, 0.0f)));
    ASSERT_TRUE(camera->setViewMode(CVMExternTrace, 0, false));
    Mat4 out = view(camera, 0.1f);
    EXPECT_EQ(out.row(3), Vec3(0.0f, 50.0f, 0.0f));
    expectNear(out.row(2), Vec3(0.0f, 0.0f, 1.0f), "ahead");
    // Turned by 90 degrees, the goal moves from (0, 50, 20) to (20, 50, 0). A tenth of that way is
    // (2, 50, 18), so the eased direction is the same as in the heading test.
    camera->setCameraMatrix(at(Vec3(0.0f, 50.0f, 0.0f), 90.0f));
    out = view(camera, 0.1f);
    expectNear(camera->getLookAtPoint(), Vec3(2.0f, 50.0f, 18.0f), "a tenth of the way");
    expectNear(out.row(2), Vec3(0.110432f, 0.0f, 0.993884f), "looking at it");

    Camera* loose = newCamera();
    loose->setCameraMatrix(at(Vec3(0.0f, 50.0f, 0.0f)));
    ASSERT_TRUE(loose->setViewMode(CVMExternTrace, 0, false));
    // The matrix still holds the marker position from view(), so updateCamera wrote no eye of its
    // own.
    EXPECT_EQ(view(loose, 0.1f).row(3), Vec3(-1.0f, -1.0f, -1.0f)) << "the caller's view";
}

// Inside: the camera's own transform, raised by the hud offset when asked; with a seated soldier its eye, after
// the seat's pose when it has one, or a fresh eye of a disabled soldier.
TEST_F(CameraTest, TheInsideViewLooksThroughTheSoldiersEye) {
    camTemplate->m_outsideHudOffset = Vec3(0.0f, 1.0f, 0.0f);
    Position* vehicle = newVehicle();
    Camera* camera = newCamera(vehicle);
    EXPECT_EQ(view(camera, 0.1f).row(3), Vec3(100.0f, 12.0f, 100.0f));
    // The offset of 1 raises the eye from 12 to 13. It is asked for in setViewMode and holds until
    // the next call, which is why it is switched off again before the soldier sits down.
    ASSERT_TRUE(camera->setViewMode(CVMInside, 0, true));
    EXPECT_EQ(view(camera, 0.1f).row(3), Vec3(100.0f, 13.0f, 100.0f));
    ASSERT_TRUE(camera->setViewMode(CVMInside, 0, false));

    Soldier* driver = newSoldier();
    m_roots.push_back(driver);
    vehicle->seated = driver;
    struct Case {
        const char* what;
        int32_t pose;
        bool disabled;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no pose", -1, false, {}},
        {"no pose, disabled", -1, true, {"eye"}},
        {"the seat's pose", 4, false, {"pose 4", "eye", "pose -1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        // With -1 the seat has no pose. An enabled soldier is then left alone, and a disabled one
        // has its eye brought up to date by the camera.
        vehicle->seatPose = c.pose;
        const uint32_t flag = disabled;
        // The bit is passed as the first argument to set it and as the second to clear it, so the
        // last case does not inherit the disabled state of the one before.
        driver->setFlags(c.disabled ? flag : 0u, c.disabled ? 0u : flag);
        expectNear(view(camera, 0.1f).row(3), Vec3(100.0f, 13.7f, 100.3f), "the soldier's eye");
        EXPECT_EQ(log, c.calls);
    }

    // A soldier's own camera: its eye, without calls.
    log.clear();
    Soldier* walker = newSoldier();
    m_roots.push_back(walker);
    walker->setTransform(at(Vec3(10.0f, 0.0f, 10.0f)));
    Camera* eyes = newCamera(walker);
    // The walker stands at (10, 0, 10). The camera is 2 above it, and the eye adds 1.7 up and 0.3
    // ahead.
    expectNear(view(eyes, 0.1f).row(3), Vec3(10.0f, 3.7f, 10.3f), "2 up, then the eye");
    EXPECT_TRUE(log.empty());
}

// The return value is the soldier's own answer, passed on: true when the state changed, false when
// it was already set or nobody sits there. The second call still reaches the soldier, so the
// camera does not filter repeats.
TEST_F(CameraTest, TheSoldiersAnimationStateIsSetThroughTheSeat) {
    Position* vehicle = newVehicle();
    Camera* camera = newCamera(vehicle);
    EXPECT_FALSE(camera->setSoldierAnimationState(6)) << "no soldier";
    Soldier* driver = newSoldier();
    m_roots.push_back(driver);
    vehicle->seated = driver;
    EXPECT_TRUE(camera->setSoldierAnimationState(6));
    EXPECT_FALSE(camera->setSoldierAnimationState(6)) << "already in it";
    EXPECT_EQ(log, (std::vector<std::string>{"state 6", "state 6"}));
}

// A vehicle's field of view replaces the view's own while the camera's vehicle has one, and the saved one comes
// back when it has none, or the camera none.
TEST_F(CameraTest, TheVehicleFieldOfViewIsAppliedAndPutBack) {
    Position* vehicle = newVehicle();
    Camera* camera = newCamera(vehicle);
    Camera* loose = newCamera();
    RenderView view;
    view.setFov(1.0f);
    struct Step {
        const char* what;
        Camera* camera;
        float vehicleFov;
        float fov;
        bool active;
    };
    // The steps build on each other through the one view and the shared flag, so their order
    // cannot be changed. A vehicle value of 0 means that it has no field of view of its own.
    const Step steps[] = {
        {"none: nothing", camera, 0.0f, 1.0f, false},
        {"applied", camera, 0.5f, 0.5f, true},
        {"kept", camera, 0.5f, 0.5f, true},
        {"the vehicle has none: put back", camera, 0.0f, 1.0f, false},
        {"applied again", camera, 0.5f, 0.5f, true},
        {"a second fov saves the one that stands in", camera, 0.25f, 0.25f, true},
        {"put back to that", camera, 0.0f, 0.5f, false},
        {"applied once more", camera, 0.75f, 0.75f, true},
        {"outside a vehicle the camera's own saved fov", loose, 0.75f, 1.0f, false},
    };
    // By the step with 0.25 the view shows 0.5, so 0.5 is saved over the first 1.0, and it is what
    // comes back afterwards.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        vehicle->vehicleFov = s.vehicleFov;
        s.camera->applyVehicleFov(view);
        // In the last step the loose camera finds the flag set by the other camera. It puts back
        // its own saved value, which is still the default 1.0, and not the 0.5 that the other
        // camera saved.
        EXPECT_EQ(view.getFov(), s.fov);
        EXPECT_EQ(view.isVehicleFovActive(), s.active);
        EXPECT_EQ(Camera::s_vehicleFovActive, s.active);
    }
    EXPECT_EQ(camera->getSavedFov(), 0.5f);
    EXPECT_EQ(loose->getSavedFov(), 1.0f) << "its default";
}

// The vehicle's inside and outside levels: the first distance-compare selector below the vehicle, searching on
// below a level of another selector, never inside a nested vehicle part, and not for a bot's vehicle.
TEST_F(CameraTest, TheViewModeShowsTheVehiclesInsideOrOutsideLevel) {
    // The other selector kind, placed nearer to the vehicle than the one looked for. A search that
    // took the first selector it met would set values on this one.
    Selector destroyedLook(CID_DistCompareLodSelector2);
    Selector inner(CID_DistCompareLodSelector);
    // Returns the child, so that calls can be nested to build a chain of parts from the outside
    // in.
    const auto attach = [&](IObject* parent, IObject* child) {
        child->m_physicsNode = &nodes.emplace_back();
        parent->addChild(child);
        return child;
    };
    Position* vehicle = newVehicle();
    IObject* outer = attach(vehicle, new LodPart(&lodTemplate, &destroyedLook));
    attach(outer, new LodPart(&lodTemplate, &inner));
    Camera* camera = newCamera(vehicle);

    ASSERT_TRUE(camera->setViewMode(CVMChase, 0, false));
    ASSERT_TRUE(camera->setViewMode(CVMInside, 0, false));
    // An outside view sets the compare value to 0 and the inside view sets it to 1.
    EXPECT_EQ(inner.values, (std::vector<float>{0.0f, 1.0f})) << "found below a level of another selector";
    EXPECT_TRUE(destroyedLook.values.empty());

    TestGamePlayer& bot = join(4, true);
    // Until here the vehicle had no player set and its level was still switched, so what holds the
    // level is a bot and not the lack of a human.
    vehicle->player = &bot;
    ASSERT_TRUE(camera->setViewMode(CVMChase, 0, false));
    EXPECT_EQ(inner.values.size(), 2u) << "a bot's vehicle keeps its level";
    TestGamePlayer& human = join(3, false);
    vehicle->player = &human;
    // Changing from chase to fly-by goes from one outside view to another, and 0 is set again all
    // the same: the value follows each change of mode, not just a change between inside and
    // outside.
    ASSERT_TRUE(camera->setViewMode(CVMFlyBy, 0, false));
    EXPECT_EQ(inner.values, (std::vector<float>{0.0f, 1.0f, 0.0f}));

    // The levels of a nested vehicle part are that part's own.
    Selector nested(CID_DistCompareLodSelector);
    Position* carrier = newVehicle();
    // The selector is of the right kind, but it hangs below a part with the class id of a player
    // control object. The search stops there, so the selector gets no value.
    attach(attach(carrier, new Plain(&partTemplate)), new LodPart(&lodTemplate, &nested));
    Camera* other = newCamera(carrier);
    ASSERT_TRUE(other->setViewMode(CVMChase, 0, false));
    EXPECT_TRUE(nested.values.empty());
}

}  // namespace
}  // namespace cameratest
}  // namespace worldtest
