/*
 * Reads tree mesh templates from their files and makes the placed trees that share them.
 * createGeometry loads the template on first use; each tree then takes a reference to it, copies
 * its boxes, scale and colour, and registers itself, and when the last tree goes the template
 * drops its loaded data. A tree keeps its own scaled boxes and world matrix, which setTransform
 * and setScale bring up to date, while colliders and the selected collision level stay with the
 * template and are common to its trees.
 */
#include "Engine/Geom/Mesh/TreeMesh.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/CLibraryRandom.h"
#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"
#include "Engine/Geom/IStreamPersist.h"
#include "Engine/Geom/Mesh/ColourChannel.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Io/File/StreamHelpers.h"

namespace kesk::orn2::geom {

namespace {

constexpr float c_treeTwoPi = 6.2831855f;
constexpr uint32_t c_treeBoxBytes = 24;
constexpr uint32_t c_treeRecordBytes = 12;  // the two words and the string's length

// The sway a new tree template starts with: its direction is drawn first, then its second frequency.
SwayerTemplate makeTreeSway() {
    // The two draws are separate statements because C++ leaves the evaluation order of function
    // arguments open, and the generator's sequence depends on the order.
    const float angle = c_treeTwoPi * globalRandom.uniform();
    const float secondFrequency = 0.1f * globalRandom.uniform();
    // The wind factor of 0 leaves the cross-wind sine without effect until a setter or a load
    // changes it.
    return SwayerTemplate(false, 10.0f, 2.5f, 1.0f, 0.0f, secondFrequency, 1.0f, 0.2f,
                          Vec2(std::cos(angle), std::sin(angle)));
}

// Trees keep a pointer to their transform, so the default one has to be an object that outlives
// the call.
const Mat4& treeIdentity() {
    static const Mat4 identity = Mat4::identity();
    return identity;
}

// The product is taken in 64 bits so that a large count cannot wrap round and pass. Callers test
// before they resize, which keeps a damaged count from asking for a huge allocation.
bool treeFits(io::IStream& stream, uint64_t count, uint64_t size) { return count * size <= stream.bytesLeft(); }
bool treeReadU32(io::IStream& stream, uint32_t& value) { return io::readUInt32(&stream, value); }

bool treeReadBox(io::IStream& stream, BoundingBox& box) {
    if (stream.bytesLeft() < c_treeBoxBytes) return false;
    io::readBoundingBox(&stream, box);
    if (box.stale) box.updateRadii();
    return true;
}

// The size test uses 12 bytes per record, the least one can take with an empty name; the length of
// each name is tested on its own below. A false return can leave the list partly filled.
bool readTreeRecords(io::IStream& stream, std::vector<TreeMeshRecord>& records) {
    uint32_t count = 0;
    if (!treeReadU32(stream, count) || !treeFits(stream, count, c_treeRecordBytes)) return false;
    records.resize(count);
    for (TreeMeshRecord& record : records) {
        int32_t length = 0;
        if (!treeReadU32(stream, record.word0) || !treeReadU32(stream, record.word1) || !io::readUInt32(&stream, length))
            return false;
        // The length is signed here, so a negative one also means an empty name and never reaches
        // the cast below.
        if (length < 1) {
            record.name.clear();
            continue;
        }
        if (static_cast<uint32_t>(length) > stream.bytesLeft()) return false;
        record.name.resize(static_cast<size_t>(length));
        if (io::readBytes(&stream, record.name.data(), static_cast<uint32_t>(length)) !=
            static_cast<uint32_t>(length))
            return false;
    }
    return true;
}

// Copies the elements as raw bytes, so T must be trivially copyable and its memory layout is the
// file's layout. Changing such a type changes the format.
template <typename T>
bool readTreeElements(io::IStream& stream, std::vector<T>& elements) {
    uint32_t count = 0;
    if (!treeReadU32(stream, count) || !treeFits(stream, count, sizeof(T))) return false;
    elements.resize(count);
    const auto bytes = static_cast<uint32_t>(count * sizeof(T));
    return io::readBytes(&stream, elements.data(), bytes) == bytes;
}

template <typename T>
bool writeTreeElements(io::IStream& stream, const std::vector<T>& elements) {
    const auto bytes = static_cast<uint32_t>(elements.size() * sizeof(T));
    return io::writeUInt32(&stream, static_cast<uint32_t>(elements.size())) &&
           io::writeBytes(&stream, elements.data(), bytes) == bytes;
}

bool writeTreeText(io::IStream* stream, const std::string& text) {
    const auto length = static_cast<uint32_t>(text.size());
    return stream && stream->write(text.data(), length) == length;
}

Vec3 treeMultiplied(const Vec3& a, const Vec3& b) { return Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }

bool treeHasZero(const Vec3& v) { return v.x == 0.0f || v.y == 0.0f || v.z == 0.0f; }

// The box `from` brought to the new scale: by the ratio of the scales, or, when the old scale has a zero component
// and so no ratio, the template's box times the new scale.
void rescaleTreeBox(BoundingBox& box, const BoundingBox& templateBox, const Vec3& oldScale, const Vec3& newScale) {
    if (treeHasZero(oldScale)) {
        box.min = treeMultiplied(templateBox.min, newScale);
        box.max = treeMultiplied(templateBox.max, newScale);
    } else {
        // The box already carries the old scale, so the ratio alone is applied: from scale 2 to 3
        // the ratio is 1.5, and a side at 4 moves to 6.
        const Vec3 q(newScale.x / oldScale.x, newScale.y / oldScale.y, newScale.z / oldScale.z);
        box.min = treeMultiplied(box.min, q);
        box.max = treeMultiplied(box.max, q);
    }
    // The radii belong to the old corners, so they are marked stale and worked out again before
    // anyone reads them.
    box.stale = true;
    box.updateRadii();
}

}  // namespace

TreeMeshTemplate::TreeMeshTemplate() : m_sway(makeTreeSway()) {
    m_bounds.stale = true;
    m_secondBounds.stale = true;
}

IBase* TreeMeshTemplate::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IPersist:
        case IID_IGeometryTemplate:
        case IID_ITreeMeshTemplate: return interfaceOf<ITreeMeshTemplate>(this);
        case IID_IScaleable: return interfaceOf<IScaleable>(this);
        case world::IID_IConsoleSaveable: return interfaceOf<world::IConsoleSaveable>(this);
        default: return nullptr;
    }
}

