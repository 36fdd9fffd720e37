#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <cstdint>
#include <vector>

#include "Engine/World/IAIMain.h"
#include "Engine/Fx/EffectBundleTemplate.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IScaleable.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/Terrain/NullTerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/BObject.h"
#include "Engine/World/ObjectFlagPredicator.h"
#include "support/GeometryFake.h"

namespace worldtest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// A heap object with a radius of its own and optional parts below it.
class Ball final : public BObject<IObject> {
public:
    explicit Ball(const Vec3& at, float r = 1.0f, IObjectTemplate* objectTemplate = nullptr)
        : BObject<IObject>(objectTemplate), radius(r) {
        place(at);
        // Set after place, so flag changes made by the first placement do not queue a culler
        // update. Later moves do.
        m_queues = true;
    }
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        // The remaining count is copied to a local because the object may be gone by the time it
        // is returned. The count starts at 1, so a new ball dies on its first release unless
        // someone added a reference.
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void releaseSelf() override { release(); }
    // A disabled ball reports no extent at all, while the radius field keeps its value for when
    // the flag is cleared.
    float getRadius() override { return (m_flags & disabled) ? 0.0f : radius; }
    IObject* getFirstChild() override { return firstChild; }
    void removeChild(IObject* child) override {
        // Walks the address of each link rather than the objects, so the first child and a later
        // one are unlinked by the same assignment. If the child is not in the list, the loop ends
        // and nothing changes. No reference is released here.
        for (IObject** link = &firstChild; *link; link = &(*link)->m_nextSibling)
            if (*link == child) {
                *link = child->m_nextSibling;
                // Cleared only after the list has taken over the sibling; the other way round, the
                // rest of the children would be lost. The removed child then becomes a root of its
                // own.
                child->m_nextSibling = nullptr;
                child->m_parent = nullptr;
                child->m_flags |= root;
                return;
            }
    }
    // As a composite root does, a placed or moved object asks for its culler entry to follow.
    void setFlags(uint32_t set, uint32_t clear) override {
        // Must be worked out before applyFlags, which would already have set the bit. Setting
        // moved on an object that still has it queues nothing, so one update is asked for until
        // the flag is cleared.
        const bool gainsMoved = (set & moved) && !(m_flags & moved);
        applyFlags(set, clear);
        // Objects with a parent or with their own physics node are left out, and without a manager
        // the request is dropped.
        if (m_queues && gainsMoved && !m_parent && !(m_flags & ownPhysicsNode))
            if (IObjectManagerForImpl* manager = objectManagerForImpl()) manager->queueCullerUpdate(this);
    }

    void place(const Vec3& at) {
        Mat4 t = Mat4::identity();
        // Row 3 holds the translation, the same row Shape::collide reads as its centre.
        t.m[3][0] = at.x;
        t.m[3][1] = at.y;
        t.m[3][2] = at.z;
        setTransform(t);
    }
    // Hangs the parts below this object, in order, as a part of the tree (not roots).
    void adopt(std::initializer_list<Ball*> parts) {
        // Links the parts in the order given without taking references. A second call replaces the
        // first child instead of adding to the list, and an empty list changes nothing.
        IObject* previous = nullptr;
        for (Ball* part : parts) {
            part->m_flags &= ~static_cast<uint32_t>(root);
            part->m_parent = this;
            if (previous)
                previous->m_nextSibling = part;
            else
                firstChild = part;
            previous = part;
        }
    }

    float radius;
    IObject* firstChild = nullptr;

private:
    ~Ball() override = default;
    uint32_t m_refs = 1;
    bool m_queues = false;
};

// Owns the balls of a test.
class Balls {
public:
    ~Balls() {
        for (Ball* ball : m_balls) {
            // Balls are released in the order they were made, so a link may lead to one that is
            // already freed. Cutting both links first keeps the teardown from following them.
            ball->m_nextSibling = nullptr;
            ball->firstChild = nullptr;
            ball->release();
        }
    }
    // The returned pointer is borrowed. The ball's first reference belongs to this container, so a
    // caller must not release it without an addRef of its own.
    Ball* make(const Vec3& at, float r = 1.0f, IObjectTemplate* objectTemplate = nullptr) {
        m_balls.push_back(new Ball(at, r, objectTemplate));
        return m_balls.back();
    }
    const std::vector<Ball*>& all() const { return m_balls; }

private:
    std::vector<Ball*> m_balls;
};

