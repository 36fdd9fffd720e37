#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/MemoryStats.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IPortalCollider.h"
#include "Engine/Geom/IPortalMesh.h"
#include "Engine/Geom/IScaleable.h"
#include "Engine/Geom/IStandardMesh.h"
#include "Engine/Geom/IStandardMeshTemplate.h"
#include "Engine/Geom/IStreamPersist.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/Mesh/MeshBlock.h"
#include "Engine/Io/File/StreamHelpers.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::geom {

constexpr uint32_t c_maxLodDistances = 10;
constexpr float c_lodDistanceStep = 150.0f;
inline constexpr const char* c_meshMemoryCategory = "StandardMeshTemplate";
inline constexpr const char* c_defaultMeshPathPrefix = "StandardMesh/";
inline constexpr const char* c_meshFileExtension = ".sm";

// The mesh file's bytes as the reader takes them. Every count and length is held against the bytes left before
// anything is sized, skipped or read by it, and every value must come whole: a file that does not fit fails.
namespace meshfile {

constexpr uint32_t c_firstVersion = 8;
constexpr uint32_t c_lastVersion = 10;
constexpr uint32_t c_firstExtraLodsVersion = 9;
constexpr uint32_t c_firstLightSamplesVersion = 10;
// A batch header after its material name: 12 and 4 bytes, then the words w0 to w3 and one more.
constexpr uint32_t c_blockHeaderTail = 36;
constexpr uint32_t c_boxBytes = 24;

inline bool fits(io::IStream& stream, uint64_t count, uint64_t size) { return count * size <= stream.bytesLeft(); }
inline bool readU32(io::IStream& stream, uint32_t& value) { return io::readUInt32(&stream, value); }
inline bool skip(io::IStream& stream, uint64_t bytes) {
    return bytes == 0 || (bytes <= stream.bytesLeft() && stream.skip(static_cast<uint32_t>(bytes)));
}
// A length below 1 is an empty text.
inline bool skipString(io::IStream& stream) {
    int32_t length = 0;
    if (!io::readUInt32(&stream, length)) return false;
    return length < 1 || skip(stream, static_cast<uint64_t>(length));
}
// An embedded object: its class id, made by the class manager, then its own stream. A class the manager does not
// know, or one that does not read itself from a stream, fails the read: the object's length is not stored, so
// nothing after it could be found.
template <typename T>
bool readEmbedded(io::IStream& stream, uint32_t interfaceId, RefPtr<T>& out) {
    uint32_t classId = 0;
    if (!readU32(stream, classId)) return false;
    out.reset();
    if (!classManager) return false;
    out = RefPtr<T>::adopt(static_cast<T*>(classManager->createInstance(classId, interfaceId, 0)));
    auto* persist = queryAs<IStreamPersist>(out.get(), IID_IStreamPersist);
    return persist && persist->load(stream);
}

}  // namespace meshfile

// The template of standard and animated meshes: one kind of rigid object's box, its levels of detail, the collision
// meshes the physics and the bots test against, one per collision level, and the portal polygons of an interior,
// all read from "<prefix><file>.sm" on first use and shared by every mesh made from it. The render data of each
// level is stepped over on the server, so the levels hold no batches; the drawing settings are only kept.
// A concrete class adds the reference count, queryInterface, the class id and the making of its meshes.
template <typename I, typename Mesh, typename Block>
class BStandardMeshTemplate : public I, public IStringInit, public IScaleable, public world::IConsoleSaveable {
public:
    using Lod = std::vector<Block>;

    BStandardMeshTemplate() {
        m_bounds.stale = true;
        for (uint32_t i = 0; i < c_maxLodDistances; ++i) m_lodDistances[i] = static_cast<float>(i) * c_lodDistanceStep;
    }
    BStandardMeshTemplate(const BStandardMeshTemplate&) = delete;
    BStandardMeshTemplate& operator=(const BStandardMeshTemplate&) = delete;

    void setName(const std::string& name) override {
        m_name = name;
        m_reportedBytes = static_cast<int32_t>(objectSize());
        addMemoryUsage(c_meshMemoryCategory, c_meshMemoryCategory, m_name, m_reportedBytes);
        m_meshUsage = nullptr;
    }
    const std::string& getName() const override { return m_name; }
    // A failed read leaves the template unloaded, so the next call tries the file again.
    IGeometry* createGeometry() override {
        if (!m_loaded && !load(false)) return nullptr;
        return createMesh();
    }

