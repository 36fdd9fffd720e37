#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "../RecordingObjectManager.h"
#include "../TreeFakes.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/Lod/LodSelectorTemplates.h"
#include "Engine/World/Lod/LodSelectors.h"
#include "support/RestoreGlobal.h"

namespace worldtest::lod {

// The object manager stands in with a camera of the test's own at the origin.
class ViewerObjectManager : public RecordingObjectManager {
public:
    IObject* getCamera() override { return camera; }
    IObject* camera = nullptr;
};

// A template of the kind made by its factory, as the template manager makes them.
template <typename T>
RefPtr<T> makeSelectorTemplate() {
    return RefPtr<T>::adopt(static_cast<T*>(static_cast<ILodSelectorTemplate*>(T::create(IID_ILodSelectorTemplate, 0))));
}

// A selector made from `selectorTemplate`, released with the holder.
inline RefPtr<ILodSelector> selectorOf(ILodSelectorTemplate* selectorTemplate) {
    return RefPtr<ILodSelector>::adopt(selectorTemplate->createSelector());
}

// The selector pool, the world pools, a camera at the origin and every process-wide level-of-detail value as at
// start (factor 1, no render view, the update window closed), all put back at the end.
class LodFixture : public ::testing::Test {
protected:
    LodFixture() {
        viewer.camera = part("camera");
        viewer.camera->setPosition(Vec3(0, 0, 0));
    }
    ~LodFixture() override {
        for (CompositeObject* o : m_made) o->destroy();
        viewer.camera = nullptr;
    }

    // A root object of a template of that name, destroyed with the fixture.
    CompositeObject* part(const std::string& name) {
        ClassTemplate& t = m_templates.emplace_back(name, 37999);
        auto* o = new CompositeObject(&t);
        o->setComponent(IID_IPhysicsNode, &m_nodes.emplace_back());
        o->init();
        if (!o->m_parent) m_made.push_back(o);
        return o;
    }
    // A part below `parent`; it goes with its parent.
    CompositeObject* childOf(IObject* parent, const std::string& name) {
        CompositeObject* o = part(name);
        m_made.pop_back();
        parent->addChild(o);
        return o;
    }
    // A root `units` away from the camera along x.
    CompositeObject* at(float units) {
        CompositeObject* o = part("target");
        o->setPosition(Vec3(units, 0, 0));
        return o;
    }

    ScopedObjectPool objects;
    ScopedRelativeTransformPool transforms;
    ScopedPool<IMemoryPool*> selectors{lodSelectorPool, c_lodSelectorElementSize, 64};
    vdtest::RestoreGlobal<float> factor{lodObjectDistanceLodFactor, 1.0f};
    vdtest::RestoreGlobal<RenderView*> view{renderView, nullptr};
    vdtest::RestoreGlobal<bool> window{distCompareSelector2Enabled, false};
    vdtest::RestoreGlobal<bool> forced{forceLodLevelZero, false};
    ViewerObjectManager viewer;

private:
    std::list<ClassTemplate> m_templates;
    std::list<FakePhysicsNode> m_nodes;
    std::vector<CompositeObject*> m_made;
};

}  // namespace worldtest::lod
