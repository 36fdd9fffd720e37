#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/Lod/ILodObject.h"

namespace kesk::orn2::world {

class IObject;
class IPathLodSelectorTemplate;
class IDistLodSelectorTemplate;
class ICompareLodSelectorTemplate;
class DistCompareLodSelectorTemplate;
class IDistCompareLodSelectorTemplate2;

// The element size of the selector pool; every selector kind fits one element.
constexpr uint32_t c_lodSelectorElementSize = 100;
// The pool selectors live in, made by the level-of-detail module; null until then.
inline IMemoryPool* lodSelectorPool = nullptr;

class IPathLodSelector : public ILodSelector {
protected:
    ~IPathLodSelector() override = default;
};

// The squared distance from the viewer (the object manager's camera) to `position`, scaled by
// lodObjectDistanceLodFactor and by the square of the render view's field of view when there is one.
float effectiveSquaredDistance(const Vec3& position);
// The count of entries of the ascending list below `value`; a value that is no number counts as not less.
int32_t lodLowerBound(const std::vector<float>& ascending, float value);

// Every selector kind: the path is parsed once into step codes and walked at every selectLod; the kind decides
// on the object the walk ends at.
class PathLodSelector : public IPathLodSelector {
public:
    enum Step : int32_t { parentStep = 0, firstChildStep = 1, nextSiblingStep = 2, namedChildStep = 3 };

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t iid) override;
    int32_t selectLod(ILodObject* object) override;
    void setCompareValue(float) override {}
    float getCompareValue() override { return 0.0f; }

    // The kind's own choice; `target` is null when a step of the path found no object.
    virtual int32_t selectIndex(IObject* target) = 0;
    // Appends the template's path as steps: "..", "child" and "sibling" (case-sensitive) and any other text,
    // the empty text between two slashes or after a last one included, as a named step.
    virtual void setPath(IPathLodSelectorTemplate* pathTemplate);

    const std::vector<int32_t>& steps() const { return m_steps; }
    const std::vector<std::string>& stepNames() const { return m_stepNames; }
    // The object the path leads to from `start`; null when a step finds none.
    IObject* walk(IObject* start) const;

protected:
    PathLodSelector() = default;
    ~PathLodSelector() override = default;

private:
    std::vector<int32_t> m_steps;
    std::vector<std::string> m_stepNames;
    int32_t m_refCount = 1;
};

// Compares a value pushed in from outside with the squared comparison values.
class CompareLodSelector : public PathLodSelector {
public:
    CompareLodSelector() = default;

    int32_t getClassId() override { return static_cast<int32_t>(CID_CompareLodSelector); }
    void setCompareValue(float value) override { m_compareValue = value; }
    float getCompareValue() override { return m_compareValue; }
    int32_t selectIndex(IObject* target) override;
    virtual void init(ICompareLodSelectorTemplate* selectorTemplate);

protected:
    ~CompareLodSelector() override = default;

private:
    std::vector<float> m_squaredComparisons;
    float m_compareValue = 0.0f;
};

// The target's squared distance less its squared radius, against the squared distances.
class DistLodSelector : public PathLodSelector {
public:
    DistLodSelector() = default;

    int32_t getClassId() override { return static_cast<int32_t>(CID_DistLodSelector); }
    int32_t selectIndex(IObject* target) override;
    virtual void init(IDistLodSelectorTemplate* selectorTemplate);

protected:
    ~DistLodSelector() override = default;

private:
    std::vector<float> m_squaredDistances;
};

// A distance limit first (compared with the squared distance as it is), then a value pushed in from outside
// against the comparison values as they are. The camera pushes 1 for the inside view and 0 for the outside.
class DistCompareLodSelector : public PathLodSelector {
public:
    DistCompareLodSelector() = default;

    int32_t getClassId() override { return static_cast<int32_t>(CID_DistCompareLodSelector); }
    void setCompareValue(float value) override { m_compareValue = value; }
    float getCompareValue() override { return m_compareValue; }
    int32_t selectIndex(IObject* target) override;
    virtual void init(DistCompareLodSelectorTemplate* selectorTemplate);

protected:
    ~DistCompareLodSelector() override = default;

private:
    std::vector<float> m_comparisons;
    float m_compareValue = 0.0f;
    float m_distanceLimit = 0.0f;
};

// The destroyed level first, then the squared distance; answers 0 outside the simple object's update window
// (distCompareSelector2Enabled). The armour marks it destroyed and intact again.
class DistCompareLodSelector2 : public PathLodSelector {
public:
    DistCompareLodSelector2() = default;

    int32_t getClassId() override { return static_cast<int32_t>(CID_DistCompareLodSelector2); }
    int32_t selectIndex(IObject* target) override;
    // Closes the update window.
    virtual void init(IDistCompareLodSelectorTemplate2* selectorTemplate);
    virtual void setDestroyed(bool destroyed) { m_destroyed = destroyed; }
    virtual bool isDestroyed() { return m_destroyed; }

protected:
    ~DistCompareLodSelector2() override = default;

private:
    bool m_destroyed = false;
    bool m_hasDestroyedLod = false;
    std::vector<float> m_squaredDistances;
};

static_assert(sizeof(CompareLodSelector) <= c_lodSelectorElementSize);
static_assert(sizeof(DistLodSelector) <= c_lodSelectorElementSize);
static_assert(sizeof(DistCompareLodSelector) <= c_lodSelectorElementSize);
static_assert(sizeof(DistCompareLodSelector2) <= c_lodSelectorElementSize);

}  // namespace kesk::orn2::world
