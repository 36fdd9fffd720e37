// Soldiers taking cover: the cover search, the dangers the behaviour weighs and the plans it asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIFireEvent.h"
#include "AI/AIObject.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPTakeCoverInfantry.h"
#include "AI/BBTakeCoverInfantry.h"
#include "AI/CoverWorld.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/MemoryEntry.h"

namespace infantrytakecovertest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

// A soldier 1 wide and 2 high at (100, 12, 100) on side 1, and three kinds of cover: a crate of his size, a wall
// five times as wide and twice as high, and a house of 6 a side with three doors (north, west and south, each
// vector pointing in).
class InfantryTakeCoverTest : public vdtest::CoverWorld {
protected:
    InfantryTakeCoverTest() {
        AITemplate& soldier =
            w.kind("soldier", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit, AIObjectPlugInType::Mobile});
        auto* moves = static_cast<AITemplateMobile*>(soldier.getPlugIn(AIObjectPlugInType::Mobile));
        moves->m_maxSpeed = 3.0f;
        moves->m_coverSearchRadius = 50.0f;
        moves->m_vehicleNumber = 0;
        soldier.addPlugIn(std::make_shared<AITemplateControlInfo>());
        for (const char* kind : {"crate", "wall", "house"})
            w.kind(kind, {AIObjectPlugInType::Physical, AIObjectPlugInType::Cover}).addType(ITCover);
        AITemplateCover& doors = coverOf("house");
        doors.m_coverPoints = {Vec3(0, 0, 3), Vec3(-3, 0, 0), Vec3(0, 0, -3)};
        doors.m_coverPointVectors = {Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(0, 0, 1)};
        own = boxed("soldier", at, Vec3(0.5f, 1, 0.5f), 1);
        bot.handle = AIWorld::ai(own)->getInformationHandle(1);
    }
    ~InfantryTakeCoverTest() override { clear(); }

    AITemplateCover& coverOf(const std::string& kind) {
        return *static_cast<AITemplateCover*>(
            w.templates.findTemplate(kind + "AI")->getPlugIn(AIObjectPlugInType::Cover));
    }
    // A cover object of the kind at the offset from the soldier; the grids learn of it.
    uint32_t put(const std::string& kind, const Vec3& offset) {
        const Vec3 there = kesk::orn2::add(at, offset);
        IObject* object = nullptr;
        if (kind == "house")
            object = portalled(kind, there, Vec3(3, 2, 3), 0, std::vector<std::vector<Vec3>>(3, {Vec3(), Vec3(0, 1, 0)}));
        else
            object = boxed(kind, there, kind == "wall" ? Vec3(2.5f, 2, 2.5f) : Vec3(0.5f, 1, 0.5f), 0);
        placed.push_back(object);
        w.world.objects->updateCullers();
        return AIWorld::ai(object)->getInformationHandle(1);
    }
    void clear() {
        for (IObject* object : placed) object->destroy();
        placed.clear();
        w.world.objects->deleteKilledObjects();
        w.world.objects->updateCullers();
    }

    const Vec3 at{100, 12, 100};
    IObject* own = nullptr;
    std::vector<IObject*> placed;
};

