/*
 * Records the script commands that describe an animated bundle and writes skeleton and skin files
 * from them. The commands depend on order: a child is added first, then the bone commands that
 * refer to it, and a skeleton must be loaded before parts can be bound to its bones. createObject
 * makes bundles that read these lists back by child index. buildSkeleton and buildSkin turn the
 * bone parts into binary files, with bone k standing for bone part k in both, and pass them
 * through one routine that replaces the target only after a complete write.
 */
#include "Engine/World/AnimatedBundleTemplate.h"

#include <cstring>
#include <sstream>

#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/IFileSystem.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Geom/IAnimatedMesh.h"
#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/Io/File/ServerPath.h"
#include "Engine/World/AnimatedBundle.h"
#include "Engine/World/BObject.h"
#include "Engine/World/IObjectTemplateManager.h"

namespace kesk::orn2::world {

namespace {

const char c_boneSectionSeparator[] = "rem -------------------------------------\n";
constexpr uint16_t c_rootParent = 0xFFFF;

// Both built files take their names from here, so bone 0 is "bone0" in the skeleton and in the
// skin alike.
std::string builtBoneName(size_t index) { return "bone" + std::to_string(index); }

// Little-endian bytes of the built files, gathered so that each file goes out in one write.
class FileBytes {
public:
    void u8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { put(&v, sizeof v); }
    void u32(uint32_t v) { put(&v, sizeof v); }
    void f32(float v) { put(&v, sizeof v); }
    void vec3(const Vec3& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    // The length with the zero byte, then the name and its zero byte.
    void name(const std::string& text) {
        // "bone0" is written as length 6, five letters and a zero byte, eight bytes in all.
        u16(static_cast<uint16_t>(text.size() + 1));
        m_bytes.append(text);
        u8(0);
    }
    void append(const FileBytes& other) { m_bytes += other.m_bytes; }
    const std::string& bytes() const { return m_bytes; }

private:
    // Copies the value as it lies in memory, so the little-endian layout relies on a little-endian
    // machine. The buffer limits size to 4 bytes.
    void put(const void* value, size_t size) {
        char raw[4];
        std::memcpy(raw, value, size);
        m_bytes.append(raw, size);
    }
    std::string m_bytes;
};

// Through the file manager, so that what is built is found where "createSkeleton" reads.
bool writeBuiltFile(const char* command, const std::string& fileName, const FileBytes& bytes) {
    std::string path;
    if (!io::resolveServerRelativePath(fileName, path)) {
        VD_LOG(c_DTWarning) << "ObjectTemplate." << command << " refused the path " << fileName
                            << ": it must be relative and without \"..\"";
        return false;
    }
    io::IFileManager* files = io::fileManager;
    if (!files) return false;
    // Written beside the file and put in its place once whole, so a failed write leaves the old file as it was.
    const std::string temporary = path + ".tmp";
    // Clears what an interrupted earlier write may have left under the temporary name.
    files->deleteFile(temporary);
    bool written = false;
    {
        // The block ends the stream holder's life before the file is moved or deleted below.
        io::StreamHolder file;
        if (!file.open(temporary, io::FDCreateAlways, io::FAWrite, 0)) return false;
        const std::string& data = bytes.bytes();
        // A short write counts as a failure, just like one that writes nothing.
        written = file.write(data.data(), static_cast<uint32_t>(data.size())) == data.size();
    }
    if (!written || !files->moveFile(temporary, path)) {
        files->deleteFile(temporary);
        return false;
    }
    return true;
}

}  // namespace

IBase* AnimatedBundleTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new AnimatedBundleTemplate(), interfaceId);
}

AnimatedBundleTemplate::AnimatedBundleTemplate() = default;

AnimatedBundleTemplate::~AnimatedBundleTemplate() = default;

