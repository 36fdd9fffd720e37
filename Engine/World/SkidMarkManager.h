#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/RefPtr.h"
#include "Engine/Core/Vec4.h"
#include "Engine/Geom/ISkidMarkTemplate.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

// The skid marks wheels leave on the ground, as far as the "skidMark.*" commands set them. Tracks need a
// wheel-track template, which no module registers, and a skid-mark geometry template, which the server's
// start-up never hands over; so on this server the manager holds neither, stays disabled and makes no track. The
// settings of the geometry template are handed on only while it exists; the manager's own are kept here.
class SkidMarkManager {
public:
    static constexpr Vec4 c_defaultTrigLevels{0.75f, 0.25f, 0.75f, 0.5f};

    SkidMarkManager();
    ~SkidMarkManager() { shutdown(); }
    SkidMarkManager(const SkidMarkManager&) = delete;
    SkidMarkManager& operator=(const SkidMarkManager&) = delete;

    // What a start-up that draws would give the manager to make tracks with; either may be null.
    void setTemplates(IObjectTemplate* wheelTrackTemplate, geom::ISkidMarkTemplate* skidMarkTemplate);
    // Disables and lets both templates go.
    void shutdown();

    // Enabled only while both templates exist; the request is kept either way.
    void setEnable(bool on);
    bool isEnableRequested() const { return m_enableRequested; }
    bool isEnabled() const { return m_enabled; }

    // Handed on to the geometry template; while there is none, a set changes nothing and a get answers the
    // template's construction value.
    void setPatchSize(float size);
    float getPatchSize() const;
    void setNumPatches(uint32_t count);
    uint32_t getNumPatches() const;
    void setShowBump(bool on);
    bool getShowBump() const;
    void setTexture(const std::string& name);
    void setBumpTexture(const std::string& name);
    void setMaterialSkidMarkExtraWidth(int32_t material, float width);

    // Four levels per material 0 to 31, in the order given; another material is refused with a warning.
    void setMaterialTrigLevels(uint32_t material, float a, float b, float c, float d);
    // The levels of a material; one beyond the table answers the levels every material starts with.
    const Vec4& getMaterialTrigLevels(uint32_t material) const {
        return material < geom::c_skidMarkMaterials ? m_materialTrigLevels[material] : c_defaultTrigLevels;
    }

private:
    RefPtr<IObjectTemplate> m_wheelTrackTemplate;
    RefPtr<geom::ISkidMarkTemplate> m_skidMarkTemplate;
    bool m_enabled = false;
    bool m_enableRequested = true;
    Vec4 m_materialTrigLevels[geom::c_skidMarkMaterials];
};

extern SkidMarkManager skidMarkManager;
// The number of tracks the manager would keep; stored as given.
extern uint32_t numSkidMarks;

}  // namespace kesk::orn2::world
