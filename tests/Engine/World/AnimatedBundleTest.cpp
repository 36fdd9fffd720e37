/*
 * Exercises animated bundle templates and the objects made from them. Template tests set up
 * skeletons, bindings, bone parts and IK entries, and compare the skeleton, skin and script output
 * with expected bytes or text. Object tests make a bundle, change its parts, bones or
 * surroundings, call updateAnimation and read back the resulting matrices. The fixture runs in a
 * temporary folder with its own file manager and skeleton pools, and fakes stand in for meshes,
 * the engine node and the soldier. Teardown order matters: objects go before the templates, pools
 * and fakes they point into.
 */
#include "Engine/World/AnimatedBundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Animation/AnimationStateInstance.h"
#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "Engine/Geom/IAnimatedMesh.h"
#include "Engine/Geom/Mesh/Skin.h"
#include "Engine/World/AnimatedBundleTemplate.h"
#include "Engine/World/IEngineDrive.h"
#include "Engine/World/ISoldierSkeleton.h"
#include "Engine/World/VehicleParts/IEngineTemplate.h"
#include "PositionFake.h"
#include "SimpleObjectFakes.h"
#include "TestGamePlayer.h"
#include "support/GeometryFake.h"
#include "support/LogCapture.h"
#include "support/PhysicsNodeFake.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedSkeletonPools.h"
#include "support/SkeletonFileBytes.h"
#include "support/TempDir.h"

namespace worldtest {
namespace animatedbundletest {
namespace {

using animationTools::AnimationStateMachine;
using animationTools::BoneNameTable;
using animationTools::Skeleton;

// The game module registers the template's own class id in other tests of this process; a class id of the
// test's own keeps the registry free of a second record.
constexpr uint32_t c_testAnimatedBundleClass = 0x7E570044;

// The fixture's constructor calls this for each test, while the class registry lives as long as
// the process. The static flag lets the first call register the module and turns later calls into
// no-ops, so the class id is recorded once.
void registerAnimatedBundleClass() {
    static bool done = false;
    if (done) return;
    done = true;
    struct AnimatedBundleModule : ModuleBase {
        void getClasses(std::vector<ClassInfo>& classes) override {
            classes.push_back({c_testAnimatedBundleClass, "test.AnimatedBundleTemplate", &AnimatedBundleTemplate::create});
        }
    };
    auto* module = new AnimatedBundleModule();
    classManager->registerModule(module);
    module->release();
}

// A template of any class id, for the objects the bundle only asks for their template's class.
class ClassTemplate final : public FakeTemplate {
public:
    ClassTemplate(const char* name, uint32_t classId) : FakeTemplate(name), m_classId(classId) {}
    // Tests compare behaviour by this id alone: the same C++ object counts as standing on an
    // engine, or as being a soldier, only through what is returned here.
    uint32_t getClassId() override { return m_classId; }

private:
    uint32_t m_classId;
};

// An object of a soldier template that shows the skeleton the test gives it, so that one soldier can change
// skeletons (the real soldier's own targets: SoldierIKTargetsTest).
class FakeSoldier final : public PlayerObject, public ISoldierSkeleton {
public:
    using PlayerObject::PlayerObject;
    Skeleton* getSkeleton() override { return skeleton; }
    // Not owned. It points at a skeleton that is local to the test, and null stands for a soldier
    // who has none.
    Skeleton* skeleton = nullptr;
};

// Stands in for the engine's node until engines tell their drive: a fixed drive, and a side factor that tells
// left from right.
class FakeEngineNode final : public testsupport::PhysicsNodeFake, public IEngineDrive {
public:
    // The drive and both side factors are exact binary fractions, so the products with the texture
    // speeds can be compared with EXPECT_EQ instead of a tolerance.
    float getDriveSpeed() override { return 2.0f; }
    float getSideFactor(float side) override { return side > 0.0f ? 1.5f : 0.5f; }
};

// A mesh that keeps the skeleton and the matrix it was last given; it answers as an animated mesh only when told
// to, so a call that skips the question shows.
class AnimatedMeshFake final : public testsupport::GeometryFake<>, public geom::IAnimatedMesh {
public:
    explicit AnimatedMeshFake(bool animated) : m_animated(animated) {}
    // Reference counting does nothing because the mesh lives by value in its template fake's
    // deque. A release that deleted it would free memory the deque owns.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        // The class has several interface bases at different addresses, so the cast has to name
        // the one that was asked for. IBase is reached by way of IGeometry, which makes that
        // conversion unambiguous.
        if (iid == geom::IID_IAnimatedMesh && m_animated) return static_cast<geom::IAnimatedMesh*>(this);
        if (iid == IID_IBase || iid == geom::IID_IGeometry) return static_cast<geom::IGeometry*>(this);
        return nullptr;
    }
    using GeometryFake::setTransform;
    void setSkeleton(Skeleton* s) override { skeleton = s; }
    // The bundle hands its texture matrix over through this call. The counter tells one call from
    // none or several, which the stored matrix alone could not show.
    void setTransform(const Mat4& m) override {
        boneTransform = m;
        ++transformsGiven;
    }

    Skeleton* skeleton = nullptr;
    Mat4 boneTransform = Mat4::identity();
    int transformsGiven = 0;

private:
    bool m_animated;
};

// A geometry template of the manager, animated or not: its meshes answer as it does, and an animated one gives
// the vertex positions it holds.
class MeshTemplateFake final : public geom::IGeometryTemplate, public geom::IAnimatedMeshTemplate {
public:
    explicit MeshTemplateFake(bool animated, std::vector<Vec3> vertices = {})
        : m_animated(animated), m_vertices(std::move(vertices)) {}
    // As with the meshes, the fake belongs to a deque, here that of ScopedGeometryTemplates, so
    // the count must not delete it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == geom::IID_IAnimatedMeshTemplate && m_animated) return static_cast<geom::IAnimatedMeshTemplate*>(this);
        if (iid == IID_IBase || iid == geom::IID_IGeometryTemplate) return static_cast<geom::IGeometryTemplate*>(this);
        return nullptr;
    }
    uint32_t getClassId() override { return 0x7E57AE5; }
    void setName(const std::string& n) override { m_name = n; }
    const std::string& getName() const override { return m_name; }
    // Returns the address of the new element. The element stays in the deque, so a test can look
    // at the mesh by the order of creation: the first one made is meshes[0], the next meshes[1].
    geom::IGeometry* createGeometry() override { return &meshes.emplace_back(m_animated); }
    void setSkin(const std::string&) override {}
    // Appends to what the caller passes in and reports false when there are no vertices, which is
    // how an animated mesh without data looks to buildSkin.
    bool getVertexData(std::vector<Vec3>& out) override {
        out.insert(out.end(), m_vertices.begin(), m_vertices.end());
        return !m_vertices.empty();
    }

