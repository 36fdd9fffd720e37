/*
 * Keeps the registry of modules, classes and singletons and creates objects through the factories
 * the modules supply. Registration copies a module's class and singleton descriptions into the
 * manager, and lookups by id or name then go through index maps into one class list. Class names
 * match without regard to case, while singleton names must match exactly. Singletons are
 * instantiated together by createSingletons, and from then on setSingletonClass rebuilds an
 * instance at once instead of just noting the new class.
 */
#include "Engine/Core/ClassManager.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/NameHashTable.h"
#include "Engine/Core/StringUtils.h"

namespace kesk::orn2 {

// Modules are registered during start-up, so the registry has to exist before anything else runs.
IClassManager* classManager = new ClassManager();

// Folds exactly as hashNoCase does, over the whole text, so equal names always share a hash.
size_t ClassManager::NoCaseHash::operator()(const std::string& name) const { return hashNoCase(name); }

// The casts to unsigned char keep bytes above 127 from reaching foldUpper as negative values where
// char is signed.
bool ClassManager::NoCaseEqual::operator()(const std::string& a, const std::string& b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldUpper(static_cast<unsigned char>(a[i])) != foldUpper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

ClassManager::~ClassManager() {
    for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) (*it)->release();
    m_modules.clear();
    for (auto& [name, record] : m_singletons) {
        if (IBase* instance = record.holder.load()) {
            instance->release();
            record.holder.store(nullptr);
        }
    }
}

IBase* ClassManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IClassManager) return interfaceOf<IClassManager>(this);
    return nullptr;
}

// Takes one reference on the module, given back by unregisterModule or the destructor. A null
// module is ignored.
void ClassManager::registerModule(IModule* module) {
    if (!module) return;
    m_modules.push_back(module);
    module->addRef();

    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    for (ClassInfo& info : classes) {
        // The index is the position the record gets at the push_back below: with 5 classes stored,
        // the next is 5. A duplicate is appended too, so later indexes stay in step with the list.
        const uint32_t index = static_cast<uint32_t>(m_classes.size());
        // try_emplace keeps the earlier record, which is the one lookups must find.
        if (!m_firstById.try_emplace(info.classId, index).second)
            VD_LOG_FATAL << "Duplicate registration of class id " << info.classId;
        // The id and name maps are filled independently, so a class with a taken id but a new name
        // is still found by its name. The map copies the name, which leaves info.className intact
        // for the message and the move below.
        if (!m_firstByName.try_emplace(info.className, index).second)
            VD_LOG_FATAL << "Duplicate registration of class name \"" << info.className << "\"";
        m_classes.push_back({info.factory, info.classId, std::move(info.className), module});
    }

    std::vector<SingletonInfo> singletons;
    module->getSingletons(singletons);
    for (SingletonInfo& info : singletons) {
        SingletonRecord record{info.holder, info.interfaceId, info.classId};
        auto [it, inserted] = m_singletons.try_emplace(info.name, record);
        if (!inserted) {
            VD_LOG_FATAL << "Singleton \"" << info.name << "\" allready exists in another module!";
            // Unlike a duplicate class, the later singleton wins: its holder, interface and class
            // replace the earlier record.
            it->second = record;
        }
    }
}

void ClassManager::unregisterModule(IModule* module) {
    for (auto it = m_modules.begin(); it != m_modules.end(); ++it) {
        if (*it == module) {
            // The entry leaves the list before the release, which may destroy the module.
            // Returning right away matters because erase invalidates the iterator, and it removes
            // one entry per call for a module registered twice.
            m_modules.erase(it);
            module->release();
            return;
        }
    }
}

void ClassManager::setDefaultClass(uint32_t interfaceId, uint32_t classId) { m_defaultClasses[interfaceId] = classId; }

// Leaves classId untouched when the interface has no default.
bool ClassManager::getDefaultClass(uint32_t interfaceId, uint32_t& classId) {
    auto it = m_defaultClasses.find(interfaceId);
    if (it == m_defaultClasses.end()) return false;
    classId = it->second;
    return true;
}

// The result points into m_classes, so it must not be kept across registerModule, whose push_back
// may move the records.
const ClassManager::ClassRecord* ClassManager::findById(uint32_t classId) const {
    auto it = m_firstById.find(classId);
    return it == m_firstById.end() ? nullptr : &m_classes[it->second];
}

const ClassManager::ClassRecord* ClassManager::findByName(const std::string& name) const {
    auto it = m_firstByName.find(name);
    return it == m_firstByName.end() ? nullptr : &m_classes[it->second];
}

bool ClassManager::getClassName(uint32_t classId, std::string& name) {
    const ClassRecord* record = findById(classId);
    if (!record) return false;
    name = record->className;
    return true;
}

bool ClassManager::getClassId(const std::string& name, uint32_t& classId) {
    const ClassRecord* record = findByName(name);
    if (!record) return false;
    classId = record->classId;
    return true;
}

IBase* ClassManager::createDefault(uint32_t interfaceId, uint32_t outer) {
    uint32_t classId = 0;
    if (!getDefaultClass(interfaceId, classId)) return nullptr;
    return createInstance(classId, interfaceId, outer);
}

IBase* ClassManager::createInstance(uint32_t classId, uint32_t interfaceId, uint32_t outer) {
    const ClassRecord* record = findById(classId);
    return record ? record->factory(interfaceId, outer) : nullptr;
}

IBase* ClassManager::createInstanceByName(const std::string& name, uint32_t interfaceId, uint32_t outer) {
    const ClassRecord* record = findByName(name);
    return record ? record->factory(interfaceId, outer) : nullptr;
}

// Replaces whatever the holder has with a new instance of the record's current class. If that
// class id is not registered, createInstance gives null and the holder ends up empty.
void ClassManager::createSingleton(SingletonRecord& record) {
    if (IBase* old = record.holder.load()) {
        old->release();
        // The new object's constructor may look at its own holder; it must not find the freed one.
        record.holder.store(nullptr);
    }
    record.holder.store(createInstance(record.classId, record.interfaceId, 0));
}

// Before createSingletons has finished, this just records the class for later use. False means the
// name is unknown.
bool ClassManager::setSingletonClass(const std::string& name, uint32_t classId) {
    auto it = m_singletons.find(name);
    if (it == m_singletons.end()) return false;
    it->second.classId = classId;
    if (m_singletonsCreated) createSingleton(it->second);
    return true;
}

bool ClassManager::reservedQuery() { return false; }

// The flag is set after the loop, so a setSingletonClass call made by a constructor during the
// first pass changes the record without creating anything, and counts if that singleton's turn is
// still to come. Calling this again replaces the existing instances.
void ClassManager::createSingletons() {
    for (auto& [name, record] : m_singletons) createSingleton(record);
    m_singletonsCreated = true;
}

}  // namespace kesk::orn2
