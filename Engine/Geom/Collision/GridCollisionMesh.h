#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Geom/Collision/GridCellWalk.h"
#include "Engine/Geom/IGridCollisionMesh.h"
#include "Engine/Geom/IStreamPersist.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_GridCollisionMesh = 0x62FCC2FE;
inline constexpr const char* c_gridCollisionMeshClassName = "kesk.orn2.geom.CollisionMesh.Grid";

// One cell block of the grid mesh: S x S cells from its minimum corner, each the start of a run of face numbers
// ended by the terminator of its list.
struct CollisionSubGrid {
    GridRect rect;
    float cellsPerUnit = 0.0f;
    uint32_t size = 0;
    uint8_t shortIndexes = 0;  // 1: the runs are in the 16-bit list
    std::vector<uint32_t> cells;  // x * size + z
    std::vector<uint16_t> shortFaces;
    std::vector<uint32_t> longFaces;
};

// A triangle collider that files its faces in a two-level grid over the ground plane (x, z of its frame): the top
// grid's cells list sub-grids, whose cells list faces. A movement walks the cells under it at both levels and
// answers the first face it crosses in walk and run order, not the nearest. It does not turn with its object:
// only the transform's position is used, and normals come back in the mesh's own orientation. Filled only from
// its version-2 stream.
class GridCollisionMesh : public IGridCollisionMesh, public IStreamPersist {
    VD_IMPLEMENT_REFCOUNT

public:
    static constexpr uint16_t c_endOfSubGrids = 0xFFFF;
    static constexpr uint16_t c_endOfShortRun = 0xFFFF;
    static constexpr uint32_t c_endOfLongRun = 0xFFFFFFFF;

    GridCollisionMesh() = default;
    GridCollisionMesh(const GridCollisionMesh&) = delete;
    GridCollisionMesh& operator=(const GridCollisionMesh&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    // `ignoreFacing` is not read: a face crossed from behind never stops a movement.
    bool collide(bool ignoreFacing, const Mat4& transform, const Vec3& point, const Vec3& movement,
                 Vec3& outNormal, Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth,
                 uint32_t* ioMaterial) override;
    void setSmoothNormals(bool on) override { m_smoothNormals = on; }
    bool getSmoothNormals() override { return m_smoothNormals; }

    uint32_t getClassId() override { return CID_GridCollisionMesh; }
    // False for another version and for a stream that ends early or whose counts, numbers, cell starts or runs
    // do not hold together.
    bool load(io::IStream& stream) override;
    bool save(io::IStream& stream) override;
    bool isValid() override { return true; }

protected:
    ~GridCollisionMesh() override = default;

private:
    bool collideSubGrid(const CollisionSubGrid& grid, const Vec3& p, const Vec3& m, Vec3& outNormal,
                        Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth,
                        uint32_t* ioMaterial) const;
    bool validate() const;

    GridRect m_rect;
    std::vector<CollisionSubGrid> m_subGrids;
    uint32_t m_resolution = 0;
    std::vector<uint32_t> m_topCells;  // x * resolution + z
    std::vector<uint16_t> m_subGridIndexes;
    std::vector<Vec3> m_vertices;
    std::vector<Vec3> m_vertexNormals;
    std::vector<uint32_t> m_faceVertexIndexes;
    std::vector<uint32_t> m_faceNormalIndexes;
    std::vector<Vec3> m_faceNormals;
    std::vector<uint8_t> m_faceMaterials;
    bool m_smoothNormals = false;
};

}  // namespace kesk::orn2::geom
