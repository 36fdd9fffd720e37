// The world as the AI asks about it: what a view holds, whether a line of sight is free, what stands below a
// point, and the ground, water and gravity it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/Information.h"
#include "AI/VDEnvironment.h"
#include "Engine/Rend/Frustum.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/NeutralWeapon.h"
#include "support/RestoreGlobal.h"

namespace vdenvironmenttest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Frustum;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;
using testsupport::BoxCollisionMesh;

// The test terrain's ground.
constexpr float c_ground = 10.0f;

// Gives each test its own world and its own collision shapes, so nothing placed in one test is
// seen by another. Tests place objects through the world helper, or through boxed() when a line or
// a surface point has to meet real geometry, and then put their questions to env().
class VDEnvironmentTest : public ::testing::Test {
protected:
    VDEnvironment& env() { return *vdEnvironment; }

    // An object of the template with a collision box of the half extents as its geometry.
    IObject* boxed(const std::string& name, const Vec3& at, const Vec3& half, int32_t side = 0) {
        IObject* object = w.place(name, at, side);
        // Adding at the end of a deque does not move its elements, so the interface pointer the
        // object keeps stays valid while later shapes are added.
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&m_shapes.emplace_back(half));
        // The object was placed before it had this geometry, so its radius is marked as changed.
        object->setFlags(kesk::orn2::world::radiusChanged, 0);
        return object;
    }

    // Before the world, which still reads its objects' shapes as it ends.
    std::deque<BoxCollisionMesh> m_shapes;
    AIWorld w;
};

// ---- lines of sight ----

TEST_F(VDEnvironmentTest, ALineIsBlockedByTheGroundAndByObjectsNotExcluded) {
    w.kind("wall", {AIObjectPlugInType::Physical}, {"hasCollisionPhysics 1"});
    // A wall 2 wide and deep and 10 high standing from y 15 to 25 at the origin; its bounding sphere reaches
    // farther to the side than the box.
    IObject* wall = boxed("wall", Vec3(0, 20, 0), Vec3(1, 5, 1));
    AIObject* wallAI = AIWorld::ai(wall);
    // The line and shot tests make this call after the last shape is attached and before the first
    // query.
    w.world.objects->updateCullers();
    ASSERT_NE(wallAI, nullptr);

    enum Exclude { nothing, theWall, aNullEntry };
    struct Case {
        const char* name;
        Vec3 from, to;
        Exclude exclude;
        bool reduced;
        bool blocked;
    };
    // The box's half extents of 1, 5 and 1 put its corners about 5.2 from the centre (the root of
    // 27). A line at z 1.5 misses the box but crosses that sphere, so it is blocked in the reduced
    // test alone; at z 8 it clears both. The line dipping from 12 to 8 goes under the ground of 10
    // halfway, while one that ends exactly at 10 is free.
    const Case cases[] = {
        {"over open ground", Vec3(-10, 12, 20), Vec3(10, 12, 20), nothing, false, false},
        {"through the wall", Vec3(-10, 20, 0), Vec3(10, 20, 0), nothing, false, true},
        {"through the wall, reduced", Vec3(-10, 20, 0), Vec3(10, 20, 0), nothing, true, true},
        {"through the excluded wall", Vec3(-10, 20, 0), Vec3(10, 20, 0), theWall, false, false},
        {"through the excluded wall, reduced", Vec3(-10, 20, 0), Vec3(10, 20, 0), theWall, true, false},
        {"a null entry excludes nothing", Vec3(-10, 20, 0), Vec3(10, 20, 0), aNullEntry, false, true},
        {"past the box but through its sphere", Vec3(-10, 20, 1.5f), Vec3(10, 20, 1.5f), nothing, false, false},
        {"past the box but through its sphere, reduced", Vec3(-10, 20, 1.5f), Vec3(10, 20, 1.5f), nothing, true,
         true},
        {"well clear of the wall, reduced", Vec3(-10, 20, 8), Vec3(10, 20, 8), nothing, true, false},
        {"dipping under the ground", Vec3(-10, 12, 20), Vec3(10, 8, 20), nothing, false, true},
        {"ending on the ground", Vec3(-10, 12, 20), Vec3(10, c_ground, 20), nothing, false, false},
        {"starting just under the ground", Vec3(-10, 9, 20), Vec3(10, 12, 20), nothing, false, true},
        {"straight down onto the ground", Vec3(5, 30, 20), Vec3(5, c_ground, 20), nothing, false, false},
        {"no length", Vec3(0, 20, 0), Vec3(0, 20, 0), nothing, false, false},
    };
    for (const Case& c : cases) {
        std::vector<AIObject*> exclude;
        if (c.exclude == theWall) exclude.push_back(wallAI);
        if (c.exclude == aNullEntry) exclude.push_back(nullptr);
        // The exclusion list is empty for the cases that exclude nothing, which keeps them apart
        // from the case with a list holding just a null.
        EXPECT_EQ(env().isLineBlocked(c.from, c.to, exclude, c.reduced, 1.0f, 0), c.blocked) << c.name;
    }
}

