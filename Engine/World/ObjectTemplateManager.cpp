/*
 * Creates, indexes, finds and removes object templates, and searches object trees by template
 * class or interface. createTemplate enters a new template in the name table, the id map and the
 * ordered list, and makes it the active one that getActiveTemplateAs hands out; removal has to
 * undo each of those entries before it releases the template. Type names are registered separately
 * and must be there before createTemplateByTypeName can turn one into a class id.
 */
#include "Engine/World/ObjectTemplateManager.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/NameHashTable.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"

namespace kesk::orn2::world {

ObjectTemplateManager::ObjectTemplateManager() : m_names(c_nameBuckets) {
    objectTemplateFactory = this;
    objectTemplateFinder = this;
}

// Clears the globals only while they still point here, so a manager that has since taken over the
// role keeps it.
ObjectTemplateManager::~ObjectTemplateManager() {
    if (objectTemplateFactory == this) objectTemplateFactory = nullptr;
    if (objectTemplateFinder == this) objectTemplateFinder = nullptr;
}

uint32_t ObjectTemplateManager::release() {
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* ObjectTemplateManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IObjectTemplateManager)
        return interfaceOf<IObjectTemplateManager>(this);
    return nullptr;
}

uint32_t ObjectTemplateManager::bucketOf(const std::string& name) { return hashNoCase(name) % c_nameBuckets; }

// Names match without regard to case, so the bucket comes from a case-blind hash as well;
// otherwise "Crate" and "crate" could land in different chains and the duplicate check in
// createTemplate would miss one.
ObjectTemplateManager::NameEntry* ObjectTemplateManager::findEntry(const std::string& name) {
    for (NameEntry& entry : m_names[bucketOf(name)])
        if (equalsNoCase(entry.name, name)) return &entry;
    return nullptr;
}

void ObjectTemplateManager::registerTemplateType(uint32_t classId, const std::string& typeName) {
    // A type name belongs to one class id: the latest registration takes it over.
    for (auto it = m_typeNames.begin(); it != m_typeNames.end(); ++it)
        if (equalsNoCase(it->second, typeName)) {
            // Erasing invalidates the iterator, so the loop must end here. One match is enough,
            // because each registration removes an earlier holder of the same name.
            m_typeNames.erase(it);
            break;
        }
    // Also replaces any name the class id had before: registering 7 as "Box" and then as "Crate"
    // leaves only "Crate".
    m_typeNames[classId] = typeName;
}

void ObjectTemplateManager::listTemplateClasses(TemplateClassList& out) {
    for (const auto& [classId, typeName] : m_typeNames) out.emplace_back(classId, typeName);
}

const std::string& ObjectTemplateManager::getTypeName(uint32_t classId) {
    static const std::string unknown = "UnknownTemplateClass";
    auto found = m_typeNames.find(classId);
    return found == m_typeNames.end() ? unknown : found->second;
}

// Matches when typeName is the beginning of a registered name, ignoring case, so the length check
// keeps shorter registered names out. The map runs in ascending class id and the first match wins:
// with 10 as "Vehicle" and 20 as "VehicleBay", "vehicle" gives 10. No match gives 0.
uint32_t ObjectTemplateManager::getClassIdByName(const std::string& typeName) {
    const auto length = static_cast<uint32_t>(typeName.size());
    for (const auto& [classId, registered] : m_typeNames)
        if (registered.size() >= typeName.size() && equalsNoCaseN(typeName, registered, length)) return classId;
    return 0;
}

IObjectTemplate* ObjectTemplateManager::getTemplate(const std::string& name) {
    if (name.empty()) return nullptr;
    NameEntry* entry = findEntry(name);
    return entry ? entry->objectTemplate : nullptr;
}

IObjectTemplate* ObjectTemplateManager::getTemplateOfClass(const std::string& name, uint32_t classId) {
    return castTemplate(getTemplate(name), classId);
}

IObjectTemplate* ObjectTemplateManager::isObjectOfTemplateClass(IObject* object, uint32_t classId) {
    return object ? castTemplate(object->m_template, classId) : nullptr;
}

IObjectTemplate* ObjectTemplateManager::castTemplate(IObjectTemplate* objectTemplate, uint32_t classId) {
    return objectTemplate && objectTemplate->getClassId() == classId ? objectTemplate : nullptr;
}

// Must run while the template is alive, since it reads the id from it. The name table, the list
// and the reference are left to the caller.
void ObjectTemplateManager::forgetId(IObjectTemplate* objectTemplate) {
    auto found = m_templatesById.find(objectTemplate->getId());
    // The id can be changed through setId, so the entry goes only if it really maps to this
    // template; another template's entry under the same id stays.
    if (found != m_templatesById.end() && found->second == objectTemplate) {
        m_sourceFiles.erase(found->first);
        m_templatesById.erase(found);
    }
    if (objectManager) objectManager->getSpawnerList().remove(objectTemplate);
}

// The list is cleared only after the loop that walks it. Type names stay registered and the id
// counter runs on, so templates made afterwards do not repeat the earlier ids.
void ObjectTemplateManager::removeAllTemplates() {
    for (IObjectTemplate* objectTemplate : m_templates) {
        forgetId(objectTemplate);
        objectTemplate->release();
    }
    for (auto& chain : m_names) chain.clear();
    m_templates.clear();
    m_activeTemplate = nullptr;
}