    // A deque keeps the addresses of its elements when more are added at the end. A vector could
    // move them and leave the pointers given out by createGeometry dangling.
    std::deque<AnimatedMeshFake> meshes;

private:
    bool m_animated;
    std::vector<Vec3> m_vertices;
    std::string m_name;
};

// The geometry-template manager of the process for one test, with the templates it was given.
class ScopedGeometryTemplates {
public:
    // The global pointer is saved first and replaced in the body, so code under test that goes
    // through the global finds this test's templates.
    ScopedGeometryTemplates() : m_saved(geom::geometryTemplateManager) {
        geom::geometryTemplateManager = m_manager;
    }
    // The body runs before the members are destroyed, so the manager lets go of its entries while
    // the fakes in m_templates still exist. The former global comes back last.
    ~ScopedGeometryTemplates() {
        m_manager->deleteAll();
        m_manager->release();
        geom::geometryTemplateManager = m_saved;
    }
    // The reference stays valid through later calls because the templates are held in a deque. The
    // manager gets the address of that same element under the given name.
    MeshTemplateFake& add(const char* name, bool animated, std::vector<Vec3> vertices = {}) {
        MeshTemplateFake& t = m_templates.emplace_back(animated, std::move(vertices));
        m_manager->addTemplate(&t, name);
        return t;
    }

private:
    std::deque<MeshTemplateFake> m_templates;
    geom::IGeometryTemplateManager* m_saved;
    geom::GeometryTemplateManager* m_manager = new geom::GeometryTemplateManager();
};

// Row 3 of a matrix holds the position and rows 0 to 2 the axes; the expected matrices in these
// tests rely on that layout.
Mat4 translation(const Vec3& position) {
    Mat4 m = Mat4::identity();
    m.setRow(3, position);
    return m;
}

// Objects from made and bundle are recorded in m_made and destroyed by the fixture; objects a test
// creates with new it must destroy itself. File names are relative, since the working folder is
// the temporary one.
class AnimatedBundleTest : public SimpleObjectFixture {
protected:
    AnimatedBundleTest() { registerAnimatedBundleClass(); }
    ~AnimatedBundleTest() override {
        // The skeletons go back to their pools before the pools go.
        endObjects();
        // Templates hold skeletons as well, so they are removed here, in the destructor body,
        // while skeletonPools is still a living member.
        manager->removeAllTemplates();
        AnimationStateMachine::destroy();
    }

    // Every object made, before what its geometries came from goes.
    void endObjects() {
        // The list is emptied after the loop, so a second call finds nothing to destroy. That lets
        // a test call this early, before its own locals go, although the destructor calls it
        // again.
        for (IObject* object : m_made) object->destroy();
        m_made.clear();
        objects->removeAllObjects();
        objects->deleteKilledObjects();
    }
    AnimatedBundleTemplate* animated(const char* name) {
        auto* t = dynamic_cast<AnimatedBundleTemplate*>(manager->createTemplate(c_testAnimatedBundleClass, name));
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    // Parts of no class of their own.
    void part(const char* name) { simple(name); }
    // Does what the tests need after createObject: runs init and records the object for teardown.
    // If no object comes back, the failure is reported and nothing is recorded.
    IObject* made(IObjectTemplate* t) {
        IObject* object = t->createObject();
        EXPECT_NE(object, nullptr);
        if (!object) return nullptr;
        object->init();
        m_made.push_back(object);
        return object;
    }
    // The object is recorded in m_made before the cast, so it is cleaned up even when the result
    // is null or the caller ignores it.
    AnimatedBundle* bundle(AnimatedBundleTemplate* t) { return dynamic_cast<AnimatedBundle*>(made(t)); }
    // Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that
    // cannot be opened gives an empty string, so a missing file shows up as a failed comparison or
    // size check.
    std::string bytesOf(const std::string& name) {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) { return std::filesystem::exists(dir.path() / name); }
    // A chain of bones, each a child of the one before, at the offsets given.
    void writeChain(const std::string& file, const std::vector<std::pair<std::string, Vec3>>& bones) {
        vdtest::SkeletonFileBytes bytes;
        // The header is the version, 1, followed by the bone count. Bone 0 gets the parent 0xFFFF,
        // which marks a root, and bone i gets i - 1: with three bones the parents are 0xFFFF, 0
        // and 1.
        bytes.u32(1).u32(static_cast<uint32_t>(bones.size()));
        for (size_t i = 0; i < bones.size(); ++i)
            bytes.bone(bones[i].first, i == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1), bones[i].second);
        dir.write(file, bytes.bytes());
    }

