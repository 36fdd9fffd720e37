#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/IModule.h"

namespace kesk::orn2 {

constexpr uint32_t IID_IClassManager = 40004;

// The one class registry. Create operations answer the requested interface's pointer with one reference that the
// caller owns; class names compare without regard to case, singleton names byte for byte.
class IClassManager : public IBase {
public:
    // Keeps a reference to the module and takes its classes and singletons; a null module is ignored.
    virtual void registerModule(IModule* module) = 0;
    // Drops the first occurrence of the module; what it registered stays registered.
    virtual void unregisterModule(IModule* module) = 0;
    virtual void setDefaultClass(uint32_t interfaceId, uint32_t classId) = 0;
    virtual bool getDefaultClass(uint32_t interfaceId, uint32_t& classId) = 0;
    virtual bool getClassName(uint32_t classId, std::string& name) = 0;
    virtual bool getClassId(const std::string& name, uint32_t& classId) = 0;
    virtual IBase* createDefault(uint32_t interfaceId, uint32_t outer) = 0;
    virtual IBase* createInstance(uint32_t classId, uint32_t interfaceId, uint32_t outer) = 0;
    virtual IBase* createInstanceByName(const std::string& name, uint32_t interfaceId, uint32_t outer) = 0;
    // Once the singletons exist, the named one is re-created at once with the new class.
    virtual bool setSingletonClass(const std::string& name, uint32_t classId) = 0;
    // Kept for the layout of the interface; always false.
    virtual bool reservedQuery() = 0;
    virtual void createSingletons() = 0;
};

// Created before main runs and never released.
extern IClassManager* classManager;

}  // namespace kesk::orn2
