#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/StringUtils.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IGeometryTemplate.h"
#include "Engine/Geom/UnsignedVectors.h"
#include "Engine/Io/Console/ConsoleValue.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_ISimpleGeomTemplate = 0x6A48B0FE;
constexpr uint32_t IID_ISimpleGeom = 0x6C543CFD;

enum SimpleGeomType : int32_t { SGT_Sphere = 0, SGT_Box = 1, SGT_Plane = 2 };

// "Box" and "Plane" in any case; every other word is a sphere.
inline SimpleGeomType simpleGeomTypeOf(const std::string& word) {
    if (equalsNoCase(word, "Box")) return SGT_Box;
    if (equalsNoCase(word, "Plane")) return SGT_Plane;
    return SGT_Sphere;
}
// Empty for a value that names no shape.
inline const char* simpleGeomTypeName(SimpleGeomType type) {
    switch (type) {
        case SGT_Sphere: return "Sphere";
        case SGT_Box: return "Box";
        case SGT_Plane: return "Plane";
    }
    return "";
}

using Tesselation = BaseVector2<uint32_t>;

// The template of a primitive shape: its type, colour, shader, tesselation and (through IScaleable) its scale.
class ISimpleGeomTemplate : public IGeometryTemplate {
public:
    virtual void setType(SimpleGeomType type) = 0;
    virtual SimpleGeomType getType() = 0;
    virtual void setShader(const std::string& shader) = 0;
    virtual const std::string& getShader() = 0;
    virtual void setColor(const Vec3& color) = 0;
    virtual const Vec3& getColor() = 0;
    // Passed on to every geometry of the template.
    virtual void setTesselation(const Tesselation& tesselation) = 0;
    virtual const Tesselation& getTesselation() = 0;
    virtual void reloadShader() = 0;

protected:
    ~ISimpleGeomTemplate() override = default;
};

// A primitive shape's geometry: it keeps its values, answers its box and radius and writes itself as script. It
// has no collision shape and draws nothing.
class ISimpleGeom : public IGeometry {
public:
    virtual void setType(SimpleGeomType type) = 0;
    virtual SimpleGeomType getType() = 0;
    virtual void setShader(const std::string& shader) = 0;
    virtual const std::string& getShader() = 0;
    virtual void setColor(const Vec3& color) = 0;
    virtual const Vec3& getColor() = 0;
    virtual void setTesselation(const Tesselation& tesselation) = 0;
    virtual const Tesselation& getTesselation() = 0;
    virtual void reloadShader() = 0;

protected:
    ~ISimpleGeom() override = default;
};

}  // namespace kesk::orn2::geom

template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::geom::SimpleGeomType> {
    static constexpr const char* value = "SimpleGeomType";
};

// One word is read, and every word converts.
template <>
struct kesk::orn2::ConsoleValueIo<kesk::orn2::geom::SimpleGeomType>
    : kesk::orn2::NamedValueIo<kesk::orn2::geom::SimpleGeomType, &kesk::orn2::geom::simpleGeomTypeOf,
                               &kesk::orn2::geom::simpleGeomTypeName> {};
