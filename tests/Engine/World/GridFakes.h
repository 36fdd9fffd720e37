#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Engine/World/BObject.h"
#include "Engine/World/ObjectFlagPredicator.h"

namespace worldtest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// A heap object with a radius of its own and optional parts below it.
class Ball final : public BObject<IObject> {
public:
    explicit Ball(const Vec3& at, float r = 1.0f, IObjectTemplate* objectTemplate = nullptr)
        : BObject<IObject>(objectTemplate), radius(r) {
        place(at);
    }
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void releaseSelf() override { release(); }
    float getRadius() override { return (m_flags & disabled) ? 0.0f : radius; }
    IObject* getFirstChild() override { return firstChild; }

    void place(const Vec3& at) {
        Mat4 t = Mat4::identity();
        t.m[3][0] = at.x;
        t.m[3][1] = at.y;
        t.m[3][2] = at.z;
        setTransform(t);
    }
    // Hangs the parts below this object, in order, as a part of the tree (not roots).
    void adopt(std::initializer_list<Ball*> parts) {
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
};

// Owns the balls of a test.
class Balls {
public:
    ~Balls() {
        for (Ball* ball : m_balls) {
            ball->m_nextSibling = nullptr;
            ball->firstChild = nullptr;
            ball->release();
        }
    }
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
    FunctionPredicator(bool (*test)(IObject*), uint32_t mask = 0) : m_test(test), m_mask(mask) {}
    bool accept(IObject* object) override {
        ++calls;
        return m_test(object);
    }
    uint32_t getFlags() override { return m_mask; }
    int calls = 0;

private:
    bool (*m_test)(IObject*);
    uint32_t m_mask;
};

inline std::vector<IObject*> sorted(std::vector<IObject*> list) {
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace worldtest