TEST_F(VDEnvironmentTest, AShotsArcHasALineOfFireWhereNeitherOfItsHalvesIsBlocked) {
    w.kind("wall", {AIObjectPlugInType::Physical}, {"hasCollisionPhysics 1"});
    // The wall of the line test above, 2 wide and deep from y 15 to 25 at the origin, and a low crate from y 10 to
    // 12 on the ground at z 40.
    AIObject* wall = AIWorld::ai(boxed("wall", Vec3(0, 20, 0), Vec3(1, 5, 1)));
    // The crate shares the wall's template and differs in its shape and place. It is not in any
    // exclusion list, so it can block every shot that meets it.
    boxed("wall", Vec3(0, 11, 40), Vec3(1, 1, 1));
    w.world.objects->updateCullers();
    ASSERT_NE(wall, nullptr);
    struct Case {
        const char* name;
        float speed;
        bool thrown;
        Vec3 from, to;
        bool excludeWall;
        bool clear;
    };
    // A level throw reaches at most the speed squared over gravity. At 5 a second that is 25 over
    // gravity, short of the 20 needed once gravity exceeds 1.25; that case lies at z 60, clear of
    // wall and crate, so the reach alone decides it. A shot at 100 covers the 20 in about 0.2
    // seconds and hardly drops, so at height 11 it runs into the crate.
    const Case cases[] = {
        {"a fast shot over open ground", 100, false, Vec3(-10, 12, 20), Vec3(10, 12, 20), false, true},
        {"a fast shot into the wall", 100, false, Vec3(-10, 20, 0), Vec3(10, 20, 0), false, false},
        {"a fast shot through the excluded wall", 100, false, Vec3(-10, 20, 0), Vec3(10, 20, 0), true, true},
        {"a fast shot into the low crate", 100, false, Vec3(-10, 11, 40), Vec3(10, 11, 40), false, false},
        // At 20 a second under the world's gravity a throw over 20 rises 2 or more at its middle: both halves pass
        // over the crate.
        {"a throw over the low crate", 20, true, Vec3(-10, 11, 40), Vec3(10, 11, 40), false, true},
        {"a throw too slow to reach", 5, true, Vec3(-10, 20, 60), Vec3(10, 20, 60), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::NeutralWeapon weapon;
        weapon.weaponTemplate.m_exitVelocity = c.speed;
        weapon.weaponTemplate.setThrown(c.thrown);
        std::vector<AIObject*> exclude;
        if (c.excludeWall) exclude.push_back(wall);
        EXPECT_EQ(env().hasLineOfFire(&weapon, c.from, c.to, exclude), c.clear);
    }
    // Without a weapon there is no line of fire, even along the open line that is clear in the
    // first case.
    EXPECT_FALSE(env().hasLineOfFire(nullptr, Vec3(-10, 12, 20), Vec3(10, 12, 20), {}));
}

TEST_F(VDEnvironmentTest, ExcludingAVehicleExcludesItsParts) {
    w.kind("hatch", {AIObjectPlugInType::Physical}, {"hasCollisionPhysics 1"});
    w.kind("tank", {AIObjectPlugInType::Unit}, {"hasCollisionPhysics 1", "addTemplate hatch"}, "Bundle");
    // The hull is kept tiny so that the line at z 1 can be stopped by the hatch and not by the
    // hull.
    IObject* tank = boxed("tank", Vec3(0, 20, 0), Vec3(0.1f, 0.1f, 0.1f), 1);
    IObject* hatch = tank->getFirstChild();
    ASSERT_NE(hatch, nullptr);
    hatch->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&m_shapes.emplace_back(Vec3(2, 2, 2)));
    // The hatch got its box after boxed() had marked the tank, so the root is marked again: its
    // extent must now take in the part.
    tank->setFlags(kesk::orn2::world::radiusChanged, 0);
    w.world.objects->updateCullers();
    // Along x, wide of the hull's own box but through the hatch around it.
    const Vec3 from(-10, 20, 1), to(10, 20, 1);
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full");
        EXPECT_TRUE(env().isLineBlocked(from, to, {}, reduced, 1.0f, 0));
        // The list names the tank alone. The hatch that blocks the line has to be matched to it
        // through its vehicle.
        EXPECT_FALSE(env().isLineBlocked(from, to, {AIWorld::ai(tank)}, reduced, 1.0f, 0));
    }
}