    // Declaration order carries meaning, as members are built downwards and destroyed upwards. The
    // folder must exist before it becomes the working folder, and it stops being the working
    // folder before it is removed.
    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    vdtest::ScopedSkeletonPools skeletonPools;
    ScopedPhysicsFakes physics;
    // Raw pointers that endObjects destroys. An object that is also a child of something else must
    // be detached before that parent is destroyed, or it would be destroyed through both.
    std::vector<IObject*> m_made;
};

TEST_F(AnimatedBundleTest, TheTemplateKeepsBindingsBonePartsAndIKEntries) {
    writeChain("rig.ske", {{"base", {}}, {"left wheel", {1.0f, 0.0f, 0.0f}}, {"right wheel", {-1.0f, 0.0f, 0.0f}}});
    AnimatedBundleTemplate* t = animated("Rig");
    // The template was created under the test's own class id, yet reports its real one: the id in
    // the registry and the one getClassId returns are separate.
    EXPECT_EQ(t->getClassId(), CID_AnimatedBundleTemplate);
    for (uint32_t id : {38044u, 38001u, 38014u}) EXPECT_EQ(t->queryClass(id), t) << id;
    EXPECT_EQ(t->getCheckBoneDistance(), 0.5f);
    manager->setActiveTemplate(t);
    EXPECT_EQ(getActiveAnimatedBundleTemplate(), t);
    manager->setActiveTemplate(create("Bundle", "Plain"));
    EXPECT_EQ(getActiveAnimatedBundleTemplate(), nullptr) << "a plain bundle is none";

    t->bindToSkeletonPart("left_wheel");
    EXPECT_TRUE(t->getPartBindings().empty()) << "nothing binds without a skeleton";
    t->setBoneOriginOffset({1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(t->getBoneParts().empty());

    t->createSkeleton("rig.ske");
    ASSERT_NE(t->getSkeleton(), nullptr);
    EXPECT_EQ(t->getSkeleton()->getBoneCount(), 3);
    // The child added last is the current one, and the lines after it attach to it. Binding, bone
    // part and IK entry therefore get child index 0 here and index 1 after the second addTemplate.
    t->addTemplate("Wheel");
    t->bindToSkeletonPart("left_wheel");
    // A name the skeleton does not hold adds no binding, which is why two bindings are expected
    // from three calls.
    t->bindToSkeletonPart("no_such_bone");
    t->useAsBone({0.0f, 1.0f, 0.0f});
    t->setBoneOriginOffset({0.0f, 0.5f, 0.0f});
    t->addSkeletonIK("left_wheel", {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f});
    t->addTemplate("Wheel");
    // Bone names match without regard to case, with '_' read as a blank, so this finds "right
    // wheel", bone 2.
    t->bindToSkeletonPart("RIGHT_WHEEL");
    // An entry for a bone that already has one is overwritten in position and orientation, but
    // keeps child index 0 although the current child is now 1.
    t->addSkeletonIK("left_wheel", {4.0f, 5.0f, 6.0f}, {90.0f, 0.0f, 0.0f});
    // Unlike a binding, an IK entry with an unknown name is kept, with 0xFFFF as its bone id. IK
    // entries are looked up in the shared name table and not in this template's skeleton.
    t->addSkeletonIK("nobody_has_this", {}, {});

    const std::vector<PartBinding>& bindings = t->getPartBindings();
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].childIndex, 0);
    EXPECT_EQ(bindings[0].boneIndex, 1);
    EXPECT_EQ(bindings[1].childIndex, 1);
    EXPECT_EQ(bindings[1].boneIndex, 2);
    ASSERT_EQ(t->getBoneParts().size(), 1u);
    EXPECT_EQ(t->getBoneParts()[0].childIndex, 0);
    EXPECT_EQ(t->getBoneParts()[0].bonePosition, Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(t->getBoneParts()[0].originOffset, Vec3(0.0f, 0.5f, 0.0f));

    const std::vector<SkeletonIKEntry>& ik = t->getIKEntries();
    ASSERT_EQ(ik.size(), 2u);
    EXPECT_EQ(ik[0].boneId, BoneNameTable::getInstance()->findBone("left wheel"));
    EXPECT_EQ(ik[0].childIndex, 0) << "the same bone again keeps its part";
    EXPECT_EQ(ik[0].position, Vec3(4.0f, 5.0f, 6.0f));
    Mat4 turned = Mat4::identity();
    turned.setYawPitchRoll({90.0f, 0.0f, 0.0f});
    expectSameMatrix(ik[0].orientation, turned, "the new orientation");
    EXPECT_EQ(ik[1].boneId, 0xFFFF);
    EXPECT_EQ(ik[1].childIndex, 1);
}

TEST_F(AnimatedBundleTest, ASkeletonThatDoesNotLoadLeavesNoSkeletonAndAWrongVersionIsFatal) {
    vdtest::SkeletonFileBytes version3;
    version3.u32(3).u32(1).bone("bone", 0xFFFF, {});
    dir.write("v3.ske", version3.bytes());
    // The header promises two bones and the data holds one, so reading runs out in the middle of
    // the file.
    vdtest::SkeletonFileBytes cut;
    cut.u32(1).u32(2).bone("bone", 0xFFFF, {});
    dir.write("cut.ske", cut.bytes());
    struct Case {
        const char* file;
        const char* fatal;
    } const cases[] = {
        {"missing.ske", nullptr},
        {"cut.ske", nullptr},
        {"v3.ske", "Skeleton file v3.ske wrong file version 3"},
    };
    // A missing or cut file leaves the skeleton null without an error message, while a wrong
    // version is logged as an error. The file name is kept in all three cases. The log capture is
    // made anew in each round, so one file's message cannot satisfy or spoil the next check.
    for (const Case& c : cases) {
        AnimatedBundleTemplate* t = animated(c.file);
        vdtest::LogCapture log({c_DTError});
        t->createSkeleton(c.file);
        EXPECT_EQ(t->getSkeleton(), nullptr) << c.file;
        EXPECT_EQ(t->getSkeletonFileName(), c.file);
        if (c.fatal) {
            EXPECT_TRUE(log.contains(c.fatal)) << c.file;
        } else {
            EXPECT_TRUE(log.empty()) << c.file;
        }
    }
}

TEST_F(AnimatedBundleTest, TheScriptHasTheSkeletonTextureSpeedAndBonePartsBetweenTheChildLines) {
    writeChain("rig.ske", {{"base", {}}});
    AnimatedBundleTemplate* t = animated("Rig");
    t->createSkeleton("rig.ske");
    t->setAnimatedTextureSpeed({0.5f, -1.0f});
    // The animation state, the bone distance and the main flag are set so that the comparison
    // shows they add no lines to the script.
    t->setAnimationState("Open");
    t->setCheckBoneDistance(2.0f);
    t->useSkeletonPartAsMain();

    // With false the qualified call bypasses the override and gives just the SimpleObjectTemplate
    // part. Comparing against it leaves the test independent of what the base class writes.
    auto script = [t](bool whole) {
        RecordingStream out;
        EXPECT_TRUE(whole ? t->saveAsScript(&out) : t->SimpleObjectTemplate::saveAsScript(&out));
        std::string text;
        for (const std::string& w : out.writes) text += w;
        return text;
    };
    const std::string head = "ObjectTemplate.createSkeleton rig.ske\nObjectTemplate.setAnimatedTextureSpeed 0.5/-1\n";
    EXPECT_EQ(script(true), script(false) + head) << "no children: both lines, nothing else";

    t->addTemplate("Wheel");
    t->useAsBone({0.0f, 1.0f, 0.0f});
    t->setBoneOriginOffset({0.0f, 0.5f, 0.0f});
    // Neither this IK entry nor the binding below appears in the expected text. Under a child's
    // addTemplate line come its bone part lines, and Hub, which is no bone part, gets its
    // addTemplate line alone.
    t->addSkeletonIK("base", {1.0f, 0.0f, 0.0f}, {});
    t->addTemplate("Hub");
    t->bindToSkeletonPart("base");
    const std::string separator = "rem -------------------------------------\n";
    EXPECT_EQ(script(true), script(false) + head + separator + "ObjectTemplate.addTemplate Wheel\n" +
                                "ObjectTemplate.useAsBone 0/1/0\nObjectTemplate.setBoneOriginOffset 0/0.5/0\n" +
                                "ObjectTemplate.addTemplate Hub\n" + separator);
}

// The three parts of the example: bones bone0 to bone2, every one a root placed by its child entry.
TEST_F(AnimatedBundleTest, BuildSkeletonWritesTheVersion1FileThatCreateSkeletonReadsBack) {
    AnimatedBundleTemplate* builder = animated("Builder");
    const Vec3 places[] = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 9.0f}};
    for (const Vec3& place : places) {
        // addTemplate returns the new child's index, which setChildMatrix takes. The child's
        // matrix is what becomes the bone; the 0.1 given to useAsBone does not show up in the
        // expected file.
        builder->setChildMatrix(translation(place), builder->addTemplate("Wheel"));
        builder->useAsBone({0.0f, 0.1f, 0.0f});
    }
    // The first part turned a quarter about y: its axes go into the file too.
    Mat4 turned = translation(places[0]);
    // The position is set again after the turn, so the matrix holds both whatever setRotationY
    // does to row 3.
    turned.setRotationY(90.0f);
    turned.setRow(3, places[0]);
    builder->setChildMatrix(turned, 0);
    builder->buildSkeleton("Built/Rig.SKE");