    void setFile(const std::string& file) override { m_file = file; }
    const std::string& getFile() override { return m_file; }
    uint32_t getLods() override { return static_cast<uint32_t>(m_lods.size()); }
    void setLodDistance(uint32_t lod, float distance) override {
        if (lod < c_maxLodDistances) m_lodDistances[lod] = distance;
    }
    float getLodDistance(uint32_t lod) override {
        return lod < getLods() && lod < c_maxLodDistances ? m_lodDistances[lod] : 0.0f;
    }
    void reload() override {
        unload();
        load(false);
    }
    void setTextureFadeMaxDist(float distance) override {
        m_textureFadeMaxDist = distance;
        m_textureFadeInvSq = 1.0f / (distance * distance);
    }
    float getTextureFadeMaxDist() override { return m_textureFadeMaxDist; }
    void setAlphaLodDistance(float distance) override { m_alphaLodDistance = distance; }
    float getAlphaLodDistance() override { return m_alphaLodDistance; }
    void setAlphaTestValue(float value) override { m_alphaTestValue = value; }
    float getAlphaTestValue() override { return m_alphaTestValue; }
    void setTriangleSortLodDistance(float distance) override { m_triangleSortLodDistance = distance; }
    float getTriangleSortLodDistance() override { return m_triangleSortLodDistance; }
    void setAuxName(const std::string& name) override { m_auxName = name; }
    const std::string& getAuxName() override { return m_auxName; }
    void setHasDynamicShadow(bool on) override { m_hasDynamicShadow = on; }
    bool getHasDynamicShadow() override { return m_hasDynamicShadow; }
    void setShadowAmbient(const Vec3& ambient) override { m_shadowAmbient = ambient; }
    const Vec3& getShadowAmbient() override { return m_shadowAmbient; }
    void setCullFactor(float factor) override { m_cullFactor = factor; }
    float getCullFactor() override { return m_cullFactor; }

    // The text after the ':' of a "StandardMesh:<file>" name is the file.
    bool init(const std::string& argument) override {
        m_file = argument;
        return true;
    }

    // Meshes made later start with it.
    void setScale(const Vec3& scale) override { m_scale = scale; }
    Vec3 getScale() override { return m_scale; }

    // A mesh template is defined by the commands of its script, which the template does not write back.
    bool saveAsScript(io::IStream*) override { return false; }