// ---- what a view holds ----

// A point's place in a view worked out from the view's axes alone: +1 well inside, -1 well outside, 0 too near
// a boundary to call.
int sideOfView(const Vec3& p, const Mat4& eye, float fov, float aspect, float nearPlane, float farPlane) {
    // Rows 0 to 2 of the eye are its right, up and forward axes and row 3 its position, so the
    // three dot products give the point in the view's own frame, z being its depth. The axes must
    // have unit length for these to be distances.
    const Vec3 d = kesk::orn2::sub(p, eye.row(3));
    const float x = kesk::orn2::dot(d, eye.row(0));
    const float y = kesk::orn2::dot(d, eye.row(1));
    const float z = kesk::orn2::dot(d, eye.row(2));
    // Half the view's width per unit of depth; the aspect scales it to half the height. With a
    // spread of 1 and an aspect of 0.5, a point at depth 10 may lie up to 10 to the side and 5 up
    // or down. A point behind the eye has a negative depth and already fails at the near plane.
    const float spread = std::tan(0.5f * fov);
    // How far inside the nearest boundary the point is; negative outside.
    const float inside = std::min({z - nearPlane, farPlane - z, z * spread - std::fabs(x),
                                   z * spread * aspect - std::fabs(y)});
    if (inside > 0.01f) return 1;
    if (inside < -0.01f) return -1;
    return 0;
}

