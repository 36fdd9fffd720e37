#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Core/StringUtils.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_GeometryTemplateManager = 0x72F091FD;
constexpr const char* c_geometryTemplateManagerClassName = "kesk.orn2.geom.GeometryTemplateManager.Standard";
// A script's type word follows this to name a template class.
constexpr const char* c_geometryTemplateClassPrefix = "kesk.orn2.geom.GeometryTemplate.";

class GeometryTemplateManager final : public IGeometryTemplateManager, public world::IConsoleSaveable {
    VD_IMPLEMENT_REFCOUNT

public:
    GeometryTemplateManager() = default;
    GeometryTemplateManager(const GeometryTemplateManager&) = delete;
    GeometryTemplateManager& operator=(const GeometryTemplateManager&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    void addTemplate(IGeometryTemplate* t, const std::string& name) override;
    IGeometryTemplate* createTemplate(uint32_t classId, const std::string& name) override;
    IGeometryTemplate* getTemplate(const std::string& name) override;
    void setActiveTemplate(IGeometryTemplate* t) override;
    IGeometryTemplate* getActiveTemplate() override { return m_activeTemplate; }
    void deleteAll() override;
    const std::vector<IGeometryTemplate*>& getReferencedTemplates() override;
    const std::string& getTemplateFile(IGeometryTemplate* t) override;
    void createAllGeometries() override;
    void releaseAllGeometries() override;

    // Every template in name order, each after three "rem" lines naming it. Always true.
    bool saveAsScript(io::IStream* stream) override;

private:
    ~GeometryTemplateManager() override;

    // Byte-wise after lower-casing, as strcasecmp orders.
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const { return compareNoCase(a, b) < 0; }
    };

    // The map holds the references and gives the name order; the index finds a name without walking the tree,
    // since every object created from a template looks its name up.
    std::map<std::string, IGeometryTemplate*, NoCaseLess> m_templates;
    std::unordered_map<std::string, IGeometryTemplate*, NoCaseHash, NoCaseEqual> m_index;
    // Keyed by identity and holding no reference; records are only ever added.
    std::map<IGeometryTemplate*, std::string> m_sourceFiles;
    IGeometryTemplate* m_activeTemplate = nullptr;
    std::vector<IGeometry*> m_keptGeometries;
    std::vector<IGeometryTemplate*> m_referencedTemplates;
};

}  // namespace kesk::orn2::geom