// Loads on demand, also after the last tree's departure has unloaded the template. Null when the
// file cannot be read.
IGeometry* TreeMeshTemplate::createGeometry() {
    if (!m_loaded && !load()) return nullptr;
    return new TreeMesh(this);
}

// When the load fails, m_loaded stays false and the next createGeometry tries again. Living trees
// keep the boxes they copied.
void TreeMeshTemplate::reload() {
    unload();
    load();
}

bool TreeMeshTemplate::saveAsScript(io::IStream* stream) {
    return writeTreeText(stream, "GeometryTemplate.create TreeMesh " + m_name + "\n");
}

bool TreeMeshTemplate::load() {
    io::IFileManager* files = io::fileManager;
    io::IStream* stream =
        files ? files->open(c_treeMeshFolder + m_file + c_treeMeshExtension, io::FDOpenExisting, io::FARead, 0)
              : nullptr;
    if (!stream) return false;
    // Every return after the file is open goes through this, so the stream is released on failure
    // as well.
    const auto done = [stream](bool result) {
        stream->release();
        return result;
    };
    io::IStream& in = *stream;
    uint32_t version = 0, unused = 0;
    // The second word is read only to step over it; save writes 0 there.
    if (!treeReadU32(in, version) || !treeReadU32(in, unused) || version != c_treeMeshVersion) return done(false);
    if (!treeReadU32(in, m_viewCount) || !treeReadBox(in, m_bounds) || !treeReadBox(in, m_secondBounds)) return done(false);
    for (auto& list : m_records)
        if (!readTreeRecords(in, list)) return done(false);

    // The file holds one collision level. The two lists run in parallel: a collider and its mesh
    // view share an index.
    m_colliders.resize(1);
    m_collisionMeshes.resize(1);
    uint32_t classId = 0;
    if (!treeReadU32(in, classId)) return done(false);
    if (classId != 0) {
        // The object's length is not stored: one that cannot be made or cannot read itself leaves nothing after
        // it to be found, so the read fails.
        m_colliders[0].reset();
        if (!classManager) return done(false);
        m_colliders[0] = RefPtr<IVectorCollider>::adopt(
            static_cast<IVectorCollider*>(classManager->createInstance(classId, IID_IVectorCollider, 0)));
        auto* persist = queryAs<IStreamPersist>(m_colliders[0].get(), IID_IStreamPersist);
        if (!persist || !persist->load(in)) return done(false);
        m_collisionMeshes[0] =
            RefPtr<ICollisionMesh>::share(queryAs<ICollisionMesh>(m_colliders[0].get(), IID_ICollisionMesh));
    }
    if (!readTreeElements(in, m_wideElements) || !readTreeElements(in, m_shortElements)) return done(false);
    // Needs the boxes read above. m_loaded is set last, so a read that fails part way does not
    // mark the template as loaded, though the fields read until then stay changed.
    deriveFromBounds();
    m_loaded = true;
    return done(true);
}

