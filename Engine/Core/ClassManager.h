/*
 * Declares the registry behind IClassManager, which maps ids and names to class factories and
 * fills the singleton holders. Class records sit in one list in registration order, and two hash
 * maps hold positions in it. Modules are registered first, then the singletons are created from
 * the collected records.
 */
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Core/IClassManager.h"

namespace kesk::orn2 {

class ClassManager : public IClassManager {
    // Supplies the count, starting at 1, and a release that deletes the object at zero, which is
    // why the destructor can be protected.
    VD_IMPLEMENT_REFCOUNT

public:
    ClassManager() = default;
    // A copy would release the same modules and singleton instances a second time.
    ClassManager(const ClassManager&) = delete;
    ClassManager& operator=(const ClassManager&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    void registerModule(IModule* module) override;
    void unregisterModule(IModule* module) override;
    void setDefaultClass(uint32_t interfaceId, uint32_t classId) override;
    bool getDefaultClass(uint32_t interfaceId, uint32_t& classId) override;
    bool getClassName(uint32_t classId, std::string& name) override;
    bool getClassId(const std::string& name, uint32_t& classId) override;
    IBase* createDefault(uint32_t interfaceId, uint32_t outer) override;
    IBase* createInstance(uint32_t classId, uint32_t interfaceId, uint32_t outer) override;
    IBase* createInstanceByName(const std::string& name, uint32_t interfaceId, uint32_t outer) override;
    bool setSingletonClass(const std::string& name, uint32_t classId) override;
    bool reservedQuery() override;
    void createSingletons() override;

protected:
    // Releases the modules newest first, then every singleton instance, clearing its holder.
    ~ClassManager() override;

private:
    struct ClassRecord {
        ClassFactory factory;
        uint32_t classId;
        std::string className;
        IModule* module;
    };
    // The class id can change through setSingletonClass, while the holder and interface stay those
    // of the registration.
    struct SingletonRecord {
        SingletonHolder holder;
        uint32_t interfaceId;
        uint32_t classId;
    };
    // Hash and equality for m_firstByName, which must fold case alike: "Tank" and "TANK" then
    // share one entry.
    struct NoCaseHash {
        size_t operator()(const std::string& name) const;
    };
    struct NoCaseEqual {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    const ClassRecord* findById(uint32_t classId) const;
    const ClassRecord* findByName(const std::string& name) const;
    void createSingleton(SingletonRecord& record);

    // Holds one reference per entry.
    std::vector<IModule*> m_modules;
    std::map<uint32_t, uint32_t> m_defaultClasses;
    // Grows at the end only; erasing or reordering records would make the indexes in the two maps
    // below point at the wrong classes.
    std::vector<ClassRecord> m_classes;
    // std::string orders by unsigned bytes, which is the order the singletons are created in.
    std::map<std::string, SingletonRecord> m_singletons;
    // Tells setSingletonClass whether to build the instance immediately.
    bool m_singletonsCreated = false;

    // Index of the first record per id and per name, so lookups over hundreds of classes stay flat.
    std::unordered_map<uint32_t, uint32_t> m_firstById;
    std::unordered_map<std::string, uint32_t, NoCaseHash, NoCaseEqual> m_firstByName;
};

}  // namespace kesk::orn2