    vdtest::SkeletonFileBytes expected;
    expected.u32(1).u32(3);
    // Bone 0 is written with its three axes and then its place. The unturned bones are given by
    // place alone. Names are "bone" and a running number, and 0xFFFF makes every one a root.
    expected.bone("bone0", 0xFFFF, turned.row(0), turned.row(1), turned.row(2), places[0]);
    expected.bone("bone1", 0xFFFF, places[1]);
    expected.bone("bone2", 0xFFFF, places[2]);
    // The path was given in mixed case and the file is found in lower case, folder included.
    const std::string written = bytesOf("built/rig.ske");
    EXPECT_EQ(written, expected.bytes());
    EXPECT_FALSE(exists("built/rig.ske.tmp")) << "written beside the file, then put in its place";
    ASSERT_GE(written.size(), 16u);
    uint16_t nameLength = 0;
    // The first name's length follows the version and the bone count, four bytes each, hence
    // offset 8. The size check above keeps the copy inside the string.
    std::memcpy(&nameLength, written.data() + 8, 2);
    EXPECT_EQ(nameLength, 6) << "\"bone0\" and its zero byte";

    // A second template reads the file through the same mixed-case path, so the builder's own
    // state cannot help the result.
    AnimatedBundleTemplate* reader = animated("Reader");
    reader->createSkeleton("Built/Rig.SKE");
    ASSERT_NE(reader->getSkeleton(), nullptr);
    const Skeleton& skeleton = *reader->getSkeleton();
    ASSERT_EQ(skeleton.getBoneCount(), 3);
    // Every parent must be null, as 0xFFFF was written for each, so the local matrices are placed
    // directly by the child entries and not relative to one another.
    for (int32_t i = 0; i < 3; ++i) {
        const auto& bone = skeleton.getBones()[i];
        EXPECT_EQ(bone.parent, nullptr) << i;
        EXPECT_EQ(BoneNameTable::getInstance()->getBoneName(static_cast<int16_t>(bone.boneId)),
                  "bone" + std::to_string(i));
        EXPECT_EQ(bone.local.row(3), places[i]) << i;
    }
    expectSameMatrix(skeleton.getBones()[0].local, turned, "bone0");
}

TEST_F(AnimatedBundleTest, BuiltFilesStayInsideTheServerFolder) {
    AnimatedBundleTemplate* t = animated("Builder");
    t->addTemplate("Wheel");
    t->useAsBone({});
    vdtest::LogCapture log({c_DTWarning});
    // One path climbs out of the folder and the other is absolute. The single vertex lies right on
    // the bone part, so the path is what makes writeSkin return false.
    for (const char* path : {"../escape.ske", "/tmp/escape.ske"}) {
        t->buildSkeleton(path);
        EXPECT_FALSE(t->writeSkin(path, {Vec3()})) << path;
        EXPECT_TRUE(log.contains({"refused the path", path})) << path;
    }
    EXPECT_FALSE(exists("../escape.ske"));
    // Without vertex data from a mesh there is nothing to write.
    t->buildSkin("AnyMesh", "skin.skn");
    EXPECT_FALSE(exists("skin.skn"));
}

// The skin of "ObjectTemplate.buildSkin" is built over the vertices of the named animated mesh template, and of
// nothing else.
TEST_F(AnimatedBundleTest, BuildSkinReadsTheVerticesOfTheNamedAnimatedMesh) {
    ScopedGeometryTemplates geometries;
    // The three templates differ in one property at a time: animated with vertices, animated
    // without, and not animated but with vertices. The last shows that buildSkin asks for the
    // animated interface first.
    geometries.add("TrackMesh", true, {{0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}});
    geometries.add("HollowMesh", true);
    geometries.add("PlainMesh", false, {{0.0f, 0.0f, 0.0f}});
    AnimatedBundleTemplate* t = animated("Tracks");
    t->addTemplate("Wheel");
    t->useAsBone({});
    struct Case {
        const char* mesh;
        uint32_t records;
    } const cases[] = {
        {"HollowMesh", 0},
        {"PlainMesh", 0},
        {"NoSuchMesh", 0},
        {"TrackMesh", 2},
    };
    // The good mesh has to come last: the other cases check that the folder is still empty, which
    // no longer holds once a file is written.
    for (const Case& c : cases) {
        t->buildSkin(c.mesh, "Built.SKN");
        if (c.records == 0) {
            EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.mesh;
            continue;
        }
        // Built files reach the disk in lower case.
        const std::string bytes = bytesOf("built.skn");
        // The header is the version and the record count. Both vertices, at 0 and at 0.1 on x, lie
        // within the default bone distance of 0.5 from the part at the origin, so two records are
        // written.
        uint32_t header[2] = {};
        ASSERT_GE(bytes.size(), sizeof header) << c.mesh;
        std::memcpy(header, bytes.data(), sizeof header);
        EXPECT_EQ(header[0], 1u) << c.mesh;
        EXPECT_EQ(header[1], c.records) << c.mesh;
    }
}

