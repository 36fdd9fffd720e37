/*
 * Times PortalManager::update for 200 walkers among 50 rooms, beside a loop that only tests boxes.
 * Both benchmarks share one World, built on first use and kept, so walkers go on from wherever the
 * previous run left them. In each pass step() moves the walkers, then the work under test handles
 * the movement. For the update, the global objectManager must point at the World's RoomFinder,
 * which answers segment queries from its own list of boxes.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Collision/PortalMesh.h"
#include "Engine/World/ObjectPredicator.h"
#include "Engine/World/PortalFakes.h"
#include "Engine/World/PortalManager.h"
#include "Engine/World/RecordingObjectManager.h"
#include "TickObject.h"
#include "support/RestoreGlobal.h"

namespace portalmanagerbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_columns = 10;
constexpr int c_rows = 5;
constexpr int c_walkersPerRow = 40;
constexpr float c_spacing = 30.0f;
constexpr float c_span = c_columns * c_spacing;

// A room 10 x 4 x 10 from its origin with a doorway 2 wide in each wall, all facing out.
RefPtr<geom::PortalMesh> roomPortals() {
    auto mesh = RefPtr<geom::PortalMesh>::adopt(new geom::PortalMesh());
    mesh->startBuilder();
    // The corner order sets the facing. For the first door the edges (0,0,2) and (0,2,2) from its
    // first corner have the cross product (-4,0,0), which points out of the wall at x = 0;
    // reversing the corners would turn it inward.
    const Vec3 corners[4][4] = {{{0, 0, 4}, {0, 0, 6}, {0, 2, 6}, {0, 2, 4}},
                                {{10, 0, 4}, {10, 2, 4}, {10, 2, 6}, {10, 0, 6}},
                                {{4, 0, 0}, {4, 2, 0}, {6, 2, 0}, {6, 0, 0}},
                                {{4, 0, 10}, {6, 0, 10}, {6, 2, 10}, {4, 2, 10}}};
    for (const auto& door : corners) {
        const uint32_t first = mesh->addVertex(door[0]);
        for (int i = 1; i < 4; ++i) mesh->addVertex(door[i]);
        // Each doorway becomes two triangles sharing the diagonal from its first to its third
        // corner. The indices rely on the four vertices being added in a row.
        mesh->addPolygon({first, first + 1, first + 2});
        mesh->addPolygon({first, first + 2, first + 3});
    }
    mesh->finishBuilder();
    return mesh;
}

bool boxesMeet(const BoundingBox& a, const BoundingBox& b) {
    // Touching counts as meeting, and a box with no thickness still works: a walker's segment is
    // flat in y and z.
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

BoundingBox segmentBox(const Vec3& start, const Vec3& movement) {
    BoundingBox box;
    box.min = box.max = start;
    // Growing the box by the end point keeps min below max for backward movement too: from x =
    // 10.5 by -1 it spans 9.5 to 10.5 and meets a room ending at 10.
    box.addPoint(add(start, movement));
    return box;
}

// The segment query as a culler answers it: the rooms whose box the segment's box meets, by bare box tests.
class RoomFinder final : public worldtest::RecordingObjectManager {
public:
    void getObjectsAlongSegment(const Vec3& start, const Vec3& movement, ObjectVector& out, ObjectPredicator* p,
                                bool) override {
        // The result replaces whatever the caller's list held. A null predicate lets every room
        // through, and since only boxes are compared, a diagonal segment may also return a room it
        // merely passes near.
        out.clear();
        const BoundingBox box = segmentBox(start, movement);
        for (size_t i = 0; i < rooms.size(); ++i)
            if (boxesMeet(box, boxes[i]) && (!p || p->accept(rooms[i]))) out.push_back(rooms[i]);
    }
    // Parallel to boxes: entry i of both belongs to the same room, so they must be filled
    // together.
    std::vector<IObject*> rooms;
    std::vector<BoundingBox> boxes;
};

// 50 rooms in 5 rows of 10, 30 apart; 40 walkers per row along the line through the rooms' west and east
// doorways, each moving 1 a tick and turning at the rows' ends.
struct World {
    World() : geometry(roomPortals()) {
        manager = RefPtr<PortalManager>::adopt(new PortalManager());
        for (int row = 0; row < c_rows; ++row)
            for (int column = 0; column < c_columns; ++column) {
                auto* room = new benchobjects::TickObject();
                const Vec3 at(column * c_spacing, 0, row * c_spacing);
                room->setPosition(at);
                // All rooms share one geometry, laid out from a room's origin; only their
                // positions differ. Column 3 of row 2 stands at (90, 0, 60).
                room->setComponent(IID_IGeometryComponent, geometry.base());
                manager->addSector(room);
                finder.rooms.push_back(room);
                BoundingBox box;
                box.min = at;
                box.max = add(at, Vec3(10, 4, 10));
                finder.boxes.push_back(box);
            }
        for (int row = 0; row < c_rows; ++row)
            for (int k = 0; k < c_walkersPerRow; ++k) {
                auto* walker = new benchobjects::TickObject();
                // Walkers start 300 / 40 = 7.5 apart: the first at x = 0.5 is in a room, the third
                // at 15.5 is between two. Height 1 and z + 5 put them in the middle of the
                // doorways, which span 0 to 2 and 4 to 6.
                walker->setPosition(Vec3(k * c_span / c_walkersPerRow + 0.5f, 1, row * c_spacing + 5));
                manager->addPortalPassingObject(walker, Vec3());
                walkers.push_back(walker);
                directions.push_back(1.0f);
            }
    }
    void step() {
        for (size_t i = 0; i < walkers.size(); ++i) {
            Vec3 at = walkers[i]->getPosition();
            // The turn is decided before moving, so a walker never leaves -5 to 300: at 299.5 the
            // next step would reach 300.5, so it goes to 298.5 instead. The last room ends at 280,
            // so walkers leave it before turning.
            if (at.x + directions[i] > c_span || at.x + directions[i] < -5.0f) directions[i] = -directions[i];
            at.x += directions[i];
            walkers[i]->setPosition(at);
        }
    }

    worldtest::PortalGeometry geometry;
    RoomFinder finder;
    RefPtr<PortalManager> manager;
    std::vector<IObject*> walkers;
    std::vector<float> directions;
};

// Made once and kept; the finder stands in for the object manager only while a run updates.
World* theWorld() {
    // The World is never deleted, so none of its destructors run at program exit.
    static World* world = [] {
        const vdtest::RestoreGlobal<IObjectManager*> keep(objectManager);
        return new World();
    }();
    return world;
}

// One update of every walker: a tick's cost is one iteration, against the 33.3 ms tick.
void BM_PortalUpdate(benchmark::State& state) {
    World* world = theWorld();
    const vdtest::RestoreGlobal<IObjectManager*> finder(objectManager, &world->finder);
    int64_t inside = 0;
    for (auto _ : state) {
        // Moving the walkers is part of the measured time, here and in the box test loop alike.
        world->step();
        world->manager->update(1.0f / 30.0f);
    }
    for (IObject* walker : world->walkers) inside += portalPassingOf(walker)->getUserValue() != nullptr;
    state.counters["walkers"] = double(world->walkers.size());
    state.counters["rooms"] = double(world->finder.rooms.size());
    state.counters["inside_at_end"] = double(inside);
    // The rate divides by the elapsed time and the inversion turns that into percent: 1000
    // iterations in 0.1 s give 0.333 / 0.1 = 3.33, inverted 0.3 percent of a tick.
    state.counters["tick_share_pct"] =
        benchmark::Counter(double(state.iterations()) * 33.3e-3 / 100.0, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * int64_t(world->walkers.size()));
}
BENCHMARK(BM_PortalUpdate)->Unit(benchmark::kMicrosecond);

// The same walkers' segments against every room's box, and nothing more: what finding candidates costs alone.
void BM_BareBoxTests(benchmark::State& state) {
    World* world = theWorld();
    int64_t met = 0;
    std::vector<Vec3> last;
    // Starts from the current positions, since the shared walkers may already have moved in an
    // earlier run.
    for (IObject* walker : world->walkers) last.push_back(walker->getPosition());
    for (auto _ : state) {
        world->step();
        for (size_t i = 0; i < world->walkers.size(); ++i) {
            const Vec3 now = world->walkers[i]->getPosition();
            const BoundingBox box = segmentBox(last[i], sub(now, last[i]));
            // Every room is tested without an early way out, 200 * 50 = 10,000 tests an iteration.
            for (const BoundingBox& room : world->finder.boxes) met += boxesMeet(box, room);
            // Without this the segments would stretch back to the start instead of covering one
            // step.
            last[i] = now;
        }
        benchmark::DoNotOptimize(met);
    }
    state.counters["tick_share_pct"] =
        benchmark::Counter(double(state.iterations()) * 33.3e-3 / 100.0, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * int64_t(world->walkers.size()));
}
BENCHMARK(BM_BareBoxTests)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace portalmanagerbench
