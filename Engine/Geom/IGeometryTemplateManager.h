#pragma once
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Geom/IGeometry.h"

namespace kesk::orn2::geom {

// A named recipe for geometries.
class IGeometryTemplate : public IBase {
public:
    // A new geometry with one reference for the caller, or null.
    virtual IGeometry* createGeometry() = 0;

protected:
    ~IGeometryTemplate() override = default;
};

// The registry of geometry templates by name.
class IGeometryTemplateManager : public IBase {
public:
    // The template of that name (letter case ignored) or null; no reference for the caller.
    virtual IGeometryTemplate* getTemplate(const std::string& name) = 0;

protected:
    ~IGeometryTemplateManager() override = default;
};

// The "GeometryTemplateManager" singleton; null until it is created.
inline IGeometryTemplateManager* geometryTemplateManager = nullptr;

}  // namespace kesk::orn2::geom