// The geometries that are animated meshes follow the bundle's skeleton: its parts' at construction, its own when
// setGeometry gives it one; its own takes the texture offset as the texture scrolls.
TEST_F(AnimatedBundleTest, AnimatedMeshesTakeTheSkeletonAndTheTextureOffset) {
    ScopedGeometryTemplates geometries;
    MeshTemplateFake& trackMesh = geometries.add("TrackMesh", true);
    MeshTemplateFake& hullMesh = geometries.add("HullMesh", false);
    writeChain("rig.ske", {{"base", {}}});
    simple("Link", {"ObjectTemplate.geometry TrackMesh"});
    AnimatedBundleTemplate* t = animated("Track");
    t->createSkeleton("rig.ske");
    t->addTemplate("Link");
    t->setAnimatedTextureSpeed({0.5f, 0.0f});
    AnimatedBundle* track = bundle(t);
    ASSERT_NE(track->getSkeleton(), nullptr);
    // The bundle template names no geometry of its own, so the single mesh made so far belongs to
    // the Link part.
    ASSERT_EQ(trackMesh.meshes.size(), 1u);
    EXPECT_EQ(trackMesh.meshes[0].skeleton, track->getSkeleton()) << "the part's mesh";

    track->setGeometry("TrackMesh");
    ASSERT_EQ(trackMesh.meshes.size(), 2u);
    AnimatedMeshFake& own = trackMesh.meshes[1];
    EXPECT_EQ(own.skeleton, track->getSkeleton()) << "its own new mesh";
    track->setGeometry("HullMesh");
    EXPECT_EQ(hullMesh.meshes.size(), 1u);
    EXPECT_EQ(hullMesh.meshes[0].skeleton, nullptr) << "a mesh that is no animated mesh is not asked";

    // Going back to an earlier name makes a fresh mesh instead of reusing the old one, so the mesh
    // to watch is now the third.
    track->setGeometry("TrackMesh");
    AnimatedMeshFake& scrolled = trackMesh.meshes[2];
    // Scrolling needs a parent whose template has the engine class id and whose physics node
    // answers as an engine drive. The carrier supplies both.
    FakeEngineNode node;
    ClassTemplate engineTemplate("Engine", CID_EngineTemplate);
    auto* carrier = new PlayerObject(&engineTemplate);
    carrier->init();
    carrier->m_physicsNode = &node;
    node.owner = carrier;
    carrier->addChild(track);
    // A positive x puts the track on the side where the fake returns the factor 1.5.
    track->setRelativePosition({1.0f, 0.0f, 0.0f});
    track->updateAnimation(0.1f, 0.0f);
    EXPECT_EQ(scrolled.transformsGiven, 1);
    expectSameMatrix(scrolled.boneTransform, track->getTextureMatrix(), "the offset");
    EXPECT_EQ(scrolled.boneTransform.m[3][0], 1.5f) << "drive 2 x side 1.5 x speed 0.5";
    // The track is also in m_made, so it is detached before the carrier is destroyed. The node is
    // a local variable, so the carrier's pointer to it is cleared first too.
    carrier->removeChild(track);
    carrier->m_physicsNode = nullptr;
    carrier->destroy();
    // Called here because the fake meshes belong to the local geometries, which goes at the end of
    // this scope, before the fixture's destructor runs.
    endObjects();
}

// Reads what writeSkin wrote: the records and the bone names.
struct SkinFile {
    struct Record {
        // The fields are read one after another because the file has no padding: a record takes 12
        // + 1 + 2 + 4 + 12 = 31 bytes, which is not the size of this struct in memory.
        Vec3 vertex;
        uint8_t bones;
        uint16_t bone;
        float weight;
        Vec3 offset;
    };
    uint32_t version = 0;
    std::vector<Record> records;
    std::vector<std::string> names;
    // Becomes true only when every record and name was read and no byte is left over. Each early
    // return leaves it false, so a test must check it before trusting the counts.
    bool complete = false;

    explicit SkinFile(const std::string& bytes) {
        size_t at = 0;
        // Copies the next bytes and moves on, or returns false without moving when too few are
        // left. The reads chained with || stop at the first one that fails.
        auto take = [&](void* value, size_t size) {
            if (at + size > bytes.size()) return false;
            std::memcpy(value, bytes.data() + at, size);
            at += size;
            return true;
        };
        auto vec = [&](Vec3& v) { return take(&v.x, 4) && take(&v.y, 4) && take(&v.z, 4); };
        uint32_t count = 0;
        if (!take(&version, 4) || !take(&count, 4)) return;
        for (uint32_t i = 0; i < count; ++i) {
            Record r{};
            if (!vec(r.vertex) || !take(&r.bones, 1) || !take(&r.bone, 2) || !take(&r.weight, 4) || !vec(r.offset))
                return;
            records.push_back(r);
        }
        uint16_t boneCount = 0;
        if (!take(&boneCount, 2)) return;
        for (uint16_t i = 0; i < boneCount; ++i) {
            uint16_t length = 0;
            // The length counts the closing zero byte, so "bone0" is stored with 6 and yields 5
            // characters. A length of 0 is refused, since length - 1 would then give a bad size.
            if (!take(&length, 2) || length == 0 || at + length > bytes.size()) return;
            names.emplace_back(bytes.data() + at, length - 1);
            if (bytes[at + length - 1] != '\0') return;
            at += length;
        }
        complete = at == bytes.size();
    }
};

