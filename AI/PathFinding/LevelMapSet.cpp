/*
 * Keeps one search map as a stack of cell grids, value 0 for free and 1 for blocked, where a cell
 * is twice as wide as one of the level below. A build works on level 0 whatever the first level
 * is, then folds the result upwards. Terrain goes straight into the level 0 grid, while the cuts
 * of object meshes gather in a separate bit image that is merged in later. This lets doorways be
 * erased from walls without freeing terrain, and lets covered cells be freed without losing walls.
 * The order of the passes in `build` is therefore part of the result. Loading and saving run over
 * the same levels.
 */
#include "AI/PathFinding/LevelMapSet.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <utility>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlugInTypes.h"
#include "AI/PathFinding/ICoverPortals.h"
#include "AI/PathFinding/IAIMeshLoader.h"
#include "AI/PathFinding/MapBuildGeometry.h"
#include "Engine/Core/IBase.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/Lod/ILodObject.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/Object/SimpleObjectGame.h"

namespace kesk::vd::ai {

using orn2::Mat4;
using orn2::Vec3;
using orn2::geom::CollisionFace;
using orn2::geom::CollisionVertex;
using orn2::geom::ICollisionMesh;
using orn2::world::IObject;

namespace levelmapset {
namespace {

// The game's material is masked to 0 to 255, so -1 cannot be mistaken for a real one and switches
// the material test off.
constexpr int32_t c_noDamageMaterial = -1;
constexpr float c_degreesToRadians = 0.017453292f;
// Faces of this material leave no line in the map or the object image, though their vertices still
// count towards the mesh's bounds.
constexpr uint16_t c_passOverMaterial = 99;
// With one of these set the object trees are walked. Surfaces need the walk too, because
// `rasterizeObject` is what collects the objects `clearCoveredCells` looks at.
constexpr uint32_t c_objectPassFlags = MBFObjectLines | MBFSurfaces | MBFObjectImages;
constexpr float c_slopeSteps[4] = {0.0f, 0.25f, 0.5f, 0.75f};
constexpr float c_probeSteps[2] = {0.25f, 0.75f};
// A level's tiles are 64 cells wide, but never wider than the map.
constexpr int32_t c_tileCellsLog2 = 6;

// The vertices and faces of a mesh's coarsest collision level, the selection put back afterwards. Faces naming a
// vertex the level does not have are dropped.
struct MeshCopy {
    std::vector<CollisionVertex> vertices;
    std::vector<CollisionFace> faces;
};

// The mesh is shared with its other users, so its selected level is changed just for the length of
// `read`. Pointers taken from the mesh belong to that level and should not outlive the call, which
// is why `copyCoarsest` copies. A mesh that reports no levels is read as it stands.
template <typename Read>
void atCoarsestLevel(ICollisionMesh& mesh, Read read) {
    const uint32_t count = mesh.getLodCount();
    if (count == 0) {
        read();
        return;
    }
    const uint32_t previous = mesh.getLod();
    mesh.setLod(count - 1);
    read();
    mesh.setLod(previous);
}

MeshCopy copyCoarsest(ICollisionMesh& mesh) {
    MeshCopy copy;
    atCoarsestLevel(mesh, [&] {
        const uint32_t vertexCount = mesh.getVertexCount();
        const CollisionVertex* vertices = mesh.getVertices();
        const uint32_t faceCount = mesh.getFaceCount();
        const CollisionFace* faces = mesh.getFaces();
        if (vertices) copy.vertices.assign(vertices, vertices + vertexCount);
        if (!faces) return;
        copy.faces.reserve(faceCount);
        for (uint32_t f = 0; f < faceCount; ++f)
            if (faces[f].a < vertexCount && faces[f].b < vertexCount && faces[f].c < vertexCount)
                copy.faces.push_back(faces[f]);
    });
    return copy;
}

Vec3 vertexOf(const MeshCopy& mesh, uint16_t index) {
    const CollisionVertex& v = mesh.vertices[index];
    return Vec3(v.x, v.y, v.z);
}

ICollisionMesh* collisionMeshOf(IObject* object) {
    return static_cast<ICollisionMesh*>(orn2::world::getCollisionMesh(object, nullptr));
}

// The damage material as the running game gives it (its low 8 bits); none without a game.
int32_t damageMaterialOfGame() {
    orn2::world::ISimpleObjectGame* game = orn2::world::serverGame();
    return game ? int32_t(uint32_t(game->getMaterialToGiveDamage()) & 0xFFu) : c_noDamageMaterial;
}

// The object, then its descendants depth first; a level-of-detail part gives the children of its full-detail
// level in its place.
void collectObjectTree(IObject* object, std::vector<IObject*>& list, bool addSelf) {
    // `addSelf` is false just for the level below a level-of-detail part: neither that part nor
    // the level itself enters the list, but the level's children do, in the place the part would
    // have had.
    if (addSelf) list.push_back(object);
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) {
        if (orn2::queryAs<orn2::world::ILodObject>(child, orn2::world::IID_ILodObject)) {
            // A level-of-detail object's first child is the level it shows.
            const bool was = std::exchange(orn2::world::forceLodLevelZero, true);
            IObject* level = child->getFirstChild();
            orn2::world::forceLodLevelZero = was;
            if (level) collectObjectTree(level, list, false);
        } else {
            collectObjectTree(child, list, true);
        }
    }
}

}  // namespace
}  // namespace levelmapset