// Accepts what the test's function accepts; the mask is what getFlags answers.
class FunctionPredicator : public ObjectPredicator {
public:
    // Takes a plain function pointer, so a lambda passed here cannot capture anything.
    FunctionPredicator(bool (*test)(IObject*), uint32_t mask = 0) : m_test(test), m_mask(mask) {}
    bool accept(IObject* object) override {
        // Counted before the test function runs, so rejected objects are included.
        ++calls;
        return m_test(object);
    }
    uint32_t getFlags() override { return m_mask; }
    int calls = 0;

private:
    bool (*m_test)(IObject*);
    uint32_t m_mask;
};

// A sphere-shaped geometry: it collides with segments that cross its radius around the object's position,
// and answers the further interfaces the test switches on.
class Shape : public testsupport::GeometryFake<>,
              public geom::IVectorCollider,
              public geom::ICollisionMesh,
              public geom::IScaleable {
public:
    explicit Shape(float r = 1.0f) { radius = r; }
    uint32_t addRef() override { return ++refs; }
    // Only counts and never deletes, so a test can compare refs before and after a call.
    uint32_t release() override { return --refs; }
    IBase* queryInterface(uint32_t iid) override {
        switch (iid) {
            case IID_IBase:
            case geom::IID_IGeometry: return interfaceOf<geom::IGeometry>(this);
            // Clearing collides or making lodCount negative hides the matching interface. A
            // lodCount of 0, the default, still answers as a collision mesh.
            case geom::IID_IVectorCollider: return collides ? interfaceOf<geom::IVectorCollider>(this) : nullptr;
            case geom::IID_ICollisionMesh: return lodCount >= 0 ? interfaceOf<geom::ICollisionMesh>(this) : nullptr;
            case geom::IID_IScaleable: return interfaceOf<geom::IScaleable>(this);
            default: return nullptr;
        }
    }
    IBase* base() { return interfaceOf<geom::IGeometry>(this); }

    // Solves for the fraction s of the movement at which the segment meets the sphere. With the
    // centre at the origin, radius 1, start (0,5,0) and movement (0,-10,0): a is 100, b is -100, k
    // is 24 and disc is 400, so s is (100 - 20) / 200 = 0.4, the contact is (0,1,0) and the normal
    // (0,1,0). On a miss the outputs are left untouched.
    bool collide(bool, const Mat4& t, const Vec3& start, const Vec3& movement, Vec3& outNormal, Vec3& outContact,
                 float&, float&, float&, uint32_t*) override {
        ++collideCalls;
        // Keeps the level in force during the call, which a test can still read after the caller
        // has set another one.
        lodAtCollide = lod;
        const Vec3 c = t.row(3);
        const Vec3 w(start.x - c.x, start.y - c.y, start.z - c.z);
        const float a = dot(movement, movement);
        const float b = 2.0f * dot(w, movement);
        const float k = dot(w, w) - radius * radius;
        const float disc = b * b - 4.0f * a * k;
        // A zero movement is a miss even from inside the sphere, and returning here also avoids
        // dividing by zero below. A negative disc means the line passes the sphere by.
        if (a == 0.0f || disc < 0.0f) return false;
        float s = (-b - std::sqrt(disc)) / (2.0f * a);
        // A start inside or on the sphere hits at once, with the start itself as contact. From
        // (0,0.5,0) in a unit sphere the normal is then (0,0.5,0), which is not of unit length.
        if (k <= 0.0f) s = 0.0f;
        // Outside 0 to 1 the sphere lies behind the start or beyond the end of the movement.
        if (s < 0.0f || s > 1.0f) return false;
        const Vec3 hit(start.x + movement.x * s, start.y + movement.y * s, start.z + movement.z * s);
        outContact = hit;
        outNormal = Vec3((hit.x - c.x) / radius, (hit.y - c.y) / radius, (hit.z - c.z) / radius);
        return true;
    }
    void setLod(uint32_t level) override { lod = static_cast<int>(level); }
    uint32_t getLod() override { return static_cast<uint32_t>(lod); }
    uint32_t getLodCount() override { return static_cast<uint32_t>(lodCount); }
    uint32_t getVertexCount() override { return 0; }
    const geom::CollisionVertex* getVertices() override { return nullptr; }
    uint32_t getFaceCount() override { return 0; }
    const geom::CollisionFace* getFaces() override { return nullptr; }
    const BoundingBox& getBoundingBox() override {
        // Rebuilt from boxHalf on each call, so a test may change boxHalf at any time. The box is
        // centred on the origin and does not depend on radius.
        setBox(Vec3(-boxHalf.x, -boxHalf.y, -boxHalf.z), boxHalf);
        return box;
    }
    void setShadowValue(float value, float second) override {
        sample = value;
        sampleSecond = second;
    }
    void setScale(const Vec3& s) override { scale = s; }
    Vec3 getScale() override { return scale; }

    uint32_t refs = 1;
    bool collides = true;
    int lodCount = 0;
    int lod = 0;
    // Stays -1 until the first collide call.
    int lodAtCollide = -1;
    int collideCalls = 0;
    Vec3 boxHalf{1, 1, 1};
    Vec3 scale{1, 1, 1};
    // Stays -7 until setShadowValue is called, which shows a test whether a sample arrived.
    float sample = -7.0f;
    float sampleSecond = 0.0f;
};

