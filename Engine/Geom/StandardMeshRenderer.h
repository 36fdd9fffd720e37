#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Geom/IStandardMeshRenderer.h"
#include "Engine/Io/File/IFileChangeManager.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_StandardMeshRenderer = 0x044C881C;
inline constexpr const char* c_standardMeshRendererClassName = "kesk.orn2.geom.StandardMeshRenderer.Standard";

// The "StandardMeshRenderer" singleton. It draws nothing: it keeps the live meshes in the order they were made,
// the render options with their defaults, its time and the pending light-map reload. The options other than
// "enable" are only kept for their accessors; nothing on the server reads them.
class StandardMeshRenderer final : public IStandardMeshRenderer, public io::IFileChangeListener {
public:
    StandardMeshRenderer() = default;
    StandardMeshRenderer(const StandardMeshRenderer&) = delete;
    StandardMeshRenderer& operator=(const StandardMeshRenderer&) = delete;

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void addTime(float seconds) override { m_time += seconds; }
    float getTime() override { return m_time; }
    // The same mesh may be added twice; each removal takes one entry.
    void addMesh(IStandardMesh* mesh) override { m_meshes.push_back(mesh); }
    // A mesh that is not listed is an internal fault: "Couldn't find StandardMesh in list".
    void removeMesh(IStandardMesh* mesh) override;
    void setEnable(bool on) override { m_enable = on; }
    bool getEnable() override { return m_enable; }
    void setFlagB(bool on) override { m_flagB = on; }
    bool getFlagB() override { return m_flagB; }
    void setFlagC(bool on) override { m_flagC = on; }
    bool getFlagC() override { return m_flagC; }
    void setValueA(float value) override { m_valueA = value; }
    float getValueA() override { return m_valueA; }
    void setValueB(float value) override { m_valueB = value; }
    float getValueB() override { return m_valueB; }
    void setVectorA(const Vec3& value) override { m_vectorA = value; }
    const Vec3& getVectorA() override { return m_vectorA; }
    void setVectorB(const Vec3& value) override { m_vectorB = value; }
    const Vec3& getVectorB() override { return m_vectorB; }
    void setVectorC(const Vec3& value) override { m_vectorC = value; }
    const Vec3& getVectorC() override { return m_vectorC; }
    void setPair(float first, float second) override { m_pair = {first, second}; }
    FloatPair& getPair() override { return m_pair; }
    void reloadLightmaps() override;
    void requestLightmapReload() override { m_lightmapReloadPending = true; }
    void updateLightmapReload() override;
    void loadLightmapPalette() override {}

    // Light maps are not watched for changes on the server.
    void onFileChanged(const std::string&, uint32_t) override {}

    const std::vector<IStandardMesh*>& getMeshes() const { return m_meshes; }
    bool isLightmapReloadPending() const { return m_lightmapReloadPending; }

private:
    ~StandardMeshRenderer() override = default;

    uint32_t m_refCount = 1;
    Vec3 m_vectorA;
    Vec3 m_vectorB;
    Vec3 m_vectorC;
    FloatPair m_pair{8000.0f, 10000.0f};
    // Not counted: each mesh removes itself before it goes.
    std::vector<IStandardMesh*> m_meshes;
    bool m_enable = true;
    bool m_flagB = true;
    bool m_flagC = true;
    float m_valueA = 40.0f;
    float m_valueB = 1.0f;
    float m_time = 0.0f;
    bool m_lightmapReloadPending = false;
};

}  // namespace kesk::orn2::geom
