/*
 * Builds skid marks as strips of left and right vertex pairs, stored relative to an origin the
 * caller passes in. The template owns a ring of strips that new marks take in turn, so a mark can
 * lose its strip to a later one and must look it up again on each use; with an empty ring a mark
 * gets a strip of its own. startMark lays the first pair, then continueMark keeps rewriting one
 * growing pair behind the committed ones until it has moved far enough to be fixed. The template
 * also holds the width, alpha and colour tables by material.
 */
#include "Engine/Geom/Mesh/SkidMark.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/Mesh/ColourChannel.h"

namespace kesk::orn2::geom {

namespace {

constexpr Vec3 c_skidMarkBoxMin{-25.0f, -5.0f, -25.0f};
constexpr Vec3 c_skidMarkBoxMax{25.0f, 5.0f, 25.0f};

// The tables have 32 entries; a material from elsewhere is refused rather than written past them.
bool isSkidMaterial(int32_t material, const char* setter) {
    if (material >= 0 && material < c_skidMarkMaterials) return true;
    VD_LOG(c_DTWarning) << "SkidMarkTemplate::" << setter << ": material " << material
                        << " is not one of 0 to 31; ignored";
    return false;
}

Vec3 lifted(const Vec3& p) { return Vec3(p.x, p.y + c_skidMarkLift, p.z); }

// The binormal is the cross product of direction and normal, so it points across the mark. The
// inputs may have any length, since all three vectors are normalised afterwards.
void storeFrame(SkidVertex& at, const Vec3& f, const Vec3& normal) {
    Vec3 binormal = cross(f, normal);
    Vec3 tangent = f;
    Vec3 unitNormal = normal;
    binormal.normalize();
    tangent.normalize();
    unitNormal.normalize();
    at.binormal = binormal;
    at.tangent = tangent;
    at.normal = unitNormal;
}

}  // namespace

// With these values a material nobody configured is coloured like one outside the tables: white,
// with alpha capped at 1.
SkidMarkTemplate::SkidMarkTemplate() {
    m_maxAlpha.fill(1.0f);
    m_colour.fill(Vec3(1.0f, 1.0f, 1.0f));
}

SkidMarkTemplate::~SkidMarkTemplate() {
    if (m_drawingResource) m_drawingResource->release();
}

IBase* SkidMarkTemplate::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IPersist:
        case IID_IGeometryTemplate:
        case IID_ISkidMarkTemplate: return interfaceOf<ISkidMarkTemplate>(this);
        default: return nullptr;
    }
}

IGeometry* SkidMarkTemplate::createGeometry() {
    auto* mark = new SkidMark(this);
    m_marks.push_back(mark);
    return mark;
}

// The size is kept squared so that continueMark can compare distances without a square root.
float SkidMarkTemplate::getPatchSize() const { return std::sqrt(m_patchSizeSq); }

void SkidMarkTemplate::setMaterialSkidMarkExtraWidth(int32_t material, float width) {
    if (isSkidMaterial(material, "setMaterialSkidMarkExtraWidth")) m_extraWidth[material] = width;
}

void SkidMarkTemplate::setMaterialMaxAlpha(int32_t material, float alpha) {
    if (isSkidMaterial(material, "setMaterialMaxAlpha")) m_maxAlpha[material] = alpha;
}

void SkidMarkTemplate::setMaterialColor(int32_t material, const Vec3& color) {
    if (isSkidMaterial(material, "setMaterialColor")) m_colour[material] = color;
}

// The pointer leads into the template's own table, so it shows later colour changes and is valid
// only while the template lives. An unknown material gives null without a warning.
const Vec3* SkidMarkTemplate::getMaterialColor(int32_t material) const {
    return material >= 0 && material < c_skidMarkMaterials ? &m_colour[material] : nullptr;
}

// Replaces the whole ring, so marks that held a strip of the old one lose it along with its
// vertices. Room for n patches is 2n + 2 vertices, as n segments need n + 1 pairs.
void SkidMarkTemplate::setNumSkidMarks(uint32_t count) {
    std::vector<SkidStrip> ring(count);
    for (SkidStrip& strip : ring) strip.vertices.reserve(2 * size_t(m_patches) + 2);
    m_ring.swap(ring);
    m_ringSize = count;
    // takeNextStrip indexes with the cursor before wrapping it, so it must lie inside the new
    // ring: a cursor of 5 with 4 strips goes back to 0.
    if (m_ringCursor >= count) m_ringCursor = 0;
}

