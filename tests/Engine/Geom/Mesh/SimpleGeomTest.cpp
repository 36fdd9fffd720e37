/*
 * Checks a simple geometry against the template that makes it: the script text each of them saves,
 * which template settings reach geometries already made, and the box, radius and world matrix
 * derived from the scale. A geometry takes its values from the template on creation and afterwards
 * saves just those that differ from the template's present ones. Tesselation is the exception,
 * since the template passes a change on to its living geometries. A geometry holds a reference on
 * its template, which the count check relies on.
 */
#include "Engine/Geom/Mesh/SimpleGeom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/RefPtr.h"
#include "../Collision/CollisionStreamFixture.h"

namespace simplegeomtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;

// The pointer goes through the interface before it becomes the class, because that is the type the
// id asks for. adopt takes over the creation's reference without adding one, and the count of 2 in
// the tesselation test depends on that.
RefPtr<SimpleGeomTemplate> makeTemplate(const std::string& name) {
    auto t = RefPtr<SimpleGeomTemplate>::adopt(static_cast<SimpleGeomTemplate*>(
        static_cast<ISimpleGeomTemplate*>(createObject<SimpleGeomTemplate>(IID_ISimpleGeomTemplate, 0))));
    t->setName(name);
    return t;
}

RefPtr<SimpleGeom> makeGeometry(SimpleGeomTemplate& t) {
    return RefPtr<SimpleGeom>::adopt(static_cast<SimpleGeom*>(static_cast<ISimpleGeom*>(t.createGeometry())));
}

template <typename S>
std::string saved(S& saveable) {
    collisionstreamfixture::Stream out;
    EXPECT_TRUE(saveable.saveAsScript(&*out));
    const auto bytes = collisionstreamfixture::contents(out);
    return std::string(bytes.begin(), bytes.end());
}

TEST(SimpleGeomTest, TheTemplateSavesFiveLinesAndAGeometryWhatDiffersFromIt) {
    auto t = makeTemplate("ball");
    EXPECT_EQ(saved(*t),
              "GeometryTemplate.create SimpleGeom ball\nGeometryTemplate.type Sphere\nGeometryTemplate.shader \n"
              "GeometryTemplate.color 1/1/1\nGeometryTemplate.scale 1/1/1\n");
    auto g = makeGeometry(*t);
    EXPECT_EQ(saved(*g), "") << "made from an unchanged template";

    // The template's later changes stay in the template; the geometry then differs and says so.
    t->setColor(Vec3(1, 0.5f, 0));
    t->setType(SGT_Plane);
    EXPECT_EQ(g->getColor(), Vec3(1, 1, 1));
    // Compared with the template as it is now: Sphere against Plane and 1/1/1 against 1/0.5/0 are
    // written, while the equal scale and shader are left out.
    EXPECT_EQ(saved(*g), "Object.geometry.type Sphere\nObject.geometry.color 1/1/1\n");
    g->setScale(Vec3(2, 1, 1));
    g->setShader("glass");
    EXPECT_EQ(saved(*g), "Object.geometry.type Sphere\nObject.geometry.scale 2/1/1\nObject.geometry.color 1/1/1\n"
                         "Object.geometry.shader glass\n");
    EXPECT_EQ(saved(*t),
              "GeometryTemplate.create SimpleGeom ball\nGeometryTemplate.type Plane\nGeometryTemplate.shader \n"
              "GeometryTemplate.color 1/0.5/0\nGeometryTemplate.scale 1/1/1\n");

    // Without a template everything is written, from zero values.
    auto bare = RefPtr<SimpleGeom>::adopt(
        static_cast<SimpleGeom*>(static_cast<ISimpleGeom*>(createObject<SimpleGeom>(IID_ISimpleGeom, 0))));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getTemplate(), nullptr);
    EXPECT_EQ(saved(*bare), "Object.geometry.type Sphere\nObject.geometry.scale 0/0/0\nObject.geometry.color 0/0/0\n"
                            "Object.geometry.shader \n");
}

TEST(SimpleGeomTest, TheTesselationReachesEveryGeometryAndTheRestOnlyNewOnes) {
    auto t = makeTemplate("ball");
    t->setScale(Vec3(3, 3, 3));
    auto a = makeGeometry(*t);
    auto b = makeGeometry(*t);
    EXPECT_EQ(a->getTesselation(), (Tesselation{40, 40}));
    t->setTesselation({8, 6});
    EXPECT_EQ(a->getTesselation(), (Tesselation{8, 6}));
    EXPECT_EQ(b->getTesselation(), (Tesselation{8, 6}));
    EXPECT_EQ(a->getScale(), Vec3(3, 3, 3));
    a.reset();
    t->setTesselation({2, 2});  // a geometry gone has left the list
    EXPECT_EQ(b->getTesselation(), (Tesselation{2, 2}));
    // The count is t itself plus b; a gave its reference back at the reset.
    EXPECT_EQ(t->refCount(), 2u) << "the remaining geometry holds the template";
}

TEST(SimpleGeomTest, BoxRadiusAndTheDiagonalOnlyScaledTransform) {
    auto t = makeTemplate("crate");
    auto g = makeGeometry(*t);
    g->setScale(Vec3(2, 4, 6));
    const BoundingBox& box = g->getBoundingBox();
    EXPECT_EQ(box.min, Vec3(-1, -2, -3));
    EXPECT_EQ(box.max, Vec3(1, 2, 3));
    EXPECT_TRUE(box.stale);
    // Half the largest scale, 6 / 2, and not the distance to a corner, which would be about 3.74.
    EXPECT_EQ(g->getRadius(), 3.0f);

    Mat4 turned = Mat4::identity();
    turned.setRotationY(30.0f);
    turned.setRow(3, Vec3(5, 6, 7));
    g->setScale(Vec3(2, 2, 2));
    g->setTransform(&turned);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            // The rotation terms off the diagonal stay as they were, so a product with a scale
            // matrix, which would double them too, would fail here. m[3][3] is left at 1 as well.
            const bool diagonal = row == column && row < 3;
            EXPECT_FLOAT_EQ(g->getWorld().m[row][column], turned.m[row][column] * (diagonal ? 2.0f : 1.0f))
                << row << "," << column;
        }
    turned.setRow(3, Vec3(0, 0, 0));
    EXPECT_EQ(g->getWorld().row(3), Vec3(5, 6, 7)) << "the transform is copied";
}

}  // namespace
}  // namespace simplegeomtest