// A template of a chosen class; as class 38004 it is an effect bundle's.
class GridTemplate : public IObjectTemplate, public fx::IEffectBundleTemplate {
public:
    explicit GridTemplate(uint32_t classId, float cullScale = 1.0f, float reach = 501.0f)
        : m_classId(classId), m_cullScale(cullScale), m_reach(reach) {}
    // Fixed answers: nothing is counted or deleted, so the template lives as long as the test's
    // own variable.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        // Answers null for other ids, so the effect bundle side cannot be obtained through this
        // call.
        return iid == IID_IBase || iid == IID_IObjectTemplate ? this : nullptr;
    }
    uint32_t getClassId() override { return m_classId; }
    // Ignored, so getName keeps answering the fixed name, as does getNetworkableInfo.
    void setName(const std::string&) override {}
    const std::string& getName() const override { return m_name; }
    void setId(uint32_t) override {}
    uint32_t getId() const override { return 0; }
    uint32_t getFlags() const override { return 0; }
    void setFlags(uint32_t, uint32_t) override {}
    IObjectTemplate* queryClass(uint32_t) override { return nullptr; }
    IObject* createObject() override { return nullptr; }
    void setComponent(uint32_t, IBase*) override {}
    IBase* queryComponent(uint32_t) override { return nullptr; }
    void preCache() override {}
    void setCullRadiusScale(float scale) override { m_cullScale = scale; }
    float getCullRadiusScale() const override { return m_cullScale; }
    bool saveAsScript(io::IStream*) override { return true; }
    void setNetworkableInfo(const std::string&) override {}
    const std::string& getNetworkableInfo() const override { return m_name; }
    float getVisibleDistance() const override { return m_reach; }
    bool hasMaterial(int32_t) const override { return false; }

private:
    uint32_t m_classId;
    float m_cullScale;
    float m_reach;
    std::string m_name = "gridTemplate";
};

// Ground whose sample is the height of the position asked about, installed while it lives.
class FakeTerrain : public geom::NullTerrain {
public:
    // Remembers the terrain in place before installing itself; the destructor restores it.
    FakeTerrain() : m_previous(geom::terrain) { geom::terrain = this; }
    ~FakeTerrain() override { geom::terrain = m_previous; }
    const Vec3& getShadowStaticObjectsCullBox() override { return box; }
    float getShadowValue(const Vec3& position) override { return position.y; }
    Vec3 box{10, 10, 10};

private:
    geom::ITerrain* m_previous;
};

// Counts the AI notifications, installed while it lives.
class CountingAI : public IAIMain {
public:
    CountingAI() : m_previous(aiMain) { aiMain = this; }
    ~CountingAI() override { aiMain = m_previous; }
    // Kept in order and with repeats, so the size is the number of notifications and two moves of
    // one object give two entries.
    void objectMoved(IBase* aiObject) override { moved.push_back(aiObject); }
    std::vector<IBase*> moved;

private:
    IAIMain* m_previous;
};

// Orders by address, which differs between runs, so the result is only good for comparing two
// lists regardless of order. It works on a copy, and duplicates remain.
inline std::vector<IObject*> sorted(std::vector<IObject*> list) {
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace worldtest
