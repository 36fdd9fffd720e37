#pragma once
#include <cstdint>
#include <map>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Object/IObjectManager.h"

namespace kesk::orn2 {
class RenderView;
}

namespace kesk::orn2::world {

constexpr uint32_t IID_IObjectDrawer = 50044;
constexpr uint32_t CID_ObjectDrawer = 50045;
// The terrain's shadow level at a position, for objects with dynamic shadows.
class IShadowTerrain {
public:
    virtual float getShadowLevel(const Vec3& position) = 0;

protected:
    ~IShadowTerrain() = default;
};

// The round's status: 4 while the game is paused.
class IGameStatus {
public:
    static constexpr int32_t c_statusPaused = 4;
    virtual int32_t getGameStatus() = 0;

protected:
    ~IGameStatus() = default;
};

class IObjectDrawer : public IBase {
public:
    virtual void drawVisible(float dt) = 0;
    virtual void drawAll() = 0;
    virtual void drawObject(IObject* object) = 0;
    virtual void drawVisibleMeshes() = 0;
    virtual ObjectVector& getQueryResults(bool nonColliding) = 0;
    virtual void setView(RenderView* view) = 0;
    virtual RenderView* getView() = 0;
    virtual void setRenderContext(IBase* context) = 0;
    virtual IBase* getRenderContext() = 0;

protected:
    ~IObjectDrawer() override = default;
};

// Hands the geometry of world objects to a render view: the visible ones from the object manager's view
// queries, opaque geometry at once and the rest sorted by distance. The server draws nothing and makes none.
class ObjectDrawer final : public IObjectDrawer {
public:
    ObjectDrawer();
    ObjectDrawer(const ObjectDrawer&) = delete;
    ObjectDrawer& operator=(const ObjectDrawer&) = delete;

    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void drawVisible(float dt) override;
    void drawAll() override;
    void drawObject(IObject* object) override;
    void drawVisibleMeshes() override;
    ObjectVector& getQueryResults(bool nonColliding) override {
        return nonColliding ? m_nonCollidingResults : m_collidingResults;
    }
    // The view is not counted: render views belong to whoever set them.
    void setView(RenderView* view) override { m_view = view; }
    RenderView* getView() override { return m_view; }
    void setRenderContext(IBase* context) override;
    IBase* getRenderContext() override { return m_renderContext; }

    // Neither is owned; without a game nothing is paused, without a terrain no shadow level is passed.
    void setGameStatus(IGameStatus* status) { m_gameStatus = status; }
    void setTerrain(IShadowTerrain* terrain) { m_terrain = terrain; }

private:
    ~ObjectDrawer() override;

    struct Entry {
        IObject* object;
        geom::IRenderable* geometry;
        Vec3 toView;
    };

    Vec3 viewPosition() const;
    void addObject(IObject* object);
    void addObjectTree(IObject* object);
    void flush();
    void preDrawPass(const ObjectVector& objects, float dt);
    void blendShadows(IObject* object, float level, float dt);
    void queryVisible(ObjectVector& colliding, ObjectVector& nonColliding);

    int32_t m_refCount = 1;
    std::multimap<float, Entry> m_nearList;
    std::multimap<float, Entry> m_farList;
    RenderView* m_view = nullptr;
    IBase* m_renderContext = nullptr;
    ObjectVector m_collidingResults;
    ObjectVector m_nonCollidingResults;
    IGameStatus* m_gameStatus = nullptr;
    IShadowTerrain* m_terrain = nullptr;
};

}  // namespace kesk::orn2::world