// What one build carries from pass to pass.
struct LevelMapSet::Build {
    // Held by reference, so the caller's brush must outlive the build.
    const BitImage& brush;
    // Made when the first scaled object turns up and kept for the rest of the build, since
    // `rasterizeObject` is handed a pointer to it.
    std::optional<BitImage> halfBrush;
    const float* sliceHeights;
    uint32_t sliceCount;
    uint32_t flags;
    bool objectFlag;
    // Parts of structures, drawn without a brush once the other objects are done.
    std::vector<IObject*> deferred;
};

// Takes the slope limit in degrees and keeps radians, the unit `terrain->getSlope` is compared in.
// The last level is cut down to the shorter side of the map: for 1024 by 512 cells the logs are 10
// and 9, so a last level of 10 becomes 9. If that puts it below the first level, no grid is made
// and `build` returns at once.
LevelMapSet::LevelMapSet(const std::string& setName, orn2::geom::ITerrain* theTerrain, bool isWaterMap,
                         float depth, float maxSlopeDegrees, uint32_t first, uint32_t last, int32_t xLog2,
                         int32_t zLog2)
    : name(setName),
      sizeXLog2(xLog2),
      sizeZLog2(zLog2),
      waterMap(isWaterMap),
      waterDepth(depth),
      maxSlope(maxSlopeDegrees * levelmapset::c_degreesToRadians),
      firstLevel(first),
      lastLevel(last),
      terrain(theTerrain) {
    // A cell may not be wider than the map.
    const uint32_t widest = uint32_t(std::max(0, std::min(xLog2, zLog2)));
    if (lastLevel > widest) {
        VD_LOG(orn2::c_DTWarning) << "AI search map '" << name << "' keeps its levels up to " << widest
                                  << ", the map's extent, not up to " << lastLevel;
        lastLevel = widest;
    }
    // The index is the level number, so the slots below the first level exist but stay null except
    // while a build fills them.
    levels.resize(size_t(lastLevel) + 1);
    for (uint32_t level = first; level <= lastLevel; ++level) levels[level] = makeLevel(levelMapName(level), level);
}

LevelMapSet::~LevelMapSet() = default;

std::unique_ptr<CellMap> LevelMapSet::makeLevel(const std::string& levelName, uint32_t level) const {
    // Level 2 on a 1024 by 1024 map gives min(8, 10, 10) = 8: tiles 256 units wide, 64 cells of 4.
    // At level 5 the map's 10 wins over 11, leaving 32 cells to a tile. The max below keeps a tile
    // at least one cell wide.
    const int32_t tileLog2 = std::min({int32_t(level) + levelmapset::c_tileCellsLog2, sizeXLog2, sizeZLog2});
    return std::make_unique<CellMap>(levelName, int32_t(level), 0, std::max(tileLog2, int32_t(level)), sizeXLog2,
                                     sizeZLog2);
}