    // The folder of the file, "StandardMesh/" until one is set (the bots' loader sets "AIMeshes/").
    void setPathPrefix(const std::string& prefix) { m_pathPrefix = std::make_unique<std::string>(prefix); }
    const std::string& getPathPrefix() const {
        static const std::string c_default = c_defaultMeshPathPrefix;
        return m_pathPrefix ? *m_pathPrefix : c_default;
    }
    // The flag is the bots' loader's and changes nothing of the read.
    virtual bool load(bool collisionOnlyRequest) {
        if (!loadFile(collisionOnlyRequest) || !afterLoad()) return false;
        m_loaded = true;
        return true;
    }
    // Collision and portal entries stay until the next read replaces them.
    virtual void unload() {
        m_lods.clear();
        m_loaded = false;
    }
    virtual bool loadFile(bool) {
        io::IFileManager* files = io::fileManager;
        io::IStream* stream =
            files ? files->open(getPathPrefix() + m_file + c_meshFileExtension, io::FDOpenExisting, io::FARead, 0)
                  : nullptr;
        if (!stream) return false;
        const bool read = this->read(*stream);
        stream->release();
        return read;
    }
    virtual bool read(io::IStream& stream) {
        if (!readHeader(stream) || !readCollision(stream) || !readGeometry(stream)) return false;
        if (m_version < meshfile::c_firstExtraLodsVersion) return true;
        uint32_t extraLods = 0;
        if (!meshfile::readU32(stream, extraLods)) return false;
        if (extraLods != 0 && !readExtraLods(stream)) return false;
        return readPortal(stream);
    }
    virtual bool readHeader(io::IStream& stream) {
        uint32_t ignored = 0;
        if (!meshfile::readU32(stream, m_version) || !meshfile::readU32(stream, ignored)) return false;
        if (m_version - meshfile::c_firstVersion > meshfile::c_lastVersion - meshfile::c_firstVersion) return false;
        if (stream.bytesLeft() < meshfile::c_boxBytes) return false;
        io::readBoundingBox(&stream, m_bounds);
        if (m_bounds.stale) m_bounds.updateRadii();
        m_radius = m_bounds.radius;
        if (m_version >= meshfile::c_firstLightSamplesVersion) {
            uint8_t flag = 0;
            if (!io::readUInt8(&stream, flag)) return false;
            m_hasLightSamples = flag != 0;
        }
        return true;
    }
    // An entry whose present word is 0 keeps what it held.
    virtual bool readCollision(io::IStream& stream) {
        uint32_t count = 0;
        if (!meshfile::readU32(stream, count) || !meshfile::fits(stream, count, sizeof(uint32_t))) return false;
        m_colliders.resize(count);
        m_collisionMeshes.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t present = 0;
            if (!meshfile::readU32(stream, present)) return false;
            if (present == 0) continue;
            if (!meshfile::readEmbedded(stream, IID_IVectorCollider, m_colliders[i])) return false;
            m_collisionMeshes[i] = RefPtr<ICollisionMesh>::share(
                queryAs<ICollisionMesh>(m_colliders[i].get(), IID_ICollisionMesh));
        }
        return true;
    }
    virtual bool readGeometry(io::IStream& stream) {
        uint32_t count = 0;
        if (!meshfile::readU32(stream, count) || !meshfile::fits(stream, count, sizeof(uint32_t))) return false;
        m_lods.resize(count);
        uint32_t kept = 0;
        bool skipping = false;
        for (uint32_t i = 0; i < count; ++i) {
            // A level read while skipping lands in the slot after the last kept one and is dropped with it.
            if (!readLod(stream, m_lods[kept], i)) return false;
            if (!skipping) ++kept;
            if (m_hasLightSamples) skipping = true;
        }
        m_lods.resize(kept);
        if (collisionOnly() || kept == 0) return true;
        buildLods();
        return true;
    }
    // Reads the batch headers and steps over each batch's vertex and index bytes; nothing is kept.
    virtual bool readLod(io::IStream& stream, Lod&, uint32_t) {
        uint32_t count = 0;
        if (!meshfile::readU32(stream, count) ||
            !meshfile::fits(stream, count, sizeof(uint32_t) + meshfile::c_blockHeaderTail))
            return false;
        std::vector<uint64_t>& sizes = blockSizes();
        sizes.clear();
        for (uint32_t b = 0; b < count; ++b) {
            uint32_t w[5] = {};
            if (!meshfile::skipString(stream) || !meshfile::skip(stream, 16) ||
                io::readBytes(&stream, w, sizeof(w)) != sizeof(w))
                return false;
            sizes.push_back(uint64_t(w[1]) * w[2]);
            sizes.push_back(uint64_t(w[3]) * 2);
        }
        for (uint64_t bytes : sizes)
            if (!meshfile::skip(stream, bytes)) return false;
        return true;
    }
    // The entries' form is not known; nothing is read for them.
    virtual bool readExtraLods(io::IStream& stream) {
        uint32_t count = 0;
        if (!meshfile::readU32(stream, count) || !meshfile::fits(stream, count, sizeof(uint32_t))) return false;
        m_extraLods.resize(count);
        for (uint32_t n = count; n > 0; --n)
            if (!readExtraLod(stream, m_extraLods[n - 1], n)) return false;
        return true;
    }
    virtual bool readExtraLod(io::IStream&, Lod&, uint32_t) { return true; }
    virtual bool readPortal(io::IStream& stream) {
        uint32_t present = 0;
        if (!meshfile::readU32(stream, present)) return false;
        if (present == 0) return true;
        if (!meshfile::readEmbedded(stream, IID_IPortalMesh, m_portalMesh)) return false;
        m_portalCollider =
            RefPtr<IPortalCollider>::share(queryAs<IPortalCollider>(m_portalMesh.get(), IID_IPortalCollider));
        return true;
    }
    virtual bool collisionOnly() { return false; }
    virtual bool afterLoad() { return true; }
    virtual IGeometry* createMesh() = 0;
    // Told by every mesh of the template as it goes.
    virtual void meshDestroyed(IStandardMesh*) {}

    // The pass over the kept levels that builds their buffers: each batch's data into its own buffers, or with
    // "Renderer.simplifyMeshes" set each level merged into its first batch. A level without batches is left alone.
    void buildLods() {
        for (Lod& lod : m_lods) {
            if (lod.empty()) continue;
            if (simplifyMeshes == 0)
                meshblocks::copyIntoBuffers(lod);
            else
                meshblocks::mergeIntoFirst(lod, meshVertexSize, m_name);
        }
    }

    // What the meshes of this template share.
    const BoundingBox& getBounds() const { return m_bounds; }
    float getRadius() const { return m_radius; }
    uint32_t getVersion() const { return m_version; }
    bool isLoaded() const { return m_loaded; }
    bool hasLightSamples() const { return m_hasLightSamples; }
    float getTextureFadeInvSq() const { return m_textureFadeInvSq; }
    uint32_t getRenderKind() const { return m_renderKind; }
    std::vector<Lod>& getLodBlocks() { return m_lods; }
    const std::vector<Lod>& getExtraLods() const { return m_extraLods; }
    const std::vector<RefPtr<IVectorCollider>>& getColliders() const { return m_colliders; }
    const std::vector<RefPtr<ICollisionMesh>>& getCollisionMeshes() const { return m_collisionMeshes; }
    IPortalMesh* getPortalMesh() const { return m_portalMesh.get(); }
    IPortalCollider* getPortalCollider() const { return m_portalCollider.get(); }
    // The collision level every mesh of the template answers.
    uint32_t getCollisionLod() const { return m_collisionLod; }
    void setCollisionLod(uint32_t lod) { m_collisionLod = lod; }
    // The meshes' memory record, found once per name.
    MemoryUsageRecord& meshUsage() {
        if (!m_meshUsage) m_meshUsage = &getMemoryUsageRecord(c_meshMemoryCategory, "StandardMesh", m_name);
        return *m_meshUsage;
    }

