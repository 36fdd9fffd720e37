#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Geom/IGeometryTemplate.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IGeometryTemplateManager = 0x95AD62FC;

// The registry of named geometry templates and the active template that the property commands act on. Names
// compare without regard to case. No operation hands the caller a reference.
class IGeometryTemplateManager : public IBase {
public:
    // Stores `t` under the name (releasing a different template stored there), names it and makes it active.
    virtual void addTemplate(IGeometryTemplate* t, const std::string& name) = 0;
    // A new template of the class, stored, named and active; null, with no template active, when the name is taken
    // or the class cannot be made.
    virtual IGeometryTemplate* createTemplate(uint32_t classId, const std::string& name) = 0;
    // The stored template of the name, else one made from a "Type:argument" name; null when neither works.
    virtual IGeometryTemplate* getTemplate(const std::string& name) = 0;
    virtual void setActiveTemplate(IGeometryTemplate* t) = 0;
    virtual IGeometryTemplate* getActiveTemplate() = 0;
    virtual void deleteAll() = 0;
    // The stored templates looked up by name at least once since their creation, in name order.
    virtual const std::vector<IGeometryTemplate*>& getReferencedTemplates() = 0;
    // The script that was running when the template was created; empty when none was.
    virtual const std::string& getTemplateFile(IGeometryTemplate* t) = 0;
    virtual void createAllGeometries() = 0;
    virtual void releaseAllGeometries() = 0;

protected:
    ~IGeometryTemplateManager() override = default;
};

// The "GeometryTemplateManager" singleton while it exists.
extern IGeometryTemplateManager* geometryTemplateManager;

}  // namespace kesk::orn2::geom
