/*
 * Keeps the geometry templates by name, tracks the active one that console commands act on, and
 * writes them all out as a script. The name map owns one reference to each entry, the index beside
 * it only points, and the active template holds a further reference of its own. Templates enter
 * through addTemplate, createTemplate or a "Type:argument" lookup, and leave when replaced or
 * through deleteAll. Geometries made by createAllGeometries are held until releaseAllGeometries.
 */
#include "Engine/Geom/GeometryTemplateManager.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IStream.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2::geom {

IGeometryTemplateManager* geometryTemplateManager = nullptr;

GeometryTemplateManager::~GeometryTemplateManager() {
    releaseAllGeometries();
    deleteAll();
}

IBase* GeometryTemplateManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IGeometryTemplateManager)
        return interfaceOf<IGeometryTemplateManager>(this);
    if (interfaceId == world::IID_IConsoleSaveable) return interfaceOf<world::IConsoleSaveable>(this);
    return nullptr;
}

void GeometryTemplateManager::addTemplate(IGeometryTemplate* t, const std::string& name) {
    if (!t) return;
    IGeometryTemplate*& stored = m_templates[name];
    // Storing the template already there again must not take a second reference for the one entry.
    if (stored != t) {
        // The entry takes its own reference before the replaced template loses its one. A template
        // added under two names holds two references and reports the later name.
        t->addRef();
        if (IGeometryTemplate* old = stored) old->release();
        stored = t;
        m_index[name] = t;
    }
    t->setName(name);
    setActiveTemplate(t);
}

IGeometryTemplate* GeometryTemplateManager::createTemplate(uint32_t classId, const std::string& name) {
    // A taken name is refused and the active template cleared, so the script lines that follow do
    // not change the template already there.
    if (m_index.count(name) != 0 || !classManager) {
        setActiveTemplate(nullptr);
        return nullptr;
    }
    IBase* created = classManager->createInstance(classId, IID_IGeometryTemplate, 0);
    if (!created) {
        setActiveTemplate(nullptr);
        return nullptr;
    }
    IGeometryTemplate* t = static_cast<IGeometryTemplate*>(created);
    // No addRef here, unlike addTemplate: the reference that came with the new instance becomes
    // the map's, and deleteAll gives it back.
    m_templates.emplace(name, t);
    m_index.emplace(name, t);
    // Creating does not count as use; only a lookup through getTemplate sets the mark that
    // getReferencedTemplates collects.
    t->m_referenced = false;
    t->setName(name);
    setActiveTemplate(t);
    const std::string& script = io::mainConsole.getCurrentConFile();
    if (!script.empty()) m_sourceFiles.emplace(t, script);
    return t;
}

IGeometryTemplate* GeometryTemplateManager::getTemplate(const std::string& name) {
    const auto found = m_index.find(name);
    if (found != m_index.end()) {
        found->second->m_referenced = true;
        return found->second;
    }
    // Splits at the first colon: "Type:a:b" gives the class word "Type" and the argument "a:b".
    // The template is stored under the whole text, so a repeated lookup finds it above and does
    // not run init again.
    const size_t colon = name.find(':');
    if (colon == std::string::npos || !classManager) return nullptr;
    uint32_t classId = 0;
    if (!classManager->getClassId(c_geometryTemplateClassPrefix + name.substr(0, colon), classId)) return nullptr;
    IGeometryTemplate* t = createTemplate(classId, name);
    // A template whose set-up fails stays registered and active under the whole name.
    IStringInit* init = queryAs<IStringInit>(t, IID_IStringInit);
    if (!init || !init->init(name.substr(colon + 1))) return nullptr;
    t->m_referenced = true;
    return t;
}

void GeometryTemplateManager::setActiveTemplate(IGeometryTemplate* t) {
    // Taken before the old reference is dropped, so setting the same template again cannot destroy
    // it: a count of 1 goes to 2 and back to 1.
    if (t) t->addRef();
    if (IGeometryTemplate* old = m_activeTemplate) {
        m_activeTemplate = nullptr;
        old->release();
    }
    m_activeTemplate = t;
}

void GeometryTemplateManager::deleteAll() {
    setActiveTemplate(nullptr);
    std::map<std::string, IGeometryTemplate*, NoCaseLess> templates;
    // Emptying the members first means that a destructor calling back into the manager finds no
    // half-released entries.
    templates.swap(m_templates);
    m_index.clear();
    for (auto& [name, t] : templates) t->release();
}

const std::vector<IGeometryTemplate*>& GeometryTemplateManager::getReferencedTemplates() {
    m_referencedTemplates.clear();
    for (const auto& [name, t] : m_templates)
        if (t->m_referenced) m_referencedTemplates.push_back(t);
    // The vector is a member rebuilt by each call, and its pointers carry no references.
    return m_referencedTemplates;
}

const std::string& GeometryTemplateManager::getTemplateFile(IGeometryTemplate* t) {
    static const std::string c_none;
    const auto found = m_sourceFiles.find(t);
    return found == m_sourceFiles.end() ? c_none : found->second;
}

void GeometryTemplateManager::createAllGeometries() {
    for (const auto& [name, t] : m_templates)
        if (IGeometry* geometry = t->createGeometry()) m_keptGeometries.push_back(geometry);
}

void GeometryTemplateManager::releaseAllGeometries() {
    std::vector<IGeometry*> geometries;
    geometries.swap(m_keptGeometries);
    for (IGeometry* geometry : geometries) geometry->release();
}

bool GeometryTemplateManager::saveAsScript(io::IStream* stream) {
    if (!stream) return true;
    for (const auto& [name, t] : m_templates) {
        std::string text = "rem\nrem *** " + t->getName() + " ***\nrem\n";
        world::IConsoleSaveable* saveable = queryAs<world::IConsoleSaveable>(t, world::IID_IConsoleSaveable);
        if (!saveable) text += "rem Geometry template doesn't support saving to console!\n";
        stream->write(text.data(), static_cast<uint32_t>(text.size()));
        if (saveable) saveable->saveAsScript(stream);
    }
    return true;
}

}  // namespace kesk::orn2::geom