// Yaw 0 and pitch 0 look along +z with +x to the right and +y up; a positive pitch looks up. The
// right axis is built from the yaw alone, so it stays level and of unit length even when the view
// is nearly vertical and a cross product with the world's up would shrink towards zero.
Mat4 eyeAt(const Vec3& at, float yaw, float pitch) {
    const Vec3 forward(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
    const Vec3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
    const Vec3 up = kesk::orn2::cross(forward, right);
    Mat4 m = Mat4::fromRows(right, up, forward);
    m.setRow(3, at);
    return m;
}

// Accepts objects by their getId(). The view test hands it numbers from 0 to 3, the range of sides
// it places its markers with.
class OnSide final : public AIObjectFilter {
public:
    explicit OnSide(int32_t side) : m_side(side) {}
    bool accept(AIObject& object) override { return object.getId() == m_side; }

private:
    int32_t m_side;
};

// Compares the frustum query with sideOfView(), a separate calculation, for every placed object in
// 200 random views.
TEST_F(VDEnvironmentTest, AViewHoldsTheLivingAIObjectsInsideIt) {
    w.kind("marker", {AIObjectPlugInType::Physical});
    w.objectTemplate("rock", "");
    // The fixed seed makes the same build draw the same scene and views on each run, so a failing
    // view can be reproduced from its number.
    std::mt19937 random(104);
    std::uniform_real_distribution<float> spot(-100.0f, 100.0f);
    std::vector<IObject*> placed;
    for (int i = 0; i < 60; ++i) {
        IObject* object = w.place("marker", Vec3(spot(random), spot(random), spot(random)), i % 4);
        // Disables six of the sixty markers, 3, 13 and so on up to 53; they must be left out even
        // when they are inside the view.
        if (i % 10 == 3) object->setFlags(kesk::orn2::world::disabled, 0);
        placed.push_back(object);
    }
    // The rocks come from a template without AI plug-ins. They stand among the markers as objects
    // the query has to leave out.
    for (int i = 0; i < 10; ++i) placed.push_back(w.place("rock", Vec3(spot(random), spot(random), spot(random))));

    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int seen = 0;
    for (int view = 0; view < 200; ++view) {
        SCOPED_TRACE("view " + std::to_string(view));
        // Between 0.3 and 2.5 radians, so half the angle stays below a right angle and its tangent
        // in sideOfView() remains finite and positive.
        const float fov = 0.3f + 2.2f * unit(random);
        const float aspect = 0.5f + unit(random);
        const float farPlane = 20.0f + 280.0f * unit(random);
        // Steep views too, nearly straight up or down.
        const Mat4 eye = eyeAt(Vec3(spot(random), spot(random), spot(random)), 6.2831855f * unit(random),
                               -1.55f + 3.1f * unit(random));
        Frustum frustum;
        frustum.setPerspective(fov, aspect, 1.0f, farPlane);
        frustum.setTransform(eye);
        // Every third view filters by a side, the others pass no filter; -1 stands for none.
        const int32_t side = view % 3 == 0 ? int32_t(view % 4) : -1;
        OnSide onSide(side);
        std::vector<AIObject*> got;
        env().getObjectsInFrustum(got, frustum, side >= 0 ? &onSide : nullptr);
        for (IObject* object : placed) {
            AIObject* ai = AIWorld::ai(object);
            const int where = sideOfView(object->getPosition(), eye, fov, aspect, 1.0f, farPlane);
            // This close to a boundary, rounding may put the point on either side, so no answer is
            // demanded.
            if (where == 0) continue;
            const bool wanted = ai && where > 0 && !(object->m_flags & kesk::orn2::world::disabled) &&
                                (side < 0 || ai->getId() == side);
            // A count of exactly one is required, so an object reported twice fails as well as one
            // that is missing.
            const bool found = ai && std::count(got.begin(), got.end(), ai) == 1;
            EXPECT_EQ(found, wanted) << "object at " << object->getPosition().x << " " << object->getPosition().y
                                     << " " << object->getPosition().z;
            seen += wanted;
        }
        // The loop above looks up the placed objects one by one; this bound also catches extra
        // entries, since there are just 60 markers to return.
        EXPECT_LE(got.size(), size_t(60));
    }
    // If the views were all empty, the comparisons above could pass without a single object having
    // been found.
    EXPECT_GT(seen, 50) << "the views held something";
}

// ---- what stands below ----

class Heavier final : public InformationFilter {
public:
    // Reads the weight in the side's information, which the test below raises for one soldier, so
    // the filter has something to tell the soldiers apart by.
    bool accept(Information& information) override { return information.getWeight() > 0.5f; }
};

TEST_F(VDEnvironmentTest, BelowAPointAreTheSidesObjectsWithinTheRadiusAndNoHigher) {
    w.kind("soldier", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    w.kind("crate", {AIObjectPlugInType::Physical});
    struct Placed {
        const char* name;
        const char* kind;
        Vec3 at;
        int32_t side;
        bool disabled;
    };
    // The query is made from (0, 12, 0) with a radius of 5. An offset of 3 and 3 is about 4.2 away
    // on the ground and inside, 4 and 4 is about 5.7 and outside. A soldier at height 12 still
    // counts as below, one at 13 does not. The remaining entries each differ in one respect: side,
    // disabled flag or kind.
    const Placed layout[] = {
        {"under", "soldier", Vec3(0, 10, 0), 1, false},
        {"inside the radius", "soldier", Vec3(3, 10, 3), 1, false},
        {"outside the radius", "soldier", Vec3(4, 10, 4), 1, false},
        {"level with the point", "soldier", Vec3(1, 12, 0), 1, false},
        {"above the point", "soldier", Vec3(1, 13, 0), 1, false},
        {"another side", "soldier", Vec3(0, 10, 1), 2, false},
        {"disabled", "soldier", Vec3(0, 10, 2), 1, true},
        {"crate", "crate", Vec3(1, 10, 1), 1, false},
    };
    std::vector<AIObject*> objects;
    for (const Placed& p : layout) {
        IObject* object = w.place(p.kind, p.at, p.side);
        if (p.disabled) object->setFlags(kesk::orn2::world::disabled, 0);
        objects.push_back(AIWorld::ai(object));
    }
    // Adds a bot's weight to side 1's information on "inside the radius" alone, so that is the one
    // soldier the filtered case expects.
    w.info(objects[1], 1)->addBotWeight();

    auto names = [&](const std::vector<uint32_t>& handles) {
        std::vector<std::string> out;
        for (uint32_t handle : handles) {
            Information* information = w.table.resolve(handle);
            EXPECT_NE(information, nullptr);
            if (!information) continue;
            // Information is held per side, so the right object is not enough: the handle must be
            // the one side 1 has for it.
            EXPECT_EQ(handle, information->getObject()->getInformationHandle(1)) << "the side's own handle";
            // The objects were collected in the layout's order, so the position found here is also
            // the index of the name.
            const auto at = std::find(objects.begin(), objects.end(), information->getObject());
            out.push_back(layout[at - objects.begin()].name);
        }
        // The order in which the query reports objects is not checked. The expected lists
        // therefore have to be written in alphabetical order.
        std::sort(out.begin(), out.end());
        return out;
    };
    struct Case {
        const char* name;
        bool units;
        bool filtered;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"units", true, false, {"inside the radius", "level with the point", "under"}},
        {"the others", false, false, {"crate"}},
        {"filtered", true, true, {"inside the radius"}},
    };
    for (const Case& c : cases) {
        Heavier heavier;
        std::vector<uint32_t> found;
        // With units set the query returns the soldiers, whose template has the Unit plug-in;
        // without it, the crate, which lacks that plug-in.
        env().getObjectsBelow(found, Vec3(0, 12, 0), 5.0f, 1, c.units, c.filtered ? &heavier : nullptr);
        EXPECT_EQ(names(found), c.expected) << c.name;
    }
}

// ---- points on a surface ----

// A box 2 × 4 × 6 at (50, 20, 30): with its twelve faces every point lies on one of its sides, with only its
// corners a corner, and without a mesh the object's place; the local point is the world point in its frame.
TEST_F(VDEnvironmentTest, ASurfacePointLiesOnTheObjectsCollisionMesh) {
    w.kind("crate", {AIObjectPlugInType::Physical});
    const Vec3 at(50, 20, 30), half(1, 2, 3);
    enum Mesh { faces, cornersOnly, none };
    for (const Mesh mesh : {faces, cornersOnly, none}) {
        SCOPED_TRACE(int(mesh));
        IObject* object = mesh == none ? w.place("crate", at) : boxed("crate", at, half);
        // The last shape is the one boxed() has just added. In the corners mode its face levels
        // stay as constructed.
        if (mesh == faces) m_shapes.back().faceLevels = {BoxCollisionMesh::faces()};
        AIObject* ai = AIWorld::ai(object);
        bool sawEachSide[6] = {};
        // If the twelve faces are equally likely, two make up each side, and the chance of missing
        // a given side in 200 draws is 5/6 to the power of 200, about 1e-16. The check that each
        // side comes up can thus rely on random points.
        for (int i = 0; i < 200; ++i) {
            Vec3 world, local;
            env().getRandomSurfacePoint(world, local, ai);
            // The object is placed without a rotation, so its frame differs from the world's by
            // its position alone.
            EXPECT_NEAR(world.x, local.x + at.x, 1e-4f);
            EXPECT_NEAR(world.y, local.y + at.y, 1e-4f);
            EXPECT_NEAR(world.z, local.z + at.z, 1e-4f);
            if (mesh == none) {
                EXPECT_EQ(local.x, 0.0f);
                EXPECT_EQ(world.y, at.y);
                continue;
            }
            const float l[3] = {local.x, local.y, local.z}, h[3] = {half.x, half.y, half.z};
            int onSides = 0, inside = 0;
            for (int a = 0; a < 3; ++a) {
                // The point touches a side where its coordinate equals the half extent, within a
                // small tolerance for rounding.
                if (std::fabs(std::fabs(l[a]) - h[a]) < 1e-4f) {
                    ++onSides;
                    // Two entries per axis, the negative side first: x at -1 marks entry 0, z at
                    // +3 marks entry 5.
                    sawEachSide[2 * a + (l[a] > 0 ? 1 : 0)] = true;
                }
                if (std::fabs(l[a]) <= h[a] + 1e-4f) ++inside;
            }
            EXPECT_EQ(inside, 3);
            if (mesh == faces) {
                // At least one, not exactly one: a point on an edge touches two sides and a point
                // at a corner three.
                EXPECT_GE(onSides, 1);
            } else {
                EXPECT_EQ(onSides, 3);
            }
        }
        if (mesh == faces) {
            for (bool saw : sawEachSide) EXPECT_TRUE(saw) << "each side comes up";
        }
    }
}

// ---- the ground ----

TEST_F(VDEnvironmentTest, TheGroundWaterAndGravityComeFromTheWorldOrAFlatDefault) {
    w.world.terrain.waterLevel = 18.0f;
    w.world.terrain.material = 7;
    w.world.terrain.normal = Vec3(0, 0.8f, 0.6f);
    struct Case {
        const char* name;
        bool withTerrain;
        float height, heightAbove, water;
        int32_t material;
        Vec3 normal;
    };
    // The height above the ground is that of the point, 25, less the ground's: 15 over the
    // terrain's 10, and 25 over the flat default at 0. Without terrain the water lies at the
    // lowest float, so no ordinary height is under it, and the normal points straight up.
    const Case cases[] = {
        {"the world's terrain", true, c_ground, 15.0f, 18.0f, 7, Vec3(0, 0.8f, 0.6f)},
        {"no terrain", false, 0.0f, 25.0f, -std::numeric_limits<float>::max(), 0, Vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the terrain pointer back at the end of each pass, so the null of the second case
        // does not outlast it.
        vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> ground(kesk::orn2::geom::terrain,
                                                                 c.withTerrain ? kesk::orn2::geom::terrain : nullptr);
        EXPECT_EQ(env().getHeight(3, 4), c.height);
        EXPECT_EQ(env().getHeightAbove(Vec3(3, 25, 4)), c.heightAbove);
        EXPECT_EQ(env().getWaterHeight(3, 4), c.water);
        EXPECT_EQ(env().getMaterial(3, 4), c.material);
        Vec3 normal;
        EXPECT_EQ(env().getHeightAndNormal(3, 4, &normal), c.height);
        EXPECT_EQ(normal, c.normal);
        // The normal is optional: a null pointer must still yield the height.
        EXPECT_EQ(env().getHeightAndNormal(3, 4, nullptr), c.height);
        env().getNormal(3, 4, normal);
        EXPECT_EQ(normal, c.normal);
    }
    EXPECT_EQ(env().getGravity(), w.world.system->getGravity());
    EXPECT_LT(env().getGravity(), 0.0f);
    // Takes the physics system away for the last check, where gravity must read as zero. The
    // pointer is restored when the test body ends, before the fixture's world is torn down.
    vdtest::RestoreGlobal<kesk::orn2::world::IPhysicsSystem*> noPhysics(kesk::orn2::world::basicPhysicsSystem,
                                                                        nullptr);
    EXPECT_EQ(env().getGravity(), 0.0f);
}

// The first call lacks a target and the second an attacker. The third has both, but its reference
// was default constructed and names no player, so it is refused as well.
TEST_F(VDEnvironmentTest, DamageNeedsATargetAnAttackerWithAPlayerAndAGame) {
    w.kind("crate", {AIObjectPlugInType::Physical});
    AIObject* crate = AIWorld::ai(w.place("crate", Vec3()));
    AIPlayerRef nobody;
    EXPECT_FALSE(env().damageObject(nullptr, &nobody, 10.0f));
    EXPECT_FALSE(env().damageObject(w.info(crate, 1), nullptr, 10.0f));
    EXPECT_FALSE(env().damageObject(w.info(crate, 1), &nobody, 10.0f));
}

}  // namespace
}  // namespace vdenvironmenttest