TEST_F(AnimatedBundleTest, TheSkinWeightsEachVertexToTheFirstBonePartInReach) {
    AnimatedBundleTemplate* t = animated("Tracks");
    t->addTemplate("Wheel");
    t->useAsBone({0.0f, 1.0f, 0.0f});
    t->setBoneOriginOffset({0.0f, 0.5f, 0.0f});
    // The second part stands 2 along x and the reach is set to 1 below, so no vertex of this test
    // is in reach of both parts.
    t->setChildMatrix(translation({2.0f, 0.0f, 0.0f}), t->addTemplate("Wheel"));
    t->useAsBone({0.0f, 0.0f, 1.0f});
    t->setCheckBoneDistance(1.0f);

    ASSERT_TRUE(t->writeSkin("tracks.skn", {{0.1f, 0.2f, 0.0f},
                                            {0.0f, -0.7f, 0.0f},
                                            {5.0f, 5.0f, 5.0f},
                                            {2.0f, -0.3f, 0.1f}}));
    const SkinFile skin(bytesOf("tracks.skn"));
    ASSERT_TRUE(skin.complete);
    EXPECT_EQ(skin.version, 1u);
    EXPECT_EQ(skin.names, (std::vector<std::string>{"bone0", "bone1"}));
    // The side is chosen by height against the part's origin. Above it the bone position is
    // subtracted: 0.2 - 1 = -0.8. Below it is added: -0.7 + 1 = 0.3. The last vertex is (0, -0.3,
    // 0.1) from the second part and lies below its origin, so adding (0, 0, 1) gives z 1.1.
    struct Expected {
        Vec3 vertex;
        uint16_t bone;
        Vec3 offset;
    } const expected[] = {
        // Above the first part's origin (0 - 0.5): hangs the bone length below the vertex.
        {{0.1f, 0.2f, 0.0f}, 0, {0.1f, -0.8f, 0.0f}},
        // Below it: the bone length above.
        {{0.0f, -0.7f, 0.0f}, 0, {0.0f, 0.3f, 0.0f}},
        // (5, 5, 5) is in reach of neither and gets no record.
        {{2.0f, -0.3f, 0.1f}, 1, {0.0f, -0.3f, 1.1f}},
    };
    // The sizes must agree before the loop, which indexes both lists. Three records from four
    // vertices also shows that the one out of reach was skipped.
    ASSERT_EQ(skin.records.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const SkinFile::Record& r = skin.records[i];
        EXPECT_EQ(r.vertex, expected[i].vertex) << i;
        EXPECT_EQ(r.bones, 1) << i;
        EXPECT_EQ(r.bone, expected[i].bone) << i;
        EXPECT_EQ(r.weight, 1.0f) << i;
        // Offsets are computed and so compared within a tolerance, while the vertices are copied
        // through and must match exactly.
        EXPECT_NEAR(r.offset.x, expected[i].offset.x, 1e-6f) << i;
        EXPECT_NEAR(r.offset.y, expected[i].offset.y, 1e-6f) << i;
        EXPECT_NEAR(r.offset.z, expected[i].offset.z, 1e-6f) << i;
    }

    // The skin reader takes the file as it was written.
    bool ok = false;
    // SkinFile above is the test's own idea of the format. Loading the same file with the engine's
    // reader shows that writer and reader agree on it as well.
    const geom::Skin read("tracks.skn", ok, nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(read.getVersion(), 1u);
    EXPECT_EQ(read.getBoneIds().size(), 2u);
    ASSERT_EQ(read.getVertices().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const geom::SkinVertex& v = read.getVertices()[i];
        EXPECT_EQ(v.position, expected[i].vertex) << i;
        ASSERT_EQ(v.influences.size(), 1u) << i;
        EXPECT_EQ(v.influences[0].bone, expected[i].bone) << i;
        EXPECT_EQ(v.influences[0].weight, 1.0f) << i;
        EXPECT_EQ(v.influences[0].offset, skin.records[i].offset) << i;
    }
}

// Three parts act as the bones of a skeleton built from them; a fourth follows bone 1, turned into the object's
// frame (x and z change sign).
TEST_F(AnimatedBundleTest, BonePartsMoveTheBonesAndBoundPartsFollowThem) {
    part("Wheel");
    part("Flag");
    AnimatedBundleTemplate* builder = animated("Builder");
    // The parts stand at x 0, 1 and 2, and the built skeleton gets its bones at those places. The
    // second template below repeats the same children, so every bone starts where its part is.
    for (int i = 0; i < 3; ++i) {
        builder->setChildMatrix(translation({static_cast<float>(i), 0.0f, 0.0f}), builder->addTemplate("Wheel"));
        builder->useAsBone({});
    }
    builder->buildSkeleton("rig.ske");

    AnimatedBundleTemplate* t = animated("Rig");
    t->createSkeleton("rig.ske");
    for (int i = 0; i < 3; ++i) {
        t->setChildMatrix(translation({static_cast<float>(i), 0.0f, 0.0f}), t->addTemplate("Wheel"));
        t->useAsBone({});
    }
    // The fourth child is bound and not used as a bone: it takes its place from bone 1, whereas
    // the wheels give theirs to the bones.
    t->addTemplate("Flag");
    t->bindToSkeletonPart("bone1");

    AnimatedBundle* rig = bundle(t);
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(rig->getSkeleton(), nullptr);
    EXPECT_NE(rig->getSkeleton(), t->getSkeleton()) << "a copy of its own";
    EXPECT_TRUE(rig->m_flags & hasDistanceUpdate);
    ASSERT_EQ(rig->getBoneBindings().size(), 1u);
    // Children are linked in the order of the template's entries, so the next sibling of the first
    // is the wheel of bone 1, and two further on is the flag.
    IObject* middle = rig->getFirstChild()->m_nextSibling;
    IObject* flag = middle->m_nextSibling->m_nextSibling;
    EXPECT_EQ(rig->getBoneBindings()[0].part, flag);

    Mat4 moved = Mat4::identity();
    // The turn of 30 degrees is there to be dropped: the bone takes the part's position and keeps
    // unturned axes.
    moved.setYawPitchRoll({30.0f, 0.0f, 0.0f});
    moved.setRow(3, {1.0f, 2.0f, 5.0f});
    middle->setRelativeTransform(moved);
    // A single update does both steps, moving the bones to their parts and then the bound part to
    // its bone. The flag therefore shows the new place at once: (1, 2, 5) becomes (-1, 2, -5).
    rig->updateAnimation(0.1f, 0.0f);

    expectSameMatrix(rig->getSkeleton()->getBones()[1].local, translation({1.0f, 2.0f, 5.0f}),
                     "the part's place without its turn");
    expectSameMatrix(rig->getSkeleton()->getBones()[2].local, translation({2.0f, 0.0f, 0.0f}), "bone 2");
    expectSameMatrix(flag->getRelativeTransform(), translation({-1.0f, 2.0f, -5.0f}), "the bound part");
    expectSameMatrix(t->getSkeleton()->getBones()[1].local, translation({1.0f, 0.0f, 0.0f}),
                     "the template's skeleton stays");

    // Bone 1 moves to (0, 0, 1) next, which would put the flag at z -1. Keeping its former place
    // shows that the update passes over a disabled part.
    flag->setFlags(disabled, 0);
    middle->setRelativeTransform(translation({0.0f, 0.0f, 1.0f}));
    rig->updateAnimation(0.1f, 0.0f);
    expectSameMatrix(flag->getRelativeTransform(), translation({-1.0f, 2.0f, -5.0f}), "a disabled part stays");
}

TEST_F(AnimatedBundleTest, APartBindingThatFindsNoPartIsFatalAtConstruction) {
    writeChain("rig.ske", {{"base", {}}});
    part("Wheel");
    AnimatedBundleTemplate* t = animated("Rig");
    t->createSkeleton("rig.ske");
    // Bound before any child has been added, so the binding belongs to no part. At construction
    // none of the one binding resolves, which gives the 0 and the 1 in the message.
    t->bindToSkeletonPart("base");
    t->addTemplate("Wheel");
    vdtest::LogCapture log({c_DTError});
    bundle(t);
    EXPECT_EQ(log.texts(c_DTError),
              (std::vector<std::string>{"animatedBundle() bindToSkeleton, all parts not found. sz=0 != 1"}));
}

TEST_F(AnimatedBundleTest, AsMainTheFirstTwoBonesPlaceTheBundleAndStatesGoToItsFirstPart) {
    AnimationStateMachine::init();
    // The state has to exist before it is asked for by name further down. It is the first one
    // created and so has index 0.
    AnimationStateMachine::getInstance()->createState("Open");
    writeChain("two.ske", {{"base", {}}, {"arm", {}}});
    writeChain("one.ske", {{"base", {}}});
    // The first part has to be an animated bundle itself, or it could not take the animation state
    // passed on to it.
    animated("Inner");
    auto* hull = dynamic_cast<BundleTemplate*>(create("Bundle", "Hull"));
    struct Case {
        const char* skeleton;
        Mat4 expected;
    } const cases[] = {
        {"two.ske", [] {
             Mat4 m = skeletonFrameMatrix();
             m.setRow(3, {1.0f, 2.0f, 0.0f});
             return m;
         }()},
        {"one.ske", translation({0.0f, 0.0f, 7.0f})},
    };
    for (const Case& c : cases) {
        AnimatedBundleTemplate* t = animated(c.skeleton);
        t->createSkeleton(c.skeleton);
        t->useSkeletonPartAsMain("ignored");
        t->addTemplate("Inner");
        // The hull template serves both rounds, so its children are cleared to make the new bundle
        // the first child again.
        hull->clearChildren();
        hull->setChildMatrix(translation({0.0f, 0.0f, 7.0f}), hull->addTemplate(c.skeleton));
        IObject* vehicle = made(hull);
        auto* main = dynamic_cast<AnimatedBundle*>(vehicle->getFirstChild());
        ASSERT_NE(main, nullptr);
        main->setBoneLocalMatrix(0, translation({1.0f, 0.0f, 0.0f}));
        main->setBoneLocalMatrix(1, translation({0.0f, 2.0f, 0.0f}));
        // Indexes outside the skeleton must be ignored; a 9 in the result would give away a write
        // that went through. For the skeleton with one bone, index 1 above is out of range too.
        main->setBoneLocalMatrix(5, translation({9.0f, 9.0f, 9.0f}));
        main->setBoneLocalMatrix(-1, translation({9.0f, 9.0f, 9.0f}));
        main->updateAnimation(0.0f, 0.0f);
        expectSameMatrix(main->getRelativeTransform(), c.expected, c.skeleton);

        main->setAnimationStateByName("open");
        // As main, the bundle passes the state on and keeps none itself. The name matches without
        // regard to case, and receiving a state turns on distance updates for the first part.
        EXPECT_EQ(main->getAnimationState(), nullptr) << c.skeleton;
        auto* first = dynamic_cast<AnimatedBundle*>(main->getFirstChild());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->getAnimationState(), nullptr) << c.skeleton;
        EXPECT_EQ(first->getAnimationState()->getStateIndex(), 0);
        EXPECT_TRUE(first->m_flags & hasDistanceUpdate);
    }
}

