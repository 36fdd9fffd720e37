/*
 * Declares the registry that maps names, ids and class ids to object templates. A template is
 * reachable through several containers at once: the hashed name table for lookups by name, the map
 * for ids, and the list for walking them all. The containers hold plain pointers, so they must be
 * changed together, as createTemplate and the removal methods do.
 */
#pragma once
#include <cstdint>
#include <forward_list>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/MaterialManager.h"

namespace kesk::orn2::world {

// The world's object-template manager. While it exists it is also where the object manager makes its camera
// template and where the materials find their effect templates.
class ObjectTemplateManager : public IObjectTemplateManager,
                              public IObjectTemplateFactory,
                              public IObjectTemplateFinder {
public:
    // The table is sized once in the constructor and never rehashed, so bucketOf stays valid for
    // its whole life; more templates only lengthen the chains.
    static constexpr uint32_t c_nameBuckets = 3011;

    ObjectTemplateManager();

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void registerTemplateType(uint32_t classId, const std::string& typeName) override;
    void listTemplateClasses(TemplateClassList& out) override;
    const std::string& getTypeName(uint32_t classId) override;
    uint32_t getClassIdByName(const std::string& typeName) override;
    IObjectTemplate* getTemplate(const std::string& name) override;
    IObjectTemplate* getTemplateOfClass(const std::string& name, uint32_t classId) override;
    IObjectTemplate* isObjectOfTemplateClass(IObject* object, uint32_t classId) override;
    IObjectTemplate* castTemplate(IObjectTemplate* objectTemplate, uint32_t classId) override;
    void removeAllTemplates() override;
    void removeTemplateByName(const std::string& name) override;
    void removeTemplate(IObjectTemplate* objectTemplate) override;
    IObject* findChildOfClass(IBase* object, uint32_t classId, int inputId) override;
    IObject* findChildWithInterface(IBase* object, uint32_t interfaceId, int inputId) override;
    IObjectTemplate* getActiveTemplate() override { return m_activeTemplate; }
    void setActiveTemplate(IObjectTemplate* objectTemplate) override { m_activeTemplate = objectTemplate; }
    IObjectTemplate* createTemplate(uint32_t classId, const std::string& name) override;
    IObjectTemplate* createTemplateByTypeName(const std::string& typeName, const std::string& name) override;
    IObjectTemplate* getTemplateById(uint32_t id) override;
    const std::string& getTemplateSourceFile(const std::string& name) override;
    void getUsedTemplates(std::vector<IObjectTemplate*>& out) override;
    void preCacheTemplates() override;
    std::list<IObjectTemplate*>& getTemplateList() override { return m_templates; }
    uint32_t getClassId() override { return CID_ObjectTemplateManager; }

    // The name table's bucket of a name.
    static uint32_t bucketOf(const std::string& name);

protected:
    // Templates still registered stay alive: only the removals release them.
    ~ObjectTemplateManager() override;

private:
    // Keeps its own copy of the name given at creation. Removal looks the entry up by the
    // template's current name, so a registered template must not be renamed.
    struct NameEntry {
        std::string name;
        IObjectTemplate* objectTemplate;
    };

    // Null when the name is not there. The pointer stays good until that entry is erased, even if
    // others join the chain.
    NameEntry* findEntry(const std::string& name);
    // Both the id and the source-file entries go, so an id never names a removed template.
    void forgetId(IObjectTemplate* objectTemplate);

    // Starts at 1, the creator's reference.
    uint32_t m_refCount = 1;
    std::map<uint32_t, IObjectTemplate*> m_templatesById;
    // Keyed by template id, with entries only for templates made while a console script was
    // running.
    std::map<uint32_t, std::string> m_sourceFiles;
    // Only ever counts up, so removing a template does not free its id for the next one.
    uint32_t m_nextTemplateId = 0;
    // In order of creation, which is also the order of pre-caching and of the used-template list.
    std::list<IObjectTemplate*> m_templates;
    // Each class id has one name, and no two ids share a name that differs only in case.
    std::map<uint32_t, std::string> m_typeNames;
    std::vector<std::forward_list<NameEntry>> m_names;
    IObjectTemplate* m_activeTemplate = nullptr;
};

}  // namespace kesk::orn2::world
