#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "Engine/Core/StringUtils.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/Lod/LodSelectorTemplates.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_ILodSelectorTemplateManager = 50404;
constexpr uint32_t CID_LodSelectorTemplateManager = 38056;

// The registry prefix of the template kinds: the prefix and a kind name give its class.
inline constexpr const char c_lodSelectorTemplateClassPrefix[] = "kesk.orn2.world.LodSelectorTemplate.";

// The selector templates by name (any case), with the one the "LodSelectorTemplate" commands edit. Templates it
// hands out carry no new reference.
class ILodSelectorTemplateManager : public IBase {
public:
    virtual void addTemplate(ILodSelectorTemplate* selectorTemplate, const std::string& name) = 0;
    // Null, leaving no active template, when the name is taken or the class makes no template.
    virtual ILodSelectorTemplate* createTemplate(uint32_t classId, const std::string& name) = 0;
    // A kind name that no template has yet makes an empty template of that kind under that name.
    virtual ILodSelectorTemplate* getTemplate(const std::string& name) = 0;
    virtual void setActiveTemplate(ILodSelectorTemplate* selectorTemplate) = 0;
    virtual ILodSelectorTemplate* getActiveTemplate() = 0;
    virtual void removeAllTemplates() = 0;

protected:
    ~ILodSelectorTemplateManager() override = default;
};

class LodSelectorTemplateManager final : public ILodSelectorTemplateManager, public IConsoleSaveable {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t iid) override;
    void addTemplate(ILodSelectorTemplate* selectorTemplate, const std::string& name) override;
    ILodSelectorTemplate* createTemplate(uint32_t classId, const std::string& name) override;
    ILodSelectorTemplate* getTemplate(const std::string& name) override;
    void setActiveTemplate(ILodSelectorTemplate* selectorTemplate) override;
    ILodSelectorTemplate* getActiveTemplate() override { return m_active; }
    void removeAllTemplates() override;
    // Every template in name order, each after a "rem" header block.
    bool saveAsScript(io::IStream* out) override;

    size_t templateCount() const { return m_templates.size(); }

private:
    LodSelectorTemplateManager() = default;
    ~LodSelectorTemplateManager() override { removeAllTemplates(); }

    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const { return compareNoCase(a, b) < 0; }
    };

    int32_t m_refCount = 1;
    std::map<std::string, ILodSelectorTemplate*, NoCaseLess> m_templates;
    ILodSelectorTemplate* m_active = nullptr;
};

// The manager start-up makes; null until then.
inline ILodSelectorTemplateManager* lodSelectorTemplateManager = nullptr;

}  // namespace kesk::orn2::world