// Null beyond the last level, and for a level below the first unless a build is under way.
CellMap* LevelMapSet::getLevelMap(uint32_t level) const {
    return level < levels.size() ? levels[level].get() : nullptr;
}

std::string LevelMapSet::levelMapName(uint32_t level) const { return name + "Level" + std::to_string(level) + "Map"; }

// Stops at the first level that fails; the levels before it keep what they have loaded.
bool LevelMapSet::loadAll(const std::string& folder) {
    for (uint32_t level = firstLevel; level <= lastLevel; ++level)
        if (!levels[level]->load(folder)) return false;
    return true;
}

bool LevelMapSet::saveAll(const std::string& folder) {
    for (uint32_t level = firstLevel; level <= lastLevel; ++level)
        if (!levels[level]->save(folder)) return false;
    return true;
}

bool LevelMapSet::write8BitAll(const std::string& folder) const {
    for (uint32_t level = firstLevel; level <= lastLevel; ++level)
        if (!levels[level]->write8Bit(folder)) return false;
    return true;
}

void LevelMapSet::clearLevel(CellMap& map, uint32_t level) const {
    map.makeTilesPrivate(MapPos{}, MapPos{});
    // Positions are counted in level 0 cells at every level, so neighbouring cells of level 3 lie
    // 8 apart: x = 0, 8, 16.
    const int32_t step = 1 << level;
    for (int32_t z = 0; z < (1 << sizeZLog2); z += step)
        for (int32_t x = 0; x < (1 << sizeXLog2); x += step) map.setValue(MapPos{x, 0, z}, 0);
}

// Rebuilds the levels from nothing; `flags` picks the passes, and a pass left out leaves its cells
// as the earlier ones made them. The calls below depend on their order: surfaces free terrain
// cells before the object lines are merged, flooding needs those lines as walls, and the pyramid
// copies whatever level 0 holds at the end.
void LevelMapSet::build(const BitImage& brush, const std::vector<orn2::Vec2>& spawnPoints, const float* sliceHeights,
                        uint32_t sliceCount, uint32_t flags, bool objectFlag) {
    if (firstLevel > lastLevel) return;
    const int32_t damageMaterial = levelmapset::damageMaterialOfGame();
    building = true;
    buildFlags = flags;
    blockedImage = std::make_unique<BitImage>(1u << sizeXLog2, 1u << sizeZLog2);
    surfaceObjects.clear();
    // The passes draw at level 0 and the pyramid climbs one level at a time, so levels below the
    // first are needed for the build although they are not kept.
    for (uint32_t level = 0; level < firstLevel; ++level) levels[level] = makeLevel("Temporary", level);
    for (uint32_t level = 0; level <= lastLevel; ++level) clearLevel(*levels[level], level);

    if (flags & MBFTerrain) terrainPass(brush, damageMaterial);
    // Without a height table the count is forced to 0, so meshes that have no AI mesh give no
    // cuts.
    Build b{brush, std::nullopt, sliceHeights, sliceHeights ? sliceCount : 0, flags, objectFlag, {}};
    if (flags & levelmapset::c_objectPassFlags) objectPass(b);
    // Has to follow the object pass, which fills `surfaceObjects`, and come before the merge
    // below, or it would wipe out the walls standing on a surface.
    if (flags & MBFSurfaces) clearCoveredCells();

    surfaceObjects.clear();
    b.halfBrush.reset();
    CellMap& ground = *levels[0];
    const uint32_t width = blockedImage->width;
    for (uint32_t word = 0; word < blockedImage->words.size(); ++word) {
        // Goes from set bit to set bit, as `bits & (bits - 1)` drops the lowest one. With a width
        // of 1024, bit 5 of word 33 is pixel 1061, which is x 37, z 1.
        for (uint32_t bits = blockedImage->words[word]; bits; bits &= bits - 1) {
            const uint32_t pixel = word * 32 + uint32_t(__builtin_ctz(bits));
            ground.setValue(MapPos{int32_t(pixel % width), 0, int32_t(pixel / width)}, 1);
        }
    }
    blockedImage.reset();

    if (flags & MBFFlooding) floodFromSpawnPoints(spawnPoints);
    buildPyramid();
    for (uint32_t level = 0; level < firstLevel; ++level) levels[level].reset();
    building = false;
}