TEST_F(AnimatedBundleTest, AnAnimationStateByNameAndTheGeometrySwitch) {
    AnimationStateMachine::init();
    // States are numbered in order of creation, so "Closed" is 0 and "Open" is 1 in the checks
    // below.
    AnimationStateMachine::getInstance()->createState("Closed");
    AnimationStateMachine::getInstance()->createState("Open");
    AnimatedBundleTemplate* t = animated("Door");
    t->setAnimationState("Open");
    AnimatedBundle* door = bundle(t);
    ASSERT_NE(door->getAnimationState(), nullptr) << "the template's state at construction";
    EXPECT_EQ(door->getAnimationState()->getStateIndex(), 1);
    EXPECT_EQ(door->getAnimationState()->m_lastUpdatedState, 1) << "entered at once";
    // An unknown name leaves the current state in place instead of clearing it.
    door->setAnimationStateByName("Nowhere");
    EXPECT_EQ(door->getAnimationState()->getStateIndex(), 1);
    door->setAnimationStateByName("CLOSED");
    EXPECT_EQ(door->getAnimationState()->getStateIndex(), 0);

    AnimatedBundle* plain = bundle(animated("Plain"));
    EXPECT_EQ(plain->getAnimationState(), nullptr);
    EXPECT_FALSE(plain->m_flags & hasDistanceUpdate) << "no skeleton, state or IK entries";
    plain->setGeometry("");
    EXPECT_TRUE(plain->m_flags & disabled);
    plain->setGeometry("SomeMesh");
    EXPECT_FALSE(plain->m_flags & disabled);
    // Asked through the IObject base, the query must return the address of the IAnimatedBundle
    // base of the same object, since the two bases need not share one.
    EXPECT_EQ(queryAs<IAnimatedBundle>(static_cast<IObject*>(plain), IID_IAnimatedBundle),
              static_cast<IAnimatedBundle*>(plain));
}