protected:
    ~BStandardMeshTemplate() override {
        if (m_reportedBytes) removeMemoryUsage(c_meshMemoryCategory, c_meshMemoryCategory, m_name, m_reportedBytes);
    }

    // The concrete class's size, reported under the template's name.
    virtual size_t objectSize() const = 0;

private:
    // Kept from level to level and file to file, so reading allocates only when a level has more batches.
    static std::vector<uint64_t>& blockSizes() {
        static std::vector<uint64_t> sizes;
        return sizes;
    }

    uint32_t m_version = 0;
    bool m_loaded = false;
    std::string m_file;
    std::string m_name;
    std::unique_ptr<std::string> m_pathPrefix;
    Vec3 m_scale{1.0f, 1.0f, 1.0f};
    BoundingBox m_bounds;
    float m_radius = 0.0f;
    float m_textureFadeMaxDist = 200.0f;
    float m_textureFadeInvSq = 1.0f / 40000.0f;
    std::vector<Lod> m_lods;
    std::vector<Lod> m_extraLods;
    bool m_hasDynamicShadow = false;
    std::array<float, c_maxLodDistances> m_lodDistances{};
    bool m_hasLightSamples = false;
    float m_alphaLodDistance = 100.0f;
    float m_triangleSortLodDistance = 10.0f;
    float m_alphaTestValue = 0.0f;
    Vec3 m_shadowAmbient;
    float m_cullFactor = 0.03f;
    uint32_t m_collisionLod = 0;
    std::string m_auxName;
    std::vector<RefPtr<IVectorCollider>> m_colliders;
    std::vector<RefPtr<ICollisionMesh>> m_collisionMeshes;
    RefPtr<IPortalMesh> m_portalMesh;
    RefPtr<IPortalCollider> m_portalCollider;
    // No command sets it; the drawer reads it through the meshes.
    uint32_t m_renderKind = 0;
    int32_t m_reportedBytes = 0;
    MemoryUsageRecord* m_meshUsage = nullptr;
};

}  // namespace kesk::orn2::geom