bool LevelMapSet::isTerrainCellBlocked(int32_t x, int32_t z, int32_t damageMaterial) const {
    const float fx = float(x), fz = float(z);
    const float h = terrain->getHeight(fx, fz);
    const float w = terrain->getWaterHeight(fx, fz);
    // A water map blocks cells that are too shallow: with a water depth of 2 and the surface at
    // 10, ground at 8 or higher is blocked and ground at 7.9 is free.
    if (waterMap) return w - waterDepth <= h;
    if (w - waterDepth > h) return true;
    // Water deeper than the cut-off but not too deep to cross frees the cell before material and
    // slope are looked at. With a water depth of 1 and a cut-off of 0.5, water 1.2 deep blocks,
    // 0.8 is free on any slope, and 0.3 goes on to the tests below.
    if (w - h > waterCutOffDepth) return false;
    if (damageMaterial != levelmapset::c_noDamageMaterial && terrain->getMaterial(fx, fz) == damageMaterial) return true;
    // A limit of exactly 0 blocks what is left, flat ground included, which the comparison below
    // would let through.
    if (maxSlope == 0.0f) return true;
    // Sixteen samples a quarter of a cell apart; a single one that is too steep blocks the cell.
    for (float a : levelmapset::c_slopeSteps)
        for (float s : levelmapset::c_slopeSteps)
            if (terrain->getSlope(fx + a, fz + s) > maxSlope) return true;
    return false;
}

void LevelMapSet::terrainPass(const BitImage& brush, int32_t damageMaterial) {
    if (!terrain) return;
    CellMap& ground = *levels[0];
    // Works in blocks the size of a first-level cell, 4 by 4 at level 2. The first blocked cell
    // ends the search of its block, and the brush is stamped once, at the block's low corner and
    // not at the cell found.
    const int32_t block = 1 << firstLevel;
    for (int32_t z0 = 0; z0 < (1 << sizeZLog2); z0 += block)
        for (int32_t x0 = 0; x0 < (1 << sizeXLog2); x0 += block) {
            bool blocked = false;
            for (int32_t z = z0; z < z0 + block && !blocked; ++z)
                for (int32_t x = x0; x < x0 + block && !blocked; ++x) blocked = isTerrainCellBlocked(x, z, damageMaterial);
            if (blocked) ground.stampImage(x0, z0, 1, brush);
        }
}

// Walks the parts of each colliding object in depth-first order. The three switches set inside the
// loop are not reset between parts, so a mark found on one part holds for the rest of the list,
// siblings included, and a `break` drops everything after it.
void LevelMapSet::objectPass(Build& b) {
    orn2::world::IObjectManager* objects = orn2::world::objectManager;
    if (!objects) return;
    for (const auto& [id, root] : objects->getCollidingObjects()) {
        if (!root) continue;
        if (!b.objectFlag && root->m_template && root->m_template->getClassId() == orn2::world::CID_ObstacleTemplate)
            continue;
        std::vector<IObject*> tree;
        levelmapset::collectObjectTree(root, tree, true);
        bool deferred = false, draw = true, half = false;
        for (IObject* c : tree) {
            AIObject* ai = aiObjectOf(c);
            if (ai) {
                // Leaves out this part and those after it; parts drawn earlier in the tree stay
                // drawn.
                if (ai->hasInfoType(ITNoRender) || ai->getPlugIn(AIObjectPlugInType::Mobile)) break;
                if (ai->hasInfoType(ITScaleRender)) half = true;
                // From the first structure part onwards the tree is put off. This happens only
                // when `objectFlag` is set; otherwise structures are drawn with the brush like
                // other objects and keep their doorways closed.
                if (b.objectFlag && (deferred || ai->hasInfoType(ITStructure))) {
                    deferred = true;
                    draw = false;
                }
            }
            if (deferred) b.deferred.push_back(c);
            if (draw) {
                if (half && !b.halfBrush) b.halfBrush = halveBitImage(b.brush);
                rasterizeObject(b, c, half ? &*b.halfBrush : &b.brush);
            }
            // Unlike the test above, this comes after drawing, so the part itself is still in the
            // map.
            if (ai && ai->hasInfoType(ITNoChildRender)) break;
        }
    }
    // Last, so that no brushed line of another object can close a doorway again. The null brush
    // also tells `rasterizeObject` to cut the portals.
    for (IObject* c : b.deferred) rasterizeObject(b, c, nullptr);
}

