#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObject;
class IObjectTemplate;

constexpr uint32_t IID_IObjectTemplateManager = 50030;
constexpr uint32_t CID_ObjectTemplateManager = 50031;

using TemplateClassList = std::vector<std::pair<uint32_t, std::string>>;

// Owns every object template of the process: the template types by class id, the templates by name (any letter
// case), by id and in creation order, and the template the "ObjectTemplate" commands configure.
class IObjectTemplateManager : public IBase {
public:
    virtual void registerTemplateType(uint32_t classId, const std::string& typeName) = 0;
    // Appends the registered types in increasing class id.
    virtual void listTemplateClasses(TemplateClassList& out) = 0;
    virtual const std::string& getTypeName(uint32_t classId) = 0;
    // The smallest class id whose type name begins with `typeName` (any letter case); 0 when none does.
    virtual uint32_t getClassIdByName(const std::string& typeName) = 0;
    // Any letter case; null when no template has the name.
    virtual IObjectTemplate* getTemplate(const std::string& name) = 0;
    virtual IObjectTemplate* getTemplateOfClass(const std::string& name, uint32_t classId) = 0;
    virtual IObjectTemplate* isObjectOfTemplateClass(IObject* object, uint32_t classId) = 0;
    virtual IObjectTemplate* castTemplate(IObjectTemplate* objectTemplate, uint32_t classId) = 0;
    virtual void removeAllTemplates() = 0;
    virtual void removeTemplateByName(const std::string& name) = 0;
    virtual void removeTemplate(IObjectTemplate* objectTemplate) = 0;
    virtual IObject* findChildOfClass(IBase* object, uint32_t classId, int inputId) = 0;
    virtual IObject* findChildWithInterface(IBase* object, uint32_t interfaceId, int inputId) = 0;
    virtual IObjectTemplate* getActiveTemplate() = 0;
    virtual void setActiveTemplate(IObjectTemplate* objectTemplate) = 0;
    virtual IObjectTemplate* createTemplate(uint32_t classId, const std::string& name) = 0;
    virtual IObjectTemplate* createTemplateByTypeName(const std::string& typeName, const std::string& name) = 0;
    virtual IObjectTemplate* getTemplateById(uint32_t id) = 0;
    virtual const std::string& getTemplateSourceFile(const std::string& name) = 0;
    virtual void getUsedTemplates(std::vector<IObjectTemplate*>& out) = 0;
    virtual void preCacheTemplates() = 0;
    virtual std::list<IObjectTemplate*>& getTemplateList() = 0;
    virtual uint32_t getClassId() = 0;

protected:
    ~IObjectTemplateManager() override = default;
};

// The "ObjectTemplateManager" singleton; null while none exists.
extern IObjectTemplateManager* objectTemplateManager;

// The active template when it answers the class id (its own or a base class's); null otherwise.
IObjectTemplate* getActiveTemplateAs(uint32_t classId);

}  // namespace kesk::orn2::world