// Hands out strips in a circle, even when the previous owner is still alive: with 3 strips the
// fourth mark takes the first one's. Clearing keeps the reserved memory.
SkidStrip* SkidMarkTemplate::takeNextStrip(const SkidMark* owner, uint32_t& index) {
    if (m_ringSize == 0) return nullptr;
    index = m_ringCursor;
    SkidStrip& strip = m_ring[index];
    strip.vertices.clear();
    strip.owner = owner;
    m_ringCursor = (m_ringCursor + 1) % m_ringSize;
    return &strip;
}

// The index alone proves nothing, since the strip may have been handed on or the ring replaced;
// the owner must match as well.
SkidStrip* SkidMarkTemplate::stripHeldBy(const SkidMark* mark, uint32_t index) {
    return index < m_ring.size() && m_ring[index].owner == mark ? &m_ring[index] : nullptr;
}

std::unique_ptr<SkidStrip> SkidMarkTemplate::makeStrip() const {
    auto strip = std::make_unique<SkidStrip>();
    strip->vertices.reserve(2 * size_t(m_patches) + 2);
    return strip;
}

// Packs alpha, then the colour's x, y and z, from the top byte down. The material's maximum caps
// alpha: 0.8 under a maximum of 0.5 becomes 0.5.
uint32_t SkidMarkTemplate::pairColour(uint32_t material, float alpha) const {
    const bool inTable = material < static_cast<uint32_t>(c_skidMarkMaterials);
    const float maxAlpha = inTable ? m_maxAlpha[material] : 1.0f;
    const Vec3 colour = inTable ? m_colour[material] : Vec3(1.0f, 1.0f, 1.0f);
    return uint32_t(colourChannel(std::min(alpha, maxAlpha))) << 24 | uint32_t(colourChannel(colour.x)) << 16 |
           uint32_t(colourChannel(colour.y)) << 8 | uint32_t(colourChannel(colour.z));
}

// The strip stays in the ring for the next mark to take; none takes it for this one's address.
void SkidMarkTemplate::markDestroyed(SkidMark* mark) {
    std::erase(m_marks, mark);
    for (SkidStrip& strip : m_ring)
        if (strip.owner == mark) strip.owner = nullptr;
}

SkidMark::SkidMark(SkidMarkTemplate* t) : m_template(t) {
    t->addRef();
    m_bounds.min = c_skidMarkBoxMin;
    m_bounds.max = c_skidMarkBoxMax;
    m_bounds.stale = true;
    if (!t->takeNextStrip(this, m_stripIndex)) m_ownStrip = t->makeStrip();
}

SkidMark::~SkidMark() {
    // Must come before the release, which may destroy the template.
    m_template->markDestroyed(this);
    m_template->release();
}

IBase* SkidMark::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IRenderable:
        case IID_IBase:
        case IID_IGeometry:
        case IID_ISkidMark: return interfaceOf<ISkidMark>(this);
        default: return nullptr;
    }
}

float SkidMark::getRadius() {
    m_bounds.updateRadii();
    return m_bounds.radius;
}

// Null leaves the previous transform in place.
void SkidMark::setTransform(const Mat4* transform) {
    if (transform) m_transform = *transform;
}

// Null once another mark has taken the ring strip; a strip of the mark's own cannot be taken away.
std::vector<SkidVertex>* SkidMark::strip() {
    if (m_ownStrip) return &m_ownStrip->vertices;
    SkidStrip* held = m_template->stripHeldBy(this, m_stripIndex);
    return held ? &held->vertices : nullptr;
}

const std::vector<SkidVertex>* SkidMark::getVertices() { return strip(); }

void SkidMark::setTextureColumn(SkidVertex& a, SkidVertex& b, uint32_t material) const {
    m_template->resetColumnWidth();
    a.u = static_cast<float>(material) * c_skidMarkColumnWidth;
    b.u = a.u + c_skidMarkColumnWidth;
}

// Writes at the committed count, not at the end, so a growing pair is replaced instead of followed
// by another. The bounds also receive the positions of pairs that are later overwritten.
void SkidMark::writePair(std::vector<SkidVertex>& vertices, const SkidVertex& a, const SkidVertex& b) {
    if (vertices.size() < size_t(m_committed) + 2) vertices.resize(size_t(m_committed) + 2);
    vertices[m_committed] = a;
    vertices[m_committed + 1] = b;
    m_bounds.addPoint(a.position);
    m_bounds.addPoint(b.position);
}

void SkidMark::computeLeftFrame(SkidVertex& p, const SkidVertex& n, const SkidVertex& r) {
    const Vec3 f = sub(n.position, p.position);
    const Vec3 g = sub(r.position, p.position);
    storeFrame(p, f, cross(g, f));
}

// The factors are swapped against the left side because r now lies to the left of q; this keeps
// both normals on the same side of the strip.
void SkidMark::computeRightFrame(SkidVertex& q, const SkidVertex& n, const SkidVertex& r) {
    const Vec3 f = sub(n.position, q.position);
    const Vec3 g = sub(r.position, q.position);
    storeFrame(q, f, cross(f, g));
}