// Turns one part's mesh into lines on the map, the object image, or both. A null `brush` means a
// structure part: its lines are one cell wide and its doorways are reopened.
void LevelMapSet::rasterizeObject(Build& b, IObject* object, const BitImage* brush) {
    ICollisionMesh* collision = levelmapset::collisionMeshOf(object);
    if (!collision) return;
    const levelmapset::MeshCopy mesh = levelmapset::copyCoarsest(*collision);
    if (mesh.vertices.empty() || mesh.faces.empty()) return;
    const Mat4& transform = object->getTransform();
    const Vec3 origin = transform.row(3);
    // Decided by the origin alone: a mesh that reaches into the map from an origin outside is not
    // drawn. Written as a negated test so that a NaN coordinate is turned away too.
    if (!(origin.x >= 0.0f && origin.x < float(1 << sizeXLog2) && origin.z >= 0.0f &&
          origin.z < float(1 << sizeZLog2)))
        return;

    ICollisionMesh* aiCollision =
        aiMeshLoader ? aiMeshLoader->getAIMesh(orn2::world::getGeometry(object, nullptr)) : nullptr;
    std::vector<MapTriangle> aiFaces;
    if (aiCollision) {
        const levelmapset::MeshCopy aiMesh = levelmapset::copyCoarsest(*aiCollision);
        for (const CollisionFace& f : aiMesh.faces)
            aiFaces.emplace_back(levelmapset::vertexOf(aiMesh, f.a), levelmapset::vertexOf(aiMesh, f.b), levelmapset::vertexOf(aiMesh, f.c));
    }
    // Depends on the AI mesh being there and not on its having faces: an AI mesh without faces
    // gives no cuts, and the slice heights are not used in its place.
    const bool withAIMesh = aiCollision != nullptr;

    // The low corner is both the origin of the object image and the zero of the slice heights, so
    // it must come from the whole mesh before anything is cut.
    Vec3 low = levelmapset::vertexOf(mesh, 0), high = low;
    for (const CollisionVertex& v : mesh.vertices) {
        low = Vec3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = Vec3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }
    const std::string templateName = object->m_template ? object->m_template->getName() : std::string();
    std::optional<ObjectImage> image;
    if (b.flags & MBFObjectImages) {
        const uint32_t side = ObjectImage::sideFor(high.x - low.x, high.z - low.z);
        if (side == 0)
            VD_LOG(orn2::c_DTWarning) << "AI map building: no object image of '" << templateName
                                      << "', its mesh is wider than " << ObjectImage::c_maxSide;
        else if (!isPlainFileName(templateName))
            VD_LOG(orn2::c_DTWarning) << "AI map building: no object image of '" << templateName
                                      << "', the name is no plain file name";
        else
            image.emplace(side);
    }

    // A cut line: into the image in object space, then into the blocked cells in world space.
    const auto drawCut = [&](const MapSegment& s, bool paint, const BitImage* with) {
        // The image gets a thin line whatever the brush; `with` widens just the line on the map.
        if (image)
            image->drawLine(int32_t(s.a.x - low.x), int32_t(s.a.z - low.z), int32_t(s.b.x - low.x),
                            int32_t(s.b.z - low.z), paint);
        if (b.flags & MBFObjectLines)
            drawSegment(orn2::transformPoint(s.a, transform), orn2::transformPoint(s.b, transform), with, paint);
    };
    // The triangle's cuts: slices at the heights above the lowest point, or its meeting lines with the AI mesh.
    const auto cutTriangle = [&](const Vec3& a, const Vec3& bb, const Vec3& c, auto&& onSegment) {
        MapSegment s;
        if (!withAIMesh) {
            // Heights count from the lowest vertex, in the object's frame, so the points are
            // shifted by `low` and the cut is shifted back. With the lowest vertex at -1.5, a
            // height of 2 cuts at 0.5.
            for (uint32_t i = 0; i < b.sliceCount; ++i)
                if (sliceTriangle(orn2::sub(a, low), orn2::sub(bb, low), orn2::sub(c, low), b.sliceHeights[i], s))
                    onSegment(MapSegment{orn2::add(s.a, low), orn2::add(s.b, low)});
            return;
        }
        const MapTriangle triangle(a, bb, c);
        for (const MapTriangle& aiFace : aiFaces)
            if (intersectTriangles(triangle, aiFace, s)) onSegment(s);
    };

    for (const CollisionFace& f : mesh.faces) {
        if (f.material == levelmapset::c_passOverMaterial) continue;
        cutTriangle(levelmapset::vertexOf(mesh, f.a), levelmapset::vertexOf(mesh, f.b), levelmapset::vertexOf(mesh, f.c),
                    [&](const MapSegment& s) { drawCut(s, true, brush); });
    }

    // Doorways: a structure's portals are cut out of the walls drawn before.
    AIObject* ai = brush ? nullptr : aiObjectOf(object);
    // A cover plug-in that does not answer the interface gives null here, and the loop then does
    // not run.
    const auto* portals = ai ? dynamic_cast<const ICoverPortals*>(ai->getPlugIn(AIObjectPlugInType::Cover)) : nullptr;
    for (uint32_t k = 0; portals && k < portals->getPortalCount(); ++k) {
        const uint32_t points = portals->getPortalPointCount(k);
        const Vec3 first = points ? portals->getPortalPoint(k, 0) : Vec3();
        // Splits the portal into a fan around its first point: five points give the triangles
        // 0-1-2, 0-2-3 and 0-3-4, and fewer than three give none.
        for (uint32_t j = 2; j < points; ++j) {
            const Vec3 previous = portals->getPortalPoint(k, j - 1), current = portals->getPortalPoint(k, j);
            if (!withAIMesh) {
                cutTriangle(first, previous, current, [&](const MapSegment& s) { drawCut(s, false, nullptr); });
                continue;
            }
            // With an AI mesh the meeting lines only decide whether the portal touches it. What is
            // erased is the line through the cover point, one vector to either side: point (10, 0,
            // 4) with vector (1, 0, 0) frees cells 9 to 11 at z 4. The object image keeps its line
            // there.
            bool met = false;
            cutTriangle(first, previous, current, [&](const MapSegment&) { met = true; });
            if (met && (b.flags & MBFObjectLines)) {
                const Vec3 p = orn2::transformPoint(portals->getCoverPoint(k), transform);
                const Vec3 v = orn2::rotateVector(portals->getCoverPointVector(k), transform);
                drawSegment(orn2::sub(p, v), orn2::add(p, v), nullptr, false);
            }
        }
    }

    if (image && !image->write(templateName))
        VD_LOG(orn2::c_DTWarning) << "AI map building: the object image of '" << templateName << "' was not written";
    // Reached just by parts whose mesh was read and whose origin is on the map, so the surface
    // pass has no others to probe.
    if (b.flags & MBFSurfaces) surfaceObjects.push_back(object);
}

