#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Geom/IStreamPersist.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::geom {

class IGeometry;

constexpr uint32_t IID_IGeometryTemplate = 0x17701FFF;
constexpr uint32_t IID_IStringInit = 40008;

// What geometries are made from. Scripts name templates; every world object of a template gets a geometry of it.
class IGeometryTemplate : public world::IPersist {
public:
    // Set by the template manager whenever the template is looked up by name; only the manager reads it.
    bool m_referenced = false;

    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() const = 0;
    // A new geometry with one reference for the caller, or null.
    virtual IGeometry* createGeometry() = 0;

protected:
    ~IGeometryTemplate() override = default;
};

// A template that sets itself up from the text after the ':' of a "Type:argument" name.
class IStringInit : public IBase {
public:
    virtual bool init(const std::string& argument) = 0;

protected:
    ~IStringInit() override = default;
};

}  // namespace kesk::orn2::geom
