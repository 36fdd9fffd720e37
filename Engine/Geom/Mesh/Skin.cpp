/*
 * Loads a skin file into per-vertex bone influences, ties those influences to a skeleton's bones
 * and computes vertex positions from the skeleton's transforms. The constructor reads the whole
 * file or leaves the skin empty. Until binding, an influence's bone is an index into m_boneMap and
 * m_boneIds; bindToSkeleton overwrites it in place with a skeleton bone index, which
 * computeDeformedPositions then uses directly. Binding therefore happens once, and
 * computeDeformedPositions does it itself when it has not been done yet.
 */
#include "Engine/Geom/Mesh/Skin.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/MemoryStats.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Io/File/StreamHelpers.h"

namespace kesk::orn2::geom {

namespace {

// The records of weight below the minimum, kept from vertex to vertex and file to file so that loading does not
// allocate a list for each vertex.
std::vector<SkinInfluence>& lowWeightInfluences() {
    // One list shared by every load and cleared by readVertex for each vertex, so two skins must
    // not be loaded on different threads at once.
    static std::vector<SkinInfluence> list;
    return list;
}

// The record is packed as 2 bytes of bone and 16 bytes of floats, 18 in all. SkinInfluence has
// padding after its bone, so the fields are copied out one by one instead of reading straight into
// the struct.
bool readInfluence(io::IStream& stream, SkinInfluence& influence) {
    uint8_t bytes[c_skinInfluenceRecordBytes];
    if (!io::readRaw(&stream, bytes, sizeof bytes)) return false;
    float values[4];
    std::memcpy(&influence.bone, bytes, sizeof influence.bone);
    std::memcpy(values, bytes + sizeof influence.bone, sizeof values);
    influence.weight = values[0];
    influence.offset = Vec3(values[1], values[2], values[3]);
    return true;
}

// Before the first lighter one, so that equal weights keep their file order.
void insertByWeight(std::vector<SkinInfluence>& influences, const SkinInfluence& influence) {
    auto at = std::find_if(influences.begin(), influences.end(),
                           [&](const SkinInfluence& other) { return other.weight < influence.weight; });
    influences.insert(at, influence);
}

}  // namespace

// A caller must look at ok, since a failed load still leaves a constructed object, with no
// vertices and no name. Nothing is reported to the memory statistics in that case, and
// m_reportedBytes stays 0.
Skin::Skin(const std::string& fileName, bool& ok, io::IStream* stream) {
    ok = false;
    io::StreamHolder file;
    if (!stream) {
        if (!file.open(fileName, io::FDOpenExisting, io::FARead, 0)) return;
        stream = file.get();
    }
    if (!read(*stream, fileName)) {
        clear();
        return;
    }
    ok = true;
    m_name = fileName;
    const uint64_t bytes =
        sizeof(Skin) + m_boneMap.capacity() * sizeof(uint16_t) + m_boneIds.capacity() * sizeof(uint16_t) +
        m_name.capacity() +
        uint64_t(m_vertices.capacity()) * (sizeof(SkinVertex) + c_skinAcceptedInfluences * sizeof(SkinInfluence));
    // The statistics take a signed 32-bit size, so a larger sum is capped. The value is stored
    // because the destructor must take back exactly what was added here, even if the vectors have
    // changed since.
    m_reportedBytes = static_cast<int32_t>(std::min<uint64_t>(bytes, INT32_MAX));
    addMemoryUsage(c_skinMemoryCategory, c_skinMemoryName, std::string(), m_reportedBytes);
}

Skin::~Skin() {
    if (m_reportedBytes) removeMemoryUsage(c_skinMemoryCategory, c_skinMemoryName, std::string(), m_reportedBytes);
}

// Swapping with an empty vector gives the storage back, which clear() on the vector would not do.
void Skin::clear() {
    m_bound = false;
    std::vector<uint16_t>().swap(m_boneMap);
    std::vector<uint16_t>().swap(m_boneIds);
    std::vector<SkinVertex>().swap(m_vertices);
}

bool Skin::read(io::IStream& stream, const std::string& fileName) {
    if (!io::readUInt32(&stream, m_version)) return false;
    if (m_version != 1 && m_version != 2) {
        VD_LOG_FATAL << "Skin file " << fileName << " wrong file version " << m_version << "\n";
        return false;
    }
    uint32_t vertexCount = 0;
    if (!io::readUInt32(&stream, vertexCount)) return false;
    // Every vertex takes its record and the bone count follows them.
    if (uint64_t(vertexCount) * c_skinVertexRecordBytes + sizeof(uint16_t) > stream.bytesLeft()) return false;
    // The size check above comes first so that a false count cannot cause a huge allocation. Ten
    // vertices, for example, need at least 10 × 13 + 2 = 132 bytes left in the stream.
    m_vertices.resize(vertexCount);
    for (SkinVertex& vertex : m_vertices)
        if (!readVertex(stream, fileName, vertex)) return false;

    uint16_t boneCount = 0;
    if (!io::readUInt16(&stream, boneCount) || uint64_t(boneCount) * sizeof(uint16_t) > stream.bytesLeft())
        return false;
    // The bone count comes after the vertices in the file, so the indexes can only be checked now.
    // bindToSkeleton indexes m_boneMap and m_boneIds without a check and relies on this one.
    for (const SkinVertex& vertex : m_vertices)
        for (const SkinInfluence& influence : vertex.influences)
            if (influence.bone >= boneCount) return false;
    m_boneIds.reserve(boneCount);
    m_boneMap.reserve(boneCount);
    const animationTools::BoneNameTable& names = *animationTools::BoneNameTable::getInstance();
    char name[c_skinMaxNameBytes];
    for (uint32_t b = 0; b < boneCount; ++b) {
        m_boneMap.push_back(c_skinBoneUnbound);
        uint16_t length = 0;
        if (!io::readUInt16(&stream, length) || length > c_skinMaxNameBytes || length > stream.bytesLeft() ||
            !io::readRaw(&stream, name, length))
            return false;
        // Up to the zero byte, and never past the stored bytes when there is none.
        const std::string text(name, strnlen(name, length));
        // The id is kept as 16 bits and cast back to signed in bindToSkeleton, so a -1 stored as
        // 0xFFFF is -1 again there.
        m_boneIds.push_back(static_cast<uint16_t>(names.findBone(text)));
    }
    return true;
}

bool Skin::readVertex(io::IStream& stream, const std::string& fileName, SkinVertex& vertex) {
    float position[3];
    uint8_t count = 0;
    if (!io::readRaw(&stream, position, sizeof position) || !io::readUInt8(&stream, count)) return false;
    vertex.position = Vec3(position[0], position[1], position[2]);
    // A vertex without influences does not fail the read here; it keeps an empty list, which
    // computeDeformedPositions allows for.
    if (count == 0) VD_LOG_FATAL << "Skin " << fileName << " contains a vertex that doesn't connect to any bone.";
    if (uint64_t(count) * c_skinInfluenceRecordBytes > stream.bytesLeft()) return false;

    std::vector<SkinInfluence>& accepted = vertex.influences;
    accepted.reserve(count);
    std::vector<SkinInfluence>& low = lowWeightInfluences();
    low.clear();
    for (uint32_t r = 0; r < count; ++r) {
        SkinInfluence influence;
        if (!readInfluence(stream, influence)) return false;
        // The record has already been read, which keeps the stream in step for the next vertex.
        // Once four are accepted the rest are dropped unseen, even a heavier one.
        if (accepted.size() >= c_skinAcceptedInfluences) continue;
        if (influence.weight >= c_skinMinWeight)
            insertByWeight(accepted, influence);
        else
            low.push_back(influence);
    }
    // Reached when no weight was at least 0.01. The share is taken from the file's count, not from
    // the number taken: with five light records, four are taken at 0.2 each.
    if (accepted.empty()) {
        const size_t taken = std::min<size_t>(low.size(), c_skinAcceptedInfluences);
        for (size_t i = 0; i < taken; ++i) {
            accepted.push_back(low[i]);
            accepted.back().weight = 1.0f / static_cast<float>(count);
        }
    }
    // The list is sorted by weight, so the cut drops the lightest. Weights 0.5, 0.3 and 0.2 end as
    // 0.7 and 0.3. A vertex with one or two accepted influences keeps its weights as they are,
    // even if they do not add up to 1.
    if (accepted.size() > c_skinKeptInfluences) {
        accepted.resize(c_skinKeptInfluences);
        accepted[0].weight = 1.0f - accepted[1].weight;
    }
    return true;
}

// Without a skeleton the skin stays unbound and a later call can still bind it. After binding, any
// skeleton passed is ignored.
std::vector<SkinVertex>& Skin::bindToSkeleton(const animationTools::Skeleton* skeleton) {
    if (m_bound || !skeleton) return m_vertices;
    for (SkinVertex& vertex : m_vertices)
        for (SkinInfluence& influence : vertex.influences) {
            uint16_t& mapped = m_boneMap[influence.bone];
            // Each bone is looked up for the first influence that uses it, and later influences
            // take the stored answer, 0xFFFE for a bone the skeleton lacks.
            if (mapped != c_skinBoneUnbound) {
                influence.bone = mapped;
                continue;
            }
            const int32_t index = skeleton->findBoneIndex(static_cast<int16_t>(m_boneIds[influence.bone]));
            mapped = index < 0 ? c_skinBoneMissing : static_cast<uint16_t>(index);
            // The influence that looked the bone up keeps the lookup's own answer, 0xFFFF for a missing bone.
            influence.bone = static_cast<uint16_t>(index);
        }
    // A second pass would use skeleton indexes as indexes into the skin's own bones, and the ids
    // it would need are dropped here.
    m_bound = true;
    m_boneIds.clear();
    return m_vertices;
}

bool Skin::computeDeformedPositions(const animationTools::Skeleton* skeleton, std::vector<Vec3>& out,
                                    const std::vector<uint32_t>* vertexIndexes, bool firstInfluenceOnly) {
    // The indexes belong to the skeleton bound first, so a later call must pass that one or one
    // with the same bone order.
    if (!m_bound) bindToSkeleton(skeleton);
    // A skin bound earlier still needs a skeleton to read the bones from.
    if (!m_bound || !skeleton) return false;
    if (!vertexIndexes) {
        VD_LOG_FATAL << "not supported";
        return true;
    }
    out.resize(vertexIndexes->size());
    if (vertexIndexes->empty()) return false;

    const animationTools::SkeletonBone* bones = skeleton->getBones();
    const auto boneCount = static_cast<uint32_t>(skeleton->getBoneCount());
    // The range test also turns away the 0xFFFE and 0xFFFF marks of missing bones, as long as the
    // skeleton has no more than 0xFFFE bones.
    const auto placed = [&](const SkinInfluence& influence) {
        return influence.bone < boneCount ? transformPoint(influence.offset, bones[influence.bone].world) : Vec3();
    };
    for (size_t i = 0; i < vertexIndexes->size(); ++i) {
        const uint32_t index = (*vertexIndexes)[i];
        Vec3 result;
        const std::vector<SkinInfluence>* influences =
            index < m_vertices.size() ? &m_vertices[index].influences : nullptr;
        // The weight is not applied on this path, so a lone influence of weight 0.4 still moves
        // its vertex fully.
        if (influences && !influences->empty() && (firstInfluenceOnly || influences->size() == 1)) {
            result = placed(influences->front());
        } else if (influences) {
            for (size_t k = influences->size(); k-- > 0;)
                result = add(result, scale(placed((*influences)[k]), (*influences)[k].weight));
        }
        // Written for an index beyond the vertices too, as a default Vec3, so that out stays
        // parallel to the list.
        out[i] = result;
    }
    return true;
}

}  // namespace kesk::orn2::geom