// Draws a world-space line into the bit image, or erases it when `paint` is false. Erasing touches
// object lines alone, because terrain is already in the level 0 grid.
void LevelMapSet::drawSegment(const Vec3& p1, const Vec3& p2, const BitImage* brush, bool paint) {
    const int32_t sizeX = 1 << sizeXLog2, sizeZ = 1 << sizeZLog2;
    const auto cellOf = [](float c, int32_t size) -> int64_t {
        // Rounds to the nearest cell, except in the last one: on a side of 1024, 1022.6 becomes
        // 1023, while 1023.6 stays 1023 instead of moving off the map.
        const float cell = c < float(size - 1) ? c + 0.5f : c;
        // Far beyond the map either way; kept within range of the conversion.
        return int64_t(std::clamp(cell, -1.0e9f, 1.0e9f));
    };
    const int64_t x0 = cellOf(p1.x, sizeX), z0 = cellOf(p1.z, sizeZ);
    const int64_t x1 = cellOf(p2.x, sizeX), z1 = cellOf(p2.z, sizeZ);
    if (brush && brush->width <= 1 && brush->height <= 1) brush = nullptr;
    BitImage& blocked = *blockedImage;
    const auto put = [&](int64_t x, int64_t z) {
        // Clips cell by cell, so a brush may hang over the edge of the map.
        if (x >= 0 && z >= 0 && x < sizeX && z < sizeZ) blocked.set(uint32_t(x), uint32_t(z), paint);
    };
    // A line wholly beyond the map on one side cannot reach it, not even with the brush's reach.
    const int64_t reach = brush ? int64_t(std::max(brush->width, brush->height)) : 0;
    if ((x0 < -reach && x1 < -reach) || (z0 < -reach && z1 < -reach) || (x0 >= sizeX + reach && x1 >= sizeX + reach) ||
        (z0 >= sizeZ + reach && z1 >= sizeZ + reach))
        return;
    walkLine(int32_t(x0), int32_t(z0), int32_t(x1), int32_t(z1), [&](int64_t x, int64_t z) {
        if (!brush) {
            put(x, z);
            return;
        }
        // Centres the brush: a width of 5 covers x - 2 to x + 2, a width of 4 covers x - 2 to x +
        // 1.
        const int64_t left = x - int64_t(brush->width / 2), top = z - int64_t(brush->height / 2);
        for (uint32_t j = 0; j < brush->height; ++j)
            for (uint32_t i = 0; i < brush->width; ++i)
                if (brush->get(i, j)) put(left + i, top + j);
    });
}

