#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::io {
class IStream;
}

namespace kesk::orn2::world {

class IObject;

constexpr uint32_t IID_IObjectTemplate = 50020;

// The bits of a template's flags word.
enum ObjectTemplateFlag : uint32_t {
    saveInSeparateFile = 0x1,
    createNotInGrid = 0x2,
    createInvisible = 0x4,
    createVisibleInEditor = 0x8,
    isNotSaveable = 0x10,
    templateHasBeenUsed = 0x20,
    preCacheObject = 0x40,
    removeAtRestart = 0x80,
};

class IPersist : public IBase {
public:
    virtual uint32_t getClassId() = 0;
};

// What world objects are made from. The template classes themselves come with the template manager.
class IObjectTemplate : public IPersist {
public:
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() const = 0;
    virtual void setId(uint32_t id) = 0;
    virtual uint32_t getId() const = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void setFlags(uint32_t set, uint32_t clear) = 0;
    virtual IObjectTemplate* queryClass(uint32_t classId) = 0;
    // A new object, set up but not yet initialised; null on failure.
    virtual IObject* createObject() = 0;
    virtual void setComponent(uint32_t iid, IBase* component) = 0;
    virtual IBase* queryComponent(uint32_t iid) = 0;
    virtual void preCache() = 0;
    virtual void setCullRadiusScale(float scale) = 0;
    virtual float getCullRadiusScale() const = 0;
    virtual bool saveAsScript(io::IStream* out) = 0;
    virtual void setNetworkableInfo(const std::string& name) = 0;
    virtual const std::string& getNetworkableInfo() const = 0;

protected:
    ~IObjectTemplate() override = default;
};

// The part of the template manager the object manager needs to make its camera.
class IObjectTemplateFactory {
public:
    // A new template of the registered type, null when the type is unknown.
    virtual IObjectTemplate* createTemplateByTypeName(const std::string& typeName, const std::string& name) = 0;

protected:
    ~IObjectTemplateFactory() = default;
};

// Set by the template manager while it exists.
extern IObjectTemplateFactory* objectTemplateFactory;

}  // namespace kesk::orn2::world