void SkidMark::startMark(const Vec3& origin, const Vec3& left, const Vec3& right, uint32_t material, float alpha) {
    std::vector<SkidVertex>* vertices = strip();
    if (!vertices) return;
    // The height is dropped so that the widening stays horizontal. With left at x = 0, right at x
    // = 1 and an extra width of 0.25, the pair spans -0.25 to 1.25.
    Vec3 across(right.x - left.x, 0.0f, right.z - left.z);
    across.normalize();
    const Vec3 widening = scale(across, m_template->extraWidth(material));
    SkidVertex a, b;
    a.position = lifted(sub(sub(left, origin), widening));
    b.position = lifted(add(sub(right, origin), widening));
    a.colour = b.colour = m_template->pairColour(material, alpha);
    setTextureColumn(a, b, material);
    a.v = b.v = 0.0f;
    // There is no direction yet; the first continueMark that writes a pair fills these in.
    a.binormal = a.tangent = a.normal = b.binormal = b.tangent = b.normal = Vec3();
    vertices->push_back(a);
    vertices->push_back(b);
    m_committed += 2;
    m_bounds.addPoint(a.position);
    m_bounds.addPoint(b.position);
    m_lastMaterial = material;
}

// False means the mark cannot grow any further. True may also mean that the move was too small to
// write anything.
bool SkidMark::continueMark(const Vec3& origin, const Vec3& left, const Vec3& right, uint32_t material, float alpha) {
    std::vector<SkidVertex>* vertices = strip();
    // Only after startMark, on a strip that is still this mark's.
    if (!vertices || m_committed < 2 || m_committed > vertices->size()) return false;
    // Segments, the growing pair among them.
    if (vertices->size() / 2 - 1 >= m_template->getNumPatches()) return false;

    SkidVertex& p = (*vertices)[m_committed - 2];
    SkidVertex& q = (*vertices)[m_committed - 1];
    const Vec3 leftPoint = sub(left, origin);
    const Vec3 moved = sub(leftPoint, p.position);
    const float movedSq = lengthSquared(moved);
    // An alpha of 0 fixes the pair however short the move. Otherwise a tiny move changes nothing,
    // not even the remembered material, so a material change waits for a longer one.
    bool commit = movedSq >= m_template->patchSizeSq() || alpha == 0.0f;
    if (!commit && movedSq < c_skidMarkMinMoveSq) return true;

    SkidVertex a, b;
    a.position = lifted(leftPoint);
    b.position = lifted(sub(right, origin));
    computeLeftFrame(p, a, q);
    computeRightFrame(q, b, a);
    // The new pair has no segment ahead of it to take a frame from, so it borrows that of the pair
    // behind.
    a.binormal = p.binormal;
    a.tangent = p.tangent;
    a.normal = p.normal;
    b.binormal = q.binormal;
    b.tangent = q.tangent;
    b.normal = q.normal;
    a.colour = b.colour = m_template->pairColour(material, alpha);

    // Along the mark: the move without its part across the last pair, in widths of that pair. A pair of no width
    // has nothing to measure by, and v stays.
    const Vec3 edge = sub(q.position, p.position);
    const Vec3 along = sub(moved, scale(edge, dot(edge, moved)));
    const float width = length(edge);
    // Counting from the committed pair keeps v from adding up while the growing pair is rewritten.
    // A length of 3 along a width of 1.5 adds 1.
    a.v = b.v = p.v + (width > 0.0f ? 0.5f * length(along) / width : 0.0f);
    setTextureColumn(a, b, material);

    Vec3 outward(edge.x, 0.0f, edge.z);
    outward.normalize();
    const float extra = m_template->extraWidth(material);
    p.position.x -= extra * outward.x;
    p.position.z -= extra * outward.z;
    q.position.x += extra * outward.x;
    q.position.z += extra * outward.z;

    // p and q are not used past here: writing may grow the strip.
    if (material != m_lastMaterial) {
        // Two pairs are laid at the same place, the first with the old material's column and the
        // second with the new one's, so the segment before the change keeps a single texture
        // column. From 2 committed vertices this goes to 4 here and to 6 below.
        SkidVertex breakLeft = a, breakRight = b;
        setTextureColumn(breakLeft, breakRight, m_lastMaterial);
        writePair(*vertices, breakLeft, breakRight);
        m_committed += 2;
        commit = true;
    }
    m_lastMaterial = material;
    writePair(*vertices, a, b);
    if (commit) m_committed += 2;
    return true;
}

}  // namespace kesk::orn2::geom