// An unknown name yields null, which removeTemplate ignores.
void ObjectTemplateManager::removeTemplateByName(const std::string& name) { removeTemplate(getTemplate(name)); }

void ObjectTemplateManager::removeTemplate(IObjectTemplate* objectTemplate) {
    if (!objectTemplate) return;
    const std::string name = objectTemplate->getName();
    auto& chain = m_names[bucketOf(name)];
    // A forward_list can only erase the element after a given one, so `before` trails one step
    // behind `it`, starting at the position ahead of the first entry.
    for (auto before = chain.before_begin(), it = chain.begin(); it != chain.end(); before = it++)
        if (equalsNoCase(it->name, name)) {
            chain.erase_after(before);
            break;
        }
    m_templates.remove(objectTemplate);
    forgetId(objectTemplate);
    // Last, because the steps above still use the template and this may destroy it.
    objectTemplate->release();
}

namespace {

// Depth first in pre-order: the object itself, then each child's subtree in sibling order.
template <typename Matches>
IObject* searchTree(IBase* start, int inputId, Matches&& matches) {
    auto* object = queryAs<IObject>(start, IID_IObject);
    if (!object) return nullptr;
    // The input id is compared as a signed byte: a stored 255 becomes -1 and matches an inputId of
    // -1. There is no wildcard; both conditions must hold on the same object.
    if (matches(object) && static_cast<int8_t>(object->getInputId()) == inputId) return object;
    for (IObject* child = queryAs<IObject>(object->getFirstChild(), IID_IObject); child;
         child = queryAs<IObject>(child->m_nextSibling, IID_IObject))
        if (IObject* found = searchTree(child, inputId, matches)) return found;
    return nullptr;
}

}  // namespace

// The starting object is tested too, so the result can be the object itself. Objects without a
// template never match.
IObject* ObjectTemplateManager::findChildOfClass(IBase* object, uint32_t classId, int inputId) {
    return searchTree(object, inputId,
                      [classId](IObject* o) { return o->m_template && o->m_template->getClassId() == classId; });
}

IObject* ObjectTemplateManager::findChildWithInterface(IBase* object, uint32_t interfaceId, int inputId) {
    return searchTree(object, inputId, [interfaceId](IObject* o) { return o->queryInterface(interfaceId) != nullptr; });
}

// Both failures, a name already taken and a class that can't be made, clear the active template.
// Script lines that follow then get null from getActiveTemplateAs instead of changing the template
// made before.
IObjectTemplate* ObjectTemplateManager::createTemplate(uint32_t classId, const std::string& name) {
    if (findEntry(name)) {
        m_activeTemplate = nullptr;
        return nullptr;
    }
    auto* made = queryAs<IObjectTemplate>(classManager ? classManager->createInstance(classId, IID_IObjectTemplate, 0)
                                                       : nullptr,
                                          IID_IObjectTemplate);
    if (!made) {
        m_activeTemplate = nullptr;
        return nullptr;
    }
    made->setName(name);
    // Set before the indexing below, which uses the id as its key. The first template gets id 0,
    // so 0 is a valid id.
    made->setId(m_nextTemplateId++);
    const std::string& script = io::mainConsole.getCurrentConFile();
    // Recorded only when a console script is running; getTemplateSourceFile answers an empty
    // string for the others.
    if (!script.empty()) m_sourceFiles[made->getId()] = script;
    m_templatesById[made->getId()] = made;
    m_names[bucketOf(name)].push_front({name, made});
    m_templates.push_back(made);
    m_activeTemplate = made;
    return made;
}

// An unregistered type name passes class id 0 on to createTemplate.
IObjectTemplate* ObjectTemplateManager::createTemplateByTypeName(const std::string& typeName,
                                                                 const std::string& name) {
    return createTemplate(getClassIdByName(typeName), name);
}

IObjectTemplate* ObjectTemplateManager::getTemplateById(uint32_t id) {
    auto found = m_templatesById.find(id);
    return found == m_templatesById.end() ? nullptr : found->second;
}

// The reference points into the source-file map, or to a shared empty string, so copy it if it
// must outlive the template's removal.
const std::string& ObjectTemplateManager::getTemplateSourceFile(const std::string& name) {
    static const std::string none;
    IObjectTemplate* objectTemplate = getTemplate(name);
    if (!objectTemplate) return none;
    auto found = m_sourceFiles.find(objectTemplate->getId());
    return found == m_sourceFiles.end() ? none : found->second;
}

void ObjectTemplateManager::getUsedTemplates(std::vector<IObjectTemplate*>& out) {
    for (IObjectTemplate* objectTemplate : m_templates)
        if (objectTemplate->getFlags() & templateHasBeenUsed) out.push_back(objectTemplate);
}

void ObjectTemplateManager::preCacheTemplates() {
    for (IObjectTemplate* objectTemplate : m_templates) {
        const uint32_t flags = objectTemplate->getFlags();
        // Both conditions are needed: the template asks for pre-caching and has not been used yet.
        if ((flags & preCacheObject) && !(flags & templateHasBeenUsed)) objectTemplate->preCache();
    }
}

// Here the template itself decides through queryClass whether it counts as the class, whereas
// castTemplate compares getClassId for equality.
IObjectTemplate* getActiveTemplateAs(uint32_t classId) {
    IObjectTemplate* active = objectTemplateManager ? objectTemplateManager->getActiveTemplate() : nullptr;
    return active ? active->queryClass(classId) : nullptr;
}

}  // namespace kesk::orn2::world