// Frees level 0 cells that lie wholly under or over an object's surface, as with a deck above
// blocked ground. Object lines are not in the grid yet, so they are not affected.
void LevelMapSet::clearCoveredCells() {
    CellMap& ground = *levels[0];
    const int32_t sizeX = 1 << sizeXLog2, sizeZ = 1 << sizeZLog2;
    for (IObject* object : surfaceObjects) {
        ICollisionMesh* mesh = levelmapset::collisionMeshOf(object);
        auto* collider =
            mesh ? orn2::queryAs<orn2::geom::IVectorCollider>(mesh, orn2::geom::IID_IVectorCollider) : nullptr;
        if (!collider) continue;
        const float r = object->getRadius();
        const Vec3 c = object->getPosition();
        const Mat4& transform = object->getTransform();
        const Vec3 down(0.0f, -2.0f * r, 0.0f);
        // The end is exclusive: centre 10.5 and radius 3 give 7 to 14, so cells 7 to 13 are
        // probed. An object beyond the map's edge gets an empty range.
        const auto range = [](float centre, float radius, int32_t size) {
            const float from = std::max(0.0f, std::floor(centre - radius));
            const float to = std::min(std::ceil(centre + radius), float(size - 1));
            return std::pair<int32_t, int32_t>(int32_t(std::max(0.0f, from)), int32_t(std::max(0.0f, to)));
        };
        const std::pair<int32_t, int32_t> xs = range(c.x, r, sizeX), zs = range(c.z, r, sizeZ);
        // Keeps the coarsest level selected for the collision tests, the same level the object's
        // lines were cut from.
        levelmapset::atCoarsestLevel(*mesh, [&] {
            for (int32_t z = zs.first; z < zs.second; ++z)
                for (int32_t x = xs.first; x < xs.second; ++x) {
                    bool covered = true;
                    for (float a : levelmapset::c_probeSteps)
                        for (float s : levelmapset::c_probeSteps) {
                            Vec3 normal, contact;
                            float approach = 0, depth = 0, travel = 0;
                            // Starts at the top of the object's bounding sphere and goes down
                            // through its full height. After the first miss the remaining probes
                            // are skipped.
                            const Vec3 start(float(x) + a, c.y + r, float(z) + s);
                            covered = covered && collider->collide(false, transform, start, down, normal, contact,
                                                                   approach, depth, travel, nullptr);
                        }
                    if (covered) ground.setValue(MapPos{x, 0, z}, 0);
                }
        });
    }
}