// The first extent is the farthest horizontal reach from the origin, not half the width, and the
// second is half the height. A box from (-1, 0, -2) to (3, 8, 2) gives the centre (1, 4, 0) and
// the extents (3, 4, 0).
void TreeMeshTemplate::deriveFromBounds() {
    const Vec3& lo = m_bounds.min;
    const Vec3& hi = m_bounds.max;
    m_centre = Vec3((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    m_extents = Vec3(std::max({0.0f, std::fabs(lo.x), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.z)}),
                     (hi.y - lo.y) * 0.5f, 0.0f);
    if (m_bounds.stale) m_bounds.updateRadii();
    m_radius = m_bounds.centerRadius;
}

// The collider slots are emptied but not removed, so a tree that collides during a reload finds
// null and reports no hit. The boxes and extents stay, since living trees still read them in
// refreshWorld.
void TreeMeshTemplate::unload() {
    for (auto& list : m_records) list.clear();
    m_resourceA.reset();
    m_resourceB.reset();
    for (auto& collider : m_colliders) collider.reset();
    m_loaded = false;
}

// The list holds plain pointers and owns no tree. The unload also empties a template filled by
// assign, which then has to come from its file at the next createGeometry.
void TreeMeshTemplate::treeDestroyed(TreeMesh* tree) {
    m_instances.erase(std::remove(m_instances.begin(), m_instances.end(), tree), m_instances.end());
    if (m_instances.empty()) unload();
}

void TreeMeshTemplate::assign(uint32_t viewCount, const BoundingBox& bounds, const BoundingBox& secondBounds,
                              IVectorCollider* collider) {
    m_viewCount = viewCount;
    m_bounds = bounds;
    m_secondBounds = secondBounds;
    m_colliders.assign(1, RefPtr<IVectorCollider>::share(collider));
    m_collisionMeshes.assign(1, RefPtr<ICollisionMesh>::share(queryAs<ICollisionMesh>(collider, IID_ICollisionMesh)));
    // There is just one level now, so an earlier selection could point past the end.
    m_collisionLod = 0;
    deriveFromBounds();
    m_loaded = true;
}

// Writes the fields in the order load reads them; a change to one needs the same change in the
// other.
bool TreeMeshTemplate::save(io::IStream& stream) {
    io::IStream* s = &stream;
    if (!io::writeUInt32(s, c_treeMeshVersion) || !io::writeUInt32(s, 0u) || !io::writeUInt32(s, m_viewCount) ||
        io::writeBoundingBox(s, m_bounds) != c_treeBoxBytes || io::writeBoundingBox(s, m_secondBounds) != c_treeBoxBytes)
        return false;
    for (const auto& list : m_records) {
        if (!io::writeUInt32(s, static_cast<uint32_t>(list.size()))) return false;
        for (const TreeMeshRecord& record : list)
            if (!io::writeUInt32(s, record.word0) || !io::writeUInt32(s, record.word1) ||
                !io::writeUInt32(s, static_cast<uint32_t>(record.name.size())) ||
                io::writeBytes(s, record.name.data(), static_cast<uint32_t>(record.name.size())) != record.name.size())
                return false;
    }
    // The selected level is the one written. Without a collider, or with one that cannot be
    // streamed, the class id is 0 and load expects no object after it.
    IVectorCollider* collider = m_collisionLod < m_colliders.size() ? m_colliders[m_collisionLod].get() : nullptr;
    auto* persist = queryAs<IStreamPersist>(collider, IID_IStreamPersist);
    if (!io::writeUInt32(s, persist ? persist->getClassId() : 0u)) return false;
    if (persist && !persist->save(stream)) return false;
    return writeTreeElements(stream, m_wideElements) && writeTreeElements(stream, m_shortElements);
}

bool TreeMeshTemplate::saveFile() {
    io::IFileManager* files = io::fileManager;
    io::IStream* stream = files ? files->open(m_file + c_treeMeshExtension, io::FDCreateAlways, io::FAWrite, 0)
                                : nullptr;
    if (!stream) return false;
    const bool saved = save(*stream);
    stream->release();
    return saved;
}

TreeMesh::TreeMesh(TreeMeshTemplate* t)
    : m_template(t),
      m_bounds(t->getBounds()),
      m_secondBounds(t->getSecondBounds()),
      m_scale(t->getScale()),
      m_transform(&treeIdentity()) {
    // Keeps the template alive until the destructor gives the reference back.
    t->addRef();
    if (m_bounds.stale) m_bounds.updateRadii();
    m_radius = m_bounds.radius;
    deriveSecondBounds();
    setColor(t->getColor());
    // Each axis shrinks on its own by up to 254 * 0.18 / 255 of one.
    const Vec3 base = t->getScale();
    // The draws are taken in x, y, z order. The amount is subtracted, not multiplied in: a draw of
    // 127 takes about 0.09 off, so 1 becomes 0.91 and 2 becomes 1.91.
    float shrunk[3] = {base.x, base.y, base.z};
    for (float& component : shrunk)
        component += static_cast<float>(drawCLibraryRandom() % 255) * 0.6f / 255.0f * -0.3f;
    setScale(Vec3(shrunk[0], shrunk[1], shrunk[2]));
    t->treeCreated(this);
}

TreeMesh::~TreeMesh() {
    // Must precede the release, which may destroy the template.
    m_template->treeDestroyed(this);
    m_template->release();
}

IBase* TreeMesh::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IRenderable:
        case IID_IGeometry:
        case IID_ITreeMesh: return interfaceOf<ITreeMesh>(this);
        case IID_IScaleable: return interfaceOf<IScaleable>(this);
        case IID_IVectorCollider: return interfaceOf<IVectorCollider>(this);
        case IID_ICollisionMesh: return interfaceOf<ICollisionMesh>(this);
        case world::IID_IConsoleSaveable: return interfaceOf<world::IConsoleSaveable>(this);
        default: return nullptr;
    }
}

