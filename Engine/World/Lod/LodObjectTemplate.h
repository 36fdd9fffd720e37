#pragma once
#include <cstdint>
#include <string>

#include "Engine/World/BundleTemplate.h"
#include "Engine/World/Lod/ILodObject.h"

namespace kesk::orn2::world {

class ILodObjectTemplate : public IBase {
public:
    virtual void setLodSelectorName(const std::string& name) = 0;
    virtual const std::string& getLodSelectorName() = 0;
    virtual int32_t getNumberOfChilds() = 0;
    // The input id of that entry, -1 when none was given; the index must be below getNumberOfChilds.
    virtual int32_t getChildInputId(int32_t index) = 0;

protected:
    ~ILodObjectTemplate() override = default;
};

// A bundle template whose child entries are the levels, level 0 first, and which names a selector template. It
// does not answer the bundle template interface: a level finds no bundle entry on its parent's template.
class LodObjectTemplate final : public BundleTemplate, public ILodObjectTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return BundleTemplate::addRef(); }
    uint32_t release() override { return BundleTemplate::release(); }
    IBase* queryInterface(uint32_t iid) override;
    uint32_t getClassId() override { return CID_LodObjectTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;
    // The levels are added once the object is whole (createObject), not while the bundle is constructed.
    void addBundleChilds(IObject*) override {}

    void setLodSelectorName(const std::string& name) override { m_lodSelectorName = name; }
    const std::string& getLodSelectorName() override { return m_lodSelectorName; }
    int32_t getNumberOfChilds() override { return BundleTemplate::getNumberOfChilds(); }
    int32_t getChildInputId(int32_t index) override;

private:
    LodObjectTemplate() = default;
    ~LodObjectTemplate() override = default;

    std::string m_lodSelectorName;
};

}  // namespace kesk::orn2::world