// Each case places its candidates afresh; the winner is an index into them (-1: no cover).
TEST_F(InfantryTakeCoverTest, TheSearchTakesTheBestCoverItCanReach) {
    struct Put {
        const char* kind;
        Vec3 offset;
        float value;
    };
    struct Cell {
        int32_t x0, x1, z0, z1;
    };
    struct Case {
        const char* name;
        Vec3 reference;  // from the soldier
        bool areaMode;
        std::vector<Put> puts;
        std::vector<Cell> blocked;
        int32_t winner;
        Vec3 spotLow, spotHigh;  // the cover position's ground-plane bounds
    };
    // With the danger at (20, 0, 20) from the soldier, a candidate at (0, 10, 10) lies exactly 60 degrees off it;
    // (0.3, 10, 10) is 59 degrees off and (-0.3, 10, 10) 61. Behind a crate (radius 1.2247, the length of its
    // half extents) the free point is 0.92 m from its centre, away from the reference; behind the wall 3.05 m.
    const Vec3 diagonal(20, 0, 20), north(0, 0, 40);
    const Case cases[] = {
        {"59 degrees off the danger is too near it", diagonal, false, {{"crate", Vec3(0.3f, 10, 10), 1}}, {}, -1, {}, {}},
        {"exactly 60 degrees passes", diagonal, false, {{"crate", Vec3(0, 10, 10), 1}}, {}, 0,
         Vec3(99.24f, 0, 109.62f), Vec3(99.26f, 0, 109.63f)},
        {"61 degrees passes", diagonal, false, {{"crate", Vec3(-0.3f, 10, 10), 1}}, {}, 0,
         Vec3(98.9f, 0, 109.6f), Vec3(99, 0, 109.7f)},
        {"area mode takes what danger mode leaves", diagonal, true, {{"crate", Vec3(0.3f, 10, 10), 1}}, {}, 0,
         Vec3(99.5f, 0, 109.6f), Vec3(99.6f, 0, 109.7f)},
        // Ten metres to either side: a crate of the soldier's size (0.425) against the wall (1).
        {"the soldier's size beats the wall at 0.424", north, false,
         {{"crate", Vec3(-10, 0, 0), 1}, {"wall", Vec3(10, 0, 0), 0.424f}}, {}, 0, Vec3(89.7f, 0, 99.1f),
         Vec3(89.8f, 0, 99.2f)},
        {"the soldier's size loses to the wall at 0.426", north, false,
         {{"crate", Vec3(-10, 0, 0), 1}, {"wall", Vec3(10, 0, 0), 0.426f}}, {}, 1, Vec3(110.7f, 0, 97),
         Vec3(110.8f, 0, 97.1f)},
        // The north door's way out is blocked; the west door (world (87, 100)) lets him in from 0.5 to 2 m
        // outside it, and three doors make 4.
        {"a house with a reachable door beats the wall at 3.9", north, false,
         {{"house", Vec3(-10, 0, 0), 1}, {"wall", Vec3(10, 0, 0), 3.9f}}, {{89, 90, 103, 105}}, 0, Vec3(85, 0, 100),
         Vec3(86.5f, 0, 100)},
        {"a house with a reachable door loses to the wall at 4.1", north, false,
         {{"house", Vec3(-10, 0, 0), 1}, {"wall", Vec3(10, 0, 0), 4.1f}}, {{89, 90, 103, 105}}, 1, Vec3(110.7f, 0, 97),
         Vec3(110.8f, 0, 97.1f)},
        {"nothing free behind it", north, false, {{"crate", Vec3(-10, 0, 0), 1}}, {{88, 90, 97, 99}}, -1, {}, {}},
        {"a cover value of 0 never wins", north, false, {{"crate", Vec3(-10, 0, 0), 0}}, {}, -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BBTakeCoverInfantry behaviour(2, 0, nullptr, {}, nullptr, nullptr);
        std::vector<uint32_t> handles;
        for (const Put& p : c.puts) {
            coverOf(p.kind).m_coverValue = p.value;
            handles.push_back(put(p.kind, p.offset));
        }
        for (const Cell& b : c.blocked)
            for (int32_t x = b.x0; x <= b.x1; ++x)
                for (int32_t z = b.z0; z <= b.z1; ++z) block(x, z);
        int32_t handle = 7;
        Vec3 spot(5, 5, 5);
        const bool found = behaviour.findCover(&bot, kesk::orn2::add(at, c.reference), nullptr, c.areaMode, handle,
                                               spot, c.areaMode);
        EXPECT_EQ(found, c.winner >= 0);
        EXPECT_EQ(handle, c.winner >= 0 ? int32_t(handles[size_t(c.winner)]) : -1);
        if (c.winner >= 0) {
            EXPECT_GE(spot.x, c.spotLow.x);
            EXPECT_LE(spot.x, c.spotHigh.x);
            EXPECT_GE(spot.z, c.spotLow.z);
            EXPECT_LE(spot.z, c.spotHigh.z);
            EXPECT_EQ(spot.y, 0.0f);
        }
        for (const Cell& b : c.blocked)
            for (int32_t x = b.x0; x <= b.x1; ++x)
                for (int32_t z = b.z0; z <= b.z1; ++z) block(x, z, false);
        clear();
    }
}

// Two crates scoring alike: the one the environment lists first, whichever side it stands on; an excluded object
// (the one the danger is inside) is never chosen.
TEST_F(InfantryTakeCoverTest, EqualScoresKeepTheEarlierCandidateAndTheDangersShelterIsLeftOut) {
    const uint32_t west = put("crate", Vec3(-10, 0, 0));
    const uint32_t east = put("crate", Vec3(10, 0, 0));
    std::vector<uint32_t> listed;
    aiEnvironment->findCoverCandidates(&bot, listed, at);
    ASSERT_EQ(listed.size(), 2u);
    BBTakeCoverInfantry behaviour(2, 0, nullptr, {}, nullptr, nullptr);
    int32_t handle = -1;
    Vec3 spot;
    const Vec3 danger = kesk::orn2::add(at, Vec3(0, 0, 40));
    ASSERT_TRUE(behaviour.findCover(&bot, danger, nullptr, false, handle, spot, false));
    EXPECT_EQ(handle, int32_t(listed[0]));

    Information* first = w.table.resolve(listed[0]);
    ASSERT_TRUE(behaviour.findCover(&bot, danger, first, false, handle, spot, false));
    EXPECT_EQ(handle, int32_t(listed[0] == west ? east : west));
}

}  // namespace
}  // namespace infantrytakecovertest
