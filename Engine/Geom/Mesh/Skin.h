#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::io {
class IStream;
}
namespace kesk::orn2::animationTools {
class Skeleton;
}

namespace kesk::orn2::geom {

// A skin bone entry that names no bone yet (after loading), and one the bound skeleton lacks.
constexpr uint16_t c_skinBoneUnbound = 0xFFFF;
constexpr uint16_t c_skinBoneMissing = 0xFFFE;
// Weights below this fall back to an equal share when no weight of the vertex reaches it.
constexpr float c_skinMinWeight = 0.01f;
// The influences a vertex takes from its file, and the ones it keeps.
constexpr uint32_t c_skinAcceptedInfluences = 4;
constexpr uint32_t c_skinKeptInfluences = 2;
// A bone name with its zero byte.
constexpr uint32_t c_skinMaxNameBytes = 256;
// The file's records: a vertex's position and influence count, and one influence.
constexpr uint32_t c_skinVertexRecordBytes = 13;
constexpr uint32_t c_skinInfluenceRecordBytes = 18;
inline constexpr const char* c_skinMemoryCategory = "BoneAnimation";
inline constexpr const char* c_skinMemoryName = "Skin";

// One bone's share of a vertex: the bone (an index into the skin's bone names until binding, a skeleton bone index
// after it), its weight and the vertex's position in that bone's frame.
struct SkinInfluence {
    uint16_t bone = 0;
    float weight = 0.0f;
    Vec3 offset;
};

struct SkinVertex {
    Vec3 position;
    // One or two, heaviest first.
    std::vector<SkinInfluence> influences;
};

// The weights that tie an animated mesh's vertices to the bones of a skeleton, read from a skin file:
//   u32 version (1 or 2, the same layout)
//   u32 vertex count, then per vertex: 3 × f32 position, u8 influence count, and per influence u16 bone,
//       f32 weight, 3 × f32 offset
//   u16 bone count, then per bone: u16 length with the zero byte, then the name and its zero byte
// Of a vertex's records the first four of weight 0.01 or more are taken, heaviest first (equal weights in file
// order), and the two heaviest kept; when more than two were taken the first becomes 1 minus the second. A vertex
// with no weight that high takes its first records in file order with equal shares instead. Bone names are looked
// up in the process's bone name table, which loading never adds to.
//
// A file that ends early, or whose counts, lengths or bone indexes do not fit its bytes, fails as a whole; nothing is
// read past its end. A wrong version and a vertex tied to no bone are fatal reports: skin files are mod data, and
// only tools read them (the server's animated template never reaches its skin).
class Skin {
public:
    // Reads `stream` from where it stands, or the file when there is none; `ok` tells whether the whole skin came.
    Skin(const std::string& fileName, bool& ok, io::IStream* stream);
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // Maps the skin's bones to the skeleton's by name, once; a bone the skeleton lacks becomes 0xFFFE or more.
    std::vector<SkinVertex>& bindToSkeleton(const animationTools::Skeleton* skeleton);
    // One position per listed vertex from the skeleton's world transforms: the heaviest influence's when asked,
    // a single influence's whatever its weight, else the weighted sum. An influence whose bone is not one of the
    // skeleton's adds nothing. False when the skin cannot bind or the list is empty; without a list nothing is
    // computed.
    bool computeDeformedPositions(const animationTools::Skeleton* skeleton, std::vector<Vec3>& out,
                                  const std::vector<uint32_t>* vertexIndexes, bool firstInfluenceOnly);

    const std::string& getName() const { return m_name; }
    bool isBound() const { return m_bound; }
    uint32_t getVersion() const { return m_version; }
    const std::vector<uint16_t>& getBoneMap() const { return m_boneMap; }
    const std::vector<uint16_t>& getBoneIds() const { return m_boneIds; }
    const std::vector<SkinVertex>& getVertices() const { return m_vertices; }

private:
    bool read(io::IStream& stream, const std::string& fileName);
    bool readVertex(io::IStream& stream, const std::string& fileName, SkinVertex& vertex);
    void clear();

    std::string m_name;
    bool m_bound = false;
    std::vector<uint16_t> m_boneMap;
    std::vector<uint16_t> m_boneIds;
    std::vector<SkinVertex> m_vertices;
    uint32_t m_version = 0;
    int32_t m_reportedBytes = 0;
};

}  // namespace kesk::orn2::geom
