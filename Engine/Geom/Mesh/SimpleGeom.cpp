/*
 * Makes primitive shapes from a template and writes either of them back as console commands. A new
 * geometry copies the template's values, joins its instance list and takes a counted reference to
 * it, while the list itself holds plain pointers; the geometry's destructor undoes both. Box and
 * radius are worked out from the scale on request, but the scale enters the world matrix only when
 * a transform is set.
 */
#include "Engine/Geom/Mesh/SimpleGeom.h"

#include <algorithm>

#include "Engine/Io/ConsoleVectors.h"

namespace kesk::orn2::geom {

namespace {

// A null stream or a short write both come back as false.
bool writeSimpleGeomText(io::IStream* stream, const std::string& text) {
    const auto length = static_cast<uint32_t>(text.size());
    return stream && stream->write(text.data(), length) == length;
}

void appendSimpleGeomLine(std::string& out, const char* command, const Vec3& value) {
    out += command;
    ConsoleValueIo<Vec3>::write(out, value);
    out += '\n';
}

}  // namespace

IBase* SimpleGeomTemplate::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IPersist:
        case IID_IGeometryTemplate:
        case IID_ISimpleGeomTemplate: return interfaceOf<ISimpleGeomTemplate>(this);
        case IID_IScaleable: return interfaceOf<IScaleable>(this);
        case world::IID_IConsoleSaveable: return interfaceOf<world::IConsoleSaveable>(this);
        default: return nullptr;
    }
}

// The list entry takes no reference. It stays valid because the geometry removes itself on
// destruction, and the template outlives it through the reference taken in the constructor.
IGeometry* SimpleGeomTemplate::createGeometry() {
    auto* geometry = new SimpleGeom(this);
    m_instances.push_back(geometry);
    return geometry;
}

// Overwrites a tesselation set on a single geometry too.
void SimpleGeomTemplate::setTesselation(const Tesselation& tesselation) {
    m_tesselation = tesselation;
    for (SimpleGeom* geometry : m_instances) geometry->setTesselation(tesselation);
}

void SimpleGeomTemplate::reloadShader() {
    for (SimpleGeom* geometry : m_instances) geometry->reloadShader();
}

// The create line has to come first: the lines after it name no template.
bool SimpleGeomTemplate::saveAsScript(io::IStream* stream) {
    std::string text = "GeometryTemplate.create SimpleGeom " + m_name + "\n";
    text += "GeometryTemplate.type ";
    text += simpleGeomTypeName(m_type);
    text += "\nGeometryTemplate.shader " + m_shader + "\n";
    appendSimpleGeomLine(text, "GeometryTemplate.color ", m_color);
    appendSimpleGeomLine(text, "GeometryTemplate.scale ", m_scale);
    return writeSimpleGeomText(stream, text);
}

void SimpleGeomTemplate::geometryDestroyed(SimpleGeom* geometry) {
    m_instances.erase(std::remove(m_instances.begin(), m_instances.end(), geometry), m_instances.end());
}

// The world matrix stays identity, without the scale, until the first setTransform.
SimpleGeom::SimpleGeom(SimpleGeomTemplate* t)
    : m_type(t->getType()), m_scale(t->getScale()), m_color(t->getColor()), m_shader(t->getShader()), m_template(t) {
    setTesselation(t->getTesselation());
    t->addRef();
}

SimpleGeom::~SimpleGeom() {
    if (!m_template) return;
    // Leave the list before releasing: the release may destroy the template and the list with it.
    m_template->geometryDestroyed(this);
    m_template->release();
}

IBase* SimpleGeom::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IRenderable:
        case IID_IGeometry:
        case IID_ISimpleGeom: return interfaceOf<ISimpleGeom>(this);
        case IID_IScaleable: return interfaceOf<IScaleable>(this);
        case world::IID_IConsoleSaveable: return interfaceOf<world::IConsoleSaveable>(this);
        default: return nullptr;
    }
}

// A scale of 2/4/6 gives -1/-2/-3 to 1/2/3. Copy the result before asking another geometry for its
// box.
const BoundingBox& SimpleGeom::getBoundingBox() {
    static BoundingBox shared;
    shared.min = Vec3(-m_scale.x * 0.5f, -m_scale.y * 0.5f, -m_scale.z * 0.5f);
    shared.max = Vec3(m_scale.x * 0.5f, m_scale.y * 0.5f, m_scale.z * 0.5f);
    shared.stale = true;
    return shared;
}

float SimpleGeom::getRadius() { return std::max({m_scale.x, m_scale.y, m_scale.z}) * 0.5f; }

void SimpleGeom::setTransform(const Mat4* transform) {
    // Starting from a fresh copy each time keeps the scale from building up over repeated calls;
    // null stands for identity.
    m_world = transform ? *transform : Mat4::identity();
    if (m_scale == Vec3(1.0f, 1.0f, 1.0f)) return;
    m_world.m[0][0] *= m_scale.x;
    m_world.m[1][1] *= m_scale.y;
    m_world.m[2][2] *= m_scale.z;
}

// A geometry equal to its template yields an empty text, which is still handed to the stream and
// succeeds if that reports 0 bytes written.
bool SimpleGeom::saveAsScript(io::IStream* stream) {
    SimpleGeomTemplate* t = m_template;
    std::string text;
    // Testing for a missing template first both forces the line out and guards the comparison
    // after it.
    if (!t || t->getType() != m_type) {
        text += "Object.geometry.type ";
        text += simpleGeomTypeName(m_type);
        text += '\n';
    }
    if (!t || t->getScale() != m_scale) appendSimpleGeomLine(text, "Object.geometry.scale ", m_scale);
    if (!t || t->getColor() != m_color) appendSimpleGeomLine(text, "Object.geometry.color ", m_color);
    if (!t || t->getShader() != m_shader) text += "Object.geometry.shader " + m_shader + "\n";
    return writeSimpleGeomText(stream, text);
}

}  // namespace kesk::orn2::geom