void LevelMapSet::floodFromSpawnPoints(const std::vector<orn2::Vec2>& spawnPoints) {
    // Without this, a map with no spawn points would end up blocked from edge to edge.
    if (spawnPoints.empty()) return;
    CellMap& ground = *levels[0];
    const int32_t sizeX = 1 << sizeXLog2, sizeZ = 1 << sizeZLog2;
    BitImage visited{uint32_t(sizeX), uint32_t(sizeZ)};
    std::deque<std::pair<int32_t, int32_t>> queue;
    // Reads the grid as it was before flooding; blocking starts after the last spawn point is
    // done, so the points do not affect one another.
    const auto freeCell = [&](int32_t x, int32_t z) { return ground.getValue(MapPos{x, 0, z}) == 0; };
    for (const orn2::Vec2& point : spawnPoints) {
        // A spawn point whose cell lies outside the map seeds nothing.
        if (!(point.x > -1.0f && point.y > -1.0f && point.x < float(sizeX) && point.y < float(sizeZ))) continue;
        // Truncation sends -0.5 to cell 0, which is why the test above lets values down to just
        // over -1 through.
        const int32_t sx = int32_t(point.x), sz = int32_t(point.y);
        if (freeCell(sx, sz)) queue.emplace_back(sx, sz);
        while (!queue.empty()) {
            const auto [x, z] = queue.front();
            queue.pop_front();
            // Several neighbours can queue the same cell before it is taken out, so it is checked
            // again here.
            if (visited.get(uint32_t(x), uint32_t(z))) continue;
            visited.set(uint32_t(x), uint32_t(z), true);
            // Four neighbours, no diagonals: two areas that touch only at a corner are not joined.
            const std::pair<int32_t, int32_t> next[4] = {{x - 1, z}, {x + 1, z}, {x, z - 1}, {x, z + 1}};
            for (const auto& [nx, nz] : next)
                if (nx >= 0 && nz >= 0 && nx < sizeX && nz < sizeZ && !visited.get(uint32_t(nx), uint32_t(nz)) &&
                    freeCell(nx, nz))
                    queue.emplace_back(nx, nz);
        }
    }
    // Whatever the flood did not reach is blocked. If no spawn point stands on a free cell, that
    // is the whole map.
    for (int32_t z = 0; z < sizeZ; ++z)
        for (int32_t x = 0; x < sizeX; ++x)
            if (!visited.get(uint32_t(x), uint32_t(z))) ground.setValue(MapPos{x, 0, z}, 1);
}

// Blocks a cell when at least one of the four below it is blocked, so a free coarse cell is free
// all the way down to level 0. Levels must be made in rising order, as each reads the one before.
void LevelMapSet::buildPyramid() {
    for (uint32_t level = 1; level <= lastLevel; ++level) {
        const CellMap& below = *levels[level - 1];
        CellMap& map = *levels[level];
        const int32_t step = 1 << level, half = step / 2;
        for (int32_t z0 = 0; z0 < (1 << sizeZLog2); z0 += step)
            for (int32_t x0 = 0; x0 < (1 << sizeXLog2); x0 += step) {
                uint32_t value = 0;
                // For level 2 at (4, 8) the half step is 2, so level 1 is read at (4, 8), (6, 8),
                // (4, 10) and (6, 10), stopping at the first blocked one.
                for (int32_t dz = 0; dz <= half && !value; dz += half)
                    for (int32_t dx = 0; dx <= half && !value; dx += half)
                        value = below.getValue(MapPos{x0 + dx, 0, z0 + dz}) != 0 ? 1u : 0u;
                map.setValue(MapPos{x0, 0, z0}, value);
            }
    }
}

}  // namespace kesk::vd::ai