void TreeMesh::deriveSecondBounds() {
    const BoundingBox& b = m_secondBounds;
    m_secondCentre = Vec3((b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f);
    if (m_secondBounds.stale) m_secondBounds.updateRadii();
    m_secondRadius = m_secondBounds.centerRadius;
    // A box of no size gets ones, which avoids dividing by zero. Otherwise a side of length 4
    // gives 0.25.
    if (m_secondRadius == 0.0f) {
        m_secondInverseExtents = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    // A flat side has no inverse; it keeps 1 like a box of no size.
    const auto inverse = [](float d) { return d != 0.0f ? 1.0f / d : 1.0f; };
    m_secondInverseExtents = Vec4(inverse(b.max.x - b.min.x), inverse(b.max.y - b.min.y), inverse(b.max.z - b.min.z),
                                  1.0f);
}

// Keeps the pointer, not a copy: the matrix must outlive its use here, and after a change to it
// this has to be called again, because the facing and the world matrix are derived now. Null
// selects the identity.
void TreeMesh::setTransform(const Mat4* transform) {
    m_transform = transform ? transform : &treeIdentity();
    const Mat4& m = *m_transform;
    m_facing = Vec2(m.m[2][0], m.m[2][2]);
    m_facing.normalize();
    refreshWorld();
}

void TreeMesh::refreshWorld() {
    const Mat4& m = *m_transform;
    const float s[3] = {m_scale.x, m_scale.y, m_scale.z};
    for (int row = 0; row < 3; ++row) {
        // Scaling whole rows applies the scale along the tree's own axes, before the rotation.
        for (int column = 0; column < 3; ++column) m_world.m[row][column] = m.m[row][column] * s[row];
        m_world.m[row][3] = 0.0f;
    }
    m_world.setRow(3, m.row(3));
    m_world.m[3][3] = 1.0f;
    m_basePoint = m.row(3);
    // The foot of the tree: with a position y of 10, a y scale of 2 and a box bottom at -0.5, it
    // lies at 9.
    m_basePoint.y += m_scale.y * m_template->getBounds().min.y;
    m_scaledExtents = treeMultiplied(m_template->getExtents(), m_scale);
}

// Both boxes are rescaled by the ratio to the old m_scale, so that field may change only after
// them, and refreshWorld has to follow because it reads the new one.
void TreeMesh::setScale(const Vec3& scale) {
    rescaleTreeBox(m_bounds, m_template->getBounds(), m_scale, scale);
    m_radius = m_bounds.radius;
    rescaleTreeBox(m_secondBounds, m_template->getSecondBounds(), m_scale, scale);
    deriveSecondBounds();
    m_scale = scale;
    m_maxScale = std::max({scale.x, scale.y, scale.z});
    refreshWorld();
}

void TreeMesh::setShadowValue(float value, float) {
    const Vec3 terrainAmbient = terrain ? terrain->getShadowAmbient() : Vec3();
    const Vec3& own = m_template->getShadowAmbient();
    const float ambient[3] = {terrainAmbient.x, terrainAmbient.y, terrainAmbient.z};
    const float added[3] = {own.x, own.y, own.z};
    // Red, green, blue in turn; the channels are stored blue first.
    for (int channel = 0; channel < 3; ++channel) {
        const int at = 2 - channel;
        // The draw shifts the channel by -4 to 3, so that trees of one colour differ a little.
        // With 200 after the shift and value plus ambient at 127.5, half remains: 100, to which
        // the template's own ambient is added.
        float v = static_cast<float>(m_colour[at] + drawCLibraryRandom() % 8 - 4);
        if (v < 0.0f) v = 0.0f;
        v = (value + ambient[channel]) / 255.0f * v + added[channel];
        // Converting a NaN or an out-of-range float to a byte is undefined, hence the test and the
        // clamp before the cast.
        m_lightColour[at] = static_cast<uint8_t>(std::isfinite(v) ? std::clamp(v, 0.0f, 255.0f) : 0.0f);
    }
}

void TreeMesh::setColor(const Vec3& color) {
    m_colour[2] = colourChannel(color.x);
    m_colour[1] = colourChannel(color.y);
    m_colour[0] = colourChannel(color.z);
}

// The returned reference is to one object shared by all trees, and the next call on any of them
// overwrites it; copy the value to keep it.
const Vec3& TreeMesh::getColor() {
    static Vec3 shared;
    shared = Vec3(m_colour[2] / 255.0f, m_colour[1] / 255.0f, m_colour[0] / 255.0f);
    return shared;
}

bool TreeMesh::collide(bool ignoreFacing, const Mat4&, const Vec3& point, const Vec3& movement, Vec3& outNormal,
                       Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth,
                       uint32_t* ioMaterial) {
    const auto& colliders = m_template->getColliders();
    const uint32_t lod = m_template->getCollisionLod();
    IVectorCollider* collider = lod < colliders.size() ? colliders[lod].get() : nullptr;
    if (!collider) return false;
    // The world matrix carries the scale in its rows, which a collision mesh would take as a rotation and so place
    // the shape at the square of the scale; it is handed the owner's transform and the scale apart instead. A tree
    // flat along an axis cannot be crossed.
    if (m_scale.x == 0.0f || m_scale.y == 0.0f || m_scale.z == 0.0f) return false;
    return collideScaled(*collider, m_scale, ignoreFacing, *m_transform, point, movement, outNormal, outContact,
                         outApproach, outDepth, outTravelDepth, ioMaterial);
}

// The level belongs to the template, so this switches collision for all its trees. A level out of
// range is logged and changes nothing.
void TreeMesh::setLod(uint32_t level) {
    const uint32_t count = getLodCount();
    if (level >= count) {
        VD_LOG_FATAL << "Cannot set lod " << level << " that exceeds the total number of lods " << count;
        return;
    }
    m_template->setCollisionLod(level);
}

// Null when the selected level has no mesh; the accessors below then answer 0 or null. What they
// pass on is the mesh's own data, without this tree's scale.
ICollisionMesh* TreeMesh::selectedMesh() const {
    const auto& meshes = m_template->getCollisionMeshes();
    const uint32_t lod = m_template->getCollisionLod();
    return lod < meshes.size() ? meshes[lod].get() : nullptr;
}

uint32_t TreeMesh::getVertexCount() {
    ICollisionMesh* mesh = selectedMesh();
    return mesh ? mesh->getVertexCount() : 0;
}

const CollisionVertex* TreeMesh::getVertices() {
    ICollisionMesh* mesh = selectedMesh();
    return mesh ? mesh->getVertices() : nullptr;
}

uint32_t TreeMesh::getFaceCount() {
    ICollisionMesh* mesh = selectedMesh();
    return mesh ? mesh->getFaceCount() : 0;
}

const CollisionFace* TreeMesh::getFaces() {
    ICollisionMesh* mesh = selectedMesh();
    return mesh ? mesh->getFaces() : nullptr;
}

bool TreeMesh::saveAsScript(io::IStream* stream) {
    std::string text;
    // A value of (1, 1, 1) is left out of the script, here and for the colour below.
    if (!(m_scale == Vec3(1.0f, 1.0f, 1.0f))) {
        text += "Object.geometry.scale ";
        ConsoleValueIo<Vec3>::write(text, m_scale);
        text += '\n';
    }
    const Vec3 colour = getColor();
    if (!(colour == Vec3(1.0f, 1.0f, 1.0f))) {
        text += "Object.geometry.color ";
        ConsoleValueIo<Vec3>::write(text, colour);
        text += '\n';
    }
    return writeTreeText(stream, text);
}

// Picks the view from the horizontal direction to the viewer. v runs from nearly 0 in front to
// nearly 0.5 behind, and is mirrored to 1 - v on the negative side of row 0. With 8 views, front
// gives 0, a right angle gives 2 or 6 by side, and behind gives 3. The steps follow the cosine,
// not the angle: 45 degrees still gives 0.
uint32_t TreeMesh::getViewIndex(const Vec3& viewer) const {
    const Mat4& m = *m_transform;
    Vec2 d(viewer.x - m.m[3][0], viewer.z - m.m[3][2]);
    d.normalize();
    float v = 0.25f - 0.249975f * (d.x * m_facing.x + d.y * m_facing.y);
    if (d.x * m.m[0][0] + d.y * m.m[0][2] < 0.0f) v = 1.0f - v;
    const uint32_t count = m_template->getViewCount();
    // Without this, count - 1 would wrap round to the largest unsigned value.
    if (count == 0) return 0;
    const float scaled = static_cast<float>(count) * v;
    // Written as a negation so that a NaN lands here too instead of reaching the integer cast.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= static_cast<float>(count)) return count - 1;
    return std::min(static_cast<uint32_t>(scaled), count - 1);
}

}  // namespace kesk::orn2::geom