TEST_F(AnimatedBundleTest, TheTextureScrollsByTheEngineDriveOnEachSide) {
    AnimatedBundleTemplate* t = animated("Track");
    t->setAnimatedTextureSpeed({0.5f, -1.0f});
    ClassTemplate engineTemplate("Engine", CID_EngineTemplate);
    ClassTemplate otherTemplate("Hull", CID_BundleTemplate);
    // The offset grows by drive x side factor x speed in each update. On the right that is 2 * 1.5
    // * 0.5 = 1.5 for x, so 3 after two updates, and -3 for y, so -6. On the left the factor 0.5
    // gives 0.5 and -1 an update. The time step of 0.1 does not enter.
    struct Case {
        const char* name;
        ClassTemplate* ownerTemplate;
        float side;
        Vec2 afterTwo;
    } const cases[] = {
        {"right of the engine", &engineTemplate, 1.0f, {3.0f, -6.0f}},
        {"left of the engine", &engineTemplate, -1.0f, {1.0f, -2.0f}},
        {"on something else", &otherTemplate, 1.0f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        FakeEngineNode node;
        auto* carrier = new PlayerObject(c.ownerTemplate);
        carrier->init();
        carrier->m_physicsNode = &node;
        node.owner = carrier;
        AnimatedBundle* track = bundle(t);
        carrier->addChild(track);
        track->setRelativePosition({c.side, 0.0f, 0.0f});
        track->updateAnimation(0.1f, 0.0f);
        track->updateAnimation(0.1f, 0.0f);
        EXPECT_EQ(track->getTextureMatrix().m[3][0], c.afterTwo.x) << c.name;
        EXPECT_EQ(track->getTextureMatrix().m[3][1], c.afterTwo.y) << c.name;
        // Detached first because the fixture destroys the track later through m_made, and the
        // carrier must not take it along. Clearing the node pointer keeps the carrier away from a
        // local variable.
        carrier->removeChild(track);
        carrier->m_physicsNode = nullptr;
        carrier->destroy();
    }
    // With no parent there is no engine to ask, so the matrix stays as it began.
    AnimatedBundle* alone = bundle(t);
    alone->updateAnimation(0.1f, 0.0f);
    expectSameMatrix(alone->getTextureMatrix(), Mat4::identity(), "without a parent");
}

// A steering wheel on a vehicle puts the hand of the soldier driving it on its rim. The bone cache lives in the
// template, so soldiers whose skeletons hold the hand at other indexes must each get their own.
TEST_F(AnimatedBundleTest, IKTargetsGoToTheOperatingSoldiersSkeletonInItsFrame) {
    writeChain("arm.ske", {{"shoulder", {0.0f, 1.5f, 0.0f}}, {"elbow", {0.0f, -0.3f, 0.0f}}, {"hand", {0.0f, -0.3f, 0.0f}}});
    writeChain("long.ske", {{"root", {}}, {"shoulder", {}}, {"elbow", {}}, {"hand", {}}});
    bool ok = false;
    // Loaded directly and owned by the test, so the fake soldier can be switched from one to the
    // other. The hand is bone 2 in the first and bone 3 in the second.
    Skeleton arm("arm.ske", ok);
    ASSERT_TRUE(ok);
    Skeleton longArm("long.ske", ok);
    ASSERT_TRUE(ok);

    AnimatedBundleTemplate* wheel = animated("SteeringWheel");
    wheel->addSkeletonIK("hand", {0.0f, 0.0f, 0.1f}, {90.0f, 0.0f, 0.0f});
    // Neither skeleton has a bone of this name. The entry must add no target and must not keep the
    // one for the hand from being placed.
    wheel->addSkeletonIK("tail", {}, {});
    auto* hull = dynamic_cast<BundleTemplate*>(create("Bundle", "Car"));
    hull->setChildMatrix(translation({0.0f, 1.0f, 1.0f}), hull->addTemplate("SteeringWheel"));
    // Made with new and not through made, so the test destroys it itself. The car at x 10 and the
    // child entry at (0, 1, 1) put the wheel at (10, 1, 1).
    auto* car = new FakePosition(hull);
    car->init();
    car->setTransform(translation({10.0f, 0.0f, 0.0f}));
    auto* steering = dynamic_cast<AnimatedBundle*>(car->getFirstChild());
    ASSERT_NE(steering, nullptr);
    EXPECT_TRUE(steering->m_flags & hasDistanceUpdate);

    ClassTemplate soldierTemplate("Soldier", CID_VDSoldierTemplate);
    ClassTemplate civilianTemplate("Civilian", CID_BundleTemplate);
    auto* soldier = new FakeSoldier(&soldierTemplate);
    soldier->init();
    soldier->setTransform(translation({10.0f, 0.0f, -1.0f}));
    // The same C++ class as the soldier and with a skeleton at hand, so that the template's class
    // id alone decides that it gets no target.
    auto* civilian = new FakeSoldier(&civilianTemplate);
    civilian->init();
    civilian->skeleton = &arm;
    TestGamePlayer driver(1, "driver", 1);

    // Nothing is placed while any link is missing.
    struct Missing {
        const char* name;
        IPlayer* player;
        IObject* seated;
        Skeleton* skeleton;
    } const missing[] = {
        {"no player", nullptr, soldier, &arm},
        {"no soldier", &driver, nullptr, &arm},
        {"not a soldier", &driver, civilian, &arm},
        {"no skeleton", &driver, soldier, nullptr},
    };
    // Each row breaks one link of the chain from the player to the seated object, its class and
    // its skeleton, and leaves the others whole. The arm's target list must stay empty throughout.
    for (const Missing& m : missing) {
        car->player = m.player;
        car->seated = m.seated;
        soldier->skeleton = m.skeleton;
        steering->updateAnimation(0.0f, 0.0f);
        EXPECT_TRUE(arm.getIKEntries().empty()) << m.name;
    }

    car->player = &driver;
    car->seated = soldier;
    struct Turn {
        Skeleton* skeleton;
        int32_t handIndex;
    } const turns[] = {{&arm, 2}, {&longArm, 3}, {&arm, 2}};
    // Returning to the first skeleton matters as much as leaving it. An index of 2 kept from the
    // arm would pick the elbow in the long skeleton, and a 3 kept from that one lies beyond the
    // arm's three bones.
    for (const Turn& turn : turns) {
        soldier->skeleton = turn.skeleton;
        // Cleared before the update so that the count of one below comes from this round alone.
        turn.skeleton->clearIKTargets();
        steering->updateAnimation(0.0f, 0.0f);
        const std::vector<animationTools::IKEntry>& targets = turn.skeleton->getIKEntries();
        ASSERT_EQ(targets.size(), 1u) << turn.handIndex;
        EXPECT_EQ(targets[0].boneIndex, turn.handIndex);
        // (0, 0, 0.1) on the wheel at (10, 1, 1), seen from the soldier at (10, 0, -1).
        EXPECT_NEAR(targets[0].target.x, 0.0f, 1e-5f);
        EXPECT_NEAR(targets[0].target.y, 1.0f, 1e-5f);
        EXPECT_NEAR(targets[0].target.z, 2.1f, 1e-5f);
        // Neither the wheel, the car nor the soldier is turned, so the target's orientation is the
        // one given to addSkeletonIK.
        Mat4 turned = Mat4::identity();
        turned.setYawPitchRoll({90.0f, 0.0f, 0.0f});
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(targets[0].orientation.m[axis][0], turned.m[axis][0], 1e-5f);
            EXPECT_NEAR(targets[0].orientation.m[axis][2], turned.m[axis][2], 1e-5f);
        }
    }
    EXPECT_EQ(wheel->getIKEntries()[1].boneIndexCache, -2) << "a bone no soldier has is given up";

    // The objects point at templates, skeletons and a player that are local to this test, so they
    // are destroyed and deleted here, before those locals go out of scope.
    car->destroy();
    soldier->destroy();
    civilian->destroy();
    objects->deleteKilledObjects();
}

}  // namespace
}  // namespace animatedbundletest
}  // namespace worldtest