IObjectTemplate* AnimatedBundleTemplate::queryClass(uint32_t classId) {
    if (classId == CID_AnimatedBundleTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* AnimatedBundleTemplate::createObject() { return new AnimatedBundle(this); }

void AnimatedBundleTemplate::createSkeleton(const std::string& fileName) {
    m_skeletonFileName = fileName;
    // Dropped before loading, so a file that fails to load leaves no skeleton instead of the
    // previous one. The file name is kept either way.
    m_skeleton.reset();
    bool ok = false;
    std::unique_ptr<animationTools::Skeleton> skeleton(new animationTools::Skeleton(fileName, ok));
    if (skeleton && ok) m_skeleton = std::move(skeleton);
}

// Binds the child added last. Without a skeleton, or with a bone name that the table or the
// skeleton lacks, the command has no effect.
void AnimatedBundleTemplate::bindToSkeletonPart(const std::string& boneName) {
    if (!m_skeleton) return;
    const int32_t id =
        animationTools::BoneNameTable::getInstance()->findBone(animationTools::boneNameFromCommand(boneName));
    if (id < 0) return;
    const int32_t bone = m_skeleton->findBoneIndex(static_cast<int16_t>(id));
    if (bone < 0) return;
    // Child indices start at 0, so after the third child is added the binding gets index 2.
    m_partBindings.push_back({getNumberOfChilds() - 1, bone});
}

void AnimatedBundleTemplate::useAsBone(const Vec3& bonePosition) {
    m_boneParts.push_back({getNumberOfChilds() - 1, -1, bonePosition, Vec3()});
}

void AnimatedBundleTemplate::setBoneOriginOffset(const Vec3& offset) {
    // Belongs to the latest useAsBone; before the first one there is nothing to change.
    if (!m_boneParts.empty()) m_boneParts.back().originOffset = offset;
}

void AnimatedBundleTemplate::addSkeletonIK(const std::string& boneName, const Vec3& position,
                                           const Vec3& yawPitchRoll) {
    const int32_t found =
        animationTools::BoneNameTable::getInstance()->findBone(animationTools::boneNameFromCommand(boneName));
    const auto id = static_cast<uint16_t>(found < 0 ? 0xFFFF : found);
    Mat4 orientation = Mat4::identity();
    orientation.setYawPitchRoll(yawPitchRoll);
    for (SkeletonIKEntry& entry : m_ikEntries) {
        // Repeating the command for a bone moves its target but keeps the child index recorded the
        // first time.
        if (entry.boneId != id) continue;
        entry.position = position;
        entry.orientation = orientation;
        return;
    }
    m_ikEntries.push_back({id, getNumberOfChilds() - 1, -1, position, orientation});
}

bool AnimatedBundleTemplate::saveAsScript(io::IStream* out) {
    if (!SimpleObjectTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    // Written only when the skeleton really loaded, so a failed file name does not reach the
    // script.
    if (m_skeleton) text << "ObjectTemplate.createSkeleton " << m_skeletonFileName << '\n';
    if (!(m_animatedTextureSpeed == Vec2()))
        text << "ObjectTemplate.setAnimatedTextureSpeed " << m_animatedTextureSpeed << '\n';
    writeScript(out, text.str());
    const int32_t children = getNumberOfChilds();
    if (children == 0) return true;
    writeScript(out, c_boneSectionSeparator);
    for (int32_t i = 0; i < children; ++i) {
        if (!saveChild(child(i), out)) return false;
        std::ostringstream bones;
        // useAsBone applies to the last child added, so each child's bone lines must directly
        // follow that child in the script for the indices to come out the same on reading.
        for (const BonePart& part : m_boneParts) {
            if (part.childIndex != i) continue;
            bones << "ObjectTemplate.useAsBone ";
            writeVec3(bones, part.bonePosition);
            bones << "\nObjectTemplate.setBoneOriginOffset ";
            writeVec3(bones, part.originOffset);
            bones << '\n';
        }
        writeScript(out, bones.str());
    }
    writeScript(out, c_boneSectionSeparator);
    return true;
}

void AnimatedBundleTemplate::buildSkeleton(const std::string& fileName) {
    FileBytes file;
    file.u32(c_builtFileVersion);
    file.u32(static_cast<uint32_t>(m_boneParts.size()));
    for (size_t k = 0; k < m_boneParts.size(); ++k) {
        file.name(builtBoneName(k));
        // Every built bone gets the same parent value, so the skeleton is a flat list without a
        // hierarchy.
        file.u16(c_rootParent);
        const Mat4& matrix = getChildMatrix(m_boneParts[k].childIndex);
        // Goes column by column, four rows each: m[0][0], m[1][0], m[2][0], m[3][0], then m[0][1]
        // and so on. The translation, row 3, is thus every fourth float.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 4; ++row) file.f32(matrix.m[row][column]);
    }
    writeBuiltFile("buildSkeleton", fileName, file);
}

bool AnimatedBundleTemplate::meshVertexData(const std::string& meshName, std::vector<Vec3>& vertices) {
    geom::IGeometryTemplateManager* geometries = geom::geometryTemplateManager;
    if (!geometries) return false;
    auto* mesh = queryAs<geom::IAnimatedMeshTemplate>(geometries->getTemplate(meshName), geom::IID_IAnimatedMeshTemplate);
    // False when the template is missing or does not answer as an animated mesh; buildSkin then
    // writes no file.
    return mesh && mesh->getVertexData(vertices);
}

void AnimatedBundleTemplate::buildSkin(const std::string& meshName, const std::string& fileName) {
    std::vector<Vec3> vertices;
    if (!meshVertexData(meshName, vertices)) return;
    writeSkin(fileName, vertices);
}

bool AnimatedBundleTemplate::writeSkin(const std::string& fileName, const std::vector<Vec3>& vertices) {
    // The record count stands ahead of the records in the file but is known only after the loop,
    // so they are gathered separately.
    FileBytes records;
    uint32_t recordCount = 0;
    for (const Vec3& v : vertices) {
        for (size_t k = 0; k < m_boneParts.size(); ++k) {
            const BonePart& part = m_boneParts[k];
            const Vec3 c = getChildPosition(part.childIndex);
            // The limit is exclusive, and a NaN distance is skipped too. A vertex with no bone
            // part in range gets no record.
            if (!(distance(c, v) < m_checkBoneDistance)) continue;
            // With c = (0, 1, 0), an origin offset y of 0.2 and a bone position of (0, 0.5, 0),
            // the dividing height is 0.8. A vertex at y 1.1 gets offset y 0.1 - 0.5 = -0.4, and
            // one at 0.7 gets -0.3 + 0.5 = 0.2.
            const Vec3 fromChild = sub(v, c);
            // Vertices above the bone's origin hang below it, the others above.
            const Vec3 offset = v.y > c.y - part.originOffset.y ? sub(fromChild, part.bonePosition)
                                                                 : add(fromChild, part.bonePosition);
            records.vec3(v);
            records.u8(1);
            records.u16(static_cast<uint16_t>(k));
            records.f32(1.0f);
            records.vec3(offset);
            ++recordCount;
            // The first bone part in range takes the vertex, even if a later one is nearer, so the
            // order of the useAsBone commands decides overlaps.
            break;
        }
    }
    FileBytes file;
    file.u32(c_builtFileVersion);
    file.u32(recordCount);
    file.append(records);
    file.u16(static_cast<uint16_t>(m_boneParts.size()));
    // The names follow in bone part order, so the index k in a record selects its name here.
    for (size_t k = 0; k < m_boneParts.size(); ++k) file.name(builtBoneName(k));
    return writeBuiltFile("buildSkin", fileName, file);
}

AnimatedBundleTemplate* getActiveAnimatedBundleTemplate() {
    // Null when there is no manager, no active template or one of another class, so callers must
    // check the result.
    IObjectTemplate* active = objectTemplateManager ? objectTemplateManager->getActiveTemplate() : nullptr;
    if (!active || !active->queryClass(CID_AnimatedBundleTemplate)) return nullptr;
    // Checked: a template that answers the class id without deriving from the class gets null.
    return dynamic_cast<AnimatedBundleTemplate*>(active);
}

}  // namespace kesk::orn2::world
