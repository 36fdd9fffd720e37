#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Object/IObject.h"
#include "Engine/World/Lod/ILodObject.h"

namespace kesk::orn2::io {
class IStream;
}

namespace kesk::orn2::world {

constexpr uint32_t IID_IPersist = 2;
constexpr uint32_t IID_ILodSelectorTemplate = 50403;
constexpr uint32_t IID_IDistLodSelectorTemplate = 50405;
constexpr uint32_t IID_IPathLodSelectorTemplate = 50407;
constexpr uint32_t IID_ICompareLodSelectorTemplate = 50408;
constexpr uint32_t IID_IDistCompareLodSelectorTemplate = 50409;
constexpr uint32_t IID_IDistCompareLodSelectorTemplate2 = 50410;

constexpr uint32_t CID_DistLodSelectorTemplate = 38058;
constexpr uint32_t CID_CompareLodSelectorTemplate = 38060;
constexpr uint32_t CID_DistCompareLodSelectorTemplate = 38061;
constexpr uint32_t CID_DistCompareLodSelectorTemplate2 = 38064;

// A named set of thresholds and a path from which level-of-detail selectors are made. A selector copies what it
// needs when it is made, so a later change reaches only selectors made afterwards.
class ILodSelectorTemplate : public IBase {
public:
    virtual int32_t getClassId() = 0;
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() = 0;
    // A new selector holding one reference, which the caller owns; null when the selector pool has no room.
    virtual ILodSelector* createSelector() = 0;

protected:
    ~ILodSelectorTemplate() override = default;
};

// The path leads from the level-of-detail object to the object whose distance or state decides: steps ".."
// (parent), "child" (first child), "sibling" (next sibling) and any other text (the child of that template name),
// separated by slashes.
class IPathLodSelectorTemplate : public ILodSelectorTemplate {
public:
    virtual void setPath(const std::string& path) = 0;
    virtual const std::string& getPath() = 0;

protected:
    ~IPathLodSelectorTemplate() override = default;
};

// An index at or past the stored values, or below 0, answers 0 for every getter below: indexes come from the
// console.
class IDistLodSelectorTemplate : public IPathLodSelectorTemplate {
public:
    virtual void addLodDistance(float distance) = 0;
    virtual float getLodDistance(int32_t index) = 0;
    virtual int32_t getLodLevelCount() = 0;

protected:
    ~IDistLodSelectorTemplate() override = default;
};

class ICompareLodSelectorTemplate : public IPathLodSelectorTemplate {
public:
    virtual void addLodComparison(float value) = 0;
    virtual float getLodComparison(int32_t index) = 0;
    virtual int32_t getLodLevelCount() = 0;

protected:
    ~ICompareLodSelectorTemplate() override = default;
};

// Its one distance is a limit, compared with squared distances as it is.
class IDistCompareLodSelectorTemplate : public IPathLodSelectorTemplate {
public:
    virtual void addLodComparison(float value) = 0;
    virtual void addLodDistance(float limit) = 0;
    virtual float getLodComparison(int32_t index) = 0;
    virtual int32_t getLodLevelCount() = 0;

protected:
    ~IDistCompareLodSelectorTemplate() override = default;
};

// Its one comparison value is saved and never used.
class IDistCompareLodSelectorTemplate2 : public IPathLodSelectorTemplate {
public:
    virtual void addLodComparison(float value) = 0;
    virtual void addLodDistance(float distance) = 0;
    virtual float getLodDistance(int32_t index) = 0;
    virtual int32_t getLodLevelCount() = 0;
    virtual void setHasDestroyedLod(bool has) = 0;
    virtual bool hasDestroyedLod() = 0;

protected:
    ~IDistCompareLodSelectorTemplate2() override = default;
};

// What the four template kinds share: the reference count, the name, the ascending values and the path.
template <typename I, uint32_t Iid, uint32_t Cid>
class LodSelectorTemplateBase : public I, public IConsoleSaveable {
public:
    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override {
        const int32_t left = --m_refCount;
        if (left == 0) delete this;
        return static_cast<uint32_t>(left);
    }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == IID_ILodSelectorTemplate || iid == Iid || iid == IID_IPathLodSelectorTemplate ||
            iid == IID_IPersist)
            return static_cast<IBase*>(static_cast<I*>(this));
        if (iid == IID_IConsoleSaveable) return static_cast<IBase*>(static_cast<IConsoleSaveable*>(this));
        return nullptr;
    }
    int32_t getClassId() override { return static_cast<int32_t>(Cid); }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() override { return m_name; }
    void setPath(const std::string& path) override { m_path = path; }
    const std::string& getPath() override { return m_path; }
    int32_t getLodLevelCount() override { return static_cast<int32_t>(m_values.size()) + 1; }

    const std::vector<float>& values() const { return m_values; }

protected:
    LodSelectorTemplateBase() = default;
    ~LodSelectorTemplateBase() override = default;

    // Before the first stored value that is not less, so the list stays ascending and an equal value goes in
    // front of its equals.
    void insertValue(float value) {
        m_values.insert(std::lower_bound(m_values.begin(), m_values.end(), value), value);
    }
    float valueAt(int32_t index) const {
        return index >= 0 && index < static_cast<int32_t>(m_values.size()) ? m_values[static_cast<size_t>(index)]
                                                                           : 0.0f;
    }
    int32_t m_refCount = 1;
    std::string m_name;
    std::vector<float> m_values;
    std::string m_path;
};

class DistLodSelectorTemplate final
    : public LodSelectorTemplateBase<IDistLodSelectorTemplate, IID_IDistLodSelectorTemplate,
                                     CID_DistLodSelectorTemplate> {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    ILodSelector* createSelector() override;
    void addLodDistance(float distance) override { insertValue(distance); }
    float getLodDistance(int32_t index) override { return valueAt(index); }
    bool saveAsScript(io::IStream* out) override;

private:
    ~DistLodSelectorTemplate() override = default;
};

class CompareLodSelectorTemplate final
    : public LodSelectorTemplateBase<ICompareLodSelectorTemplate, IID_ICompareLodSelectorTemplate,
                                     CID_CompareLodSelectorTemplate> {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    ILodSelector* createSelector() override;
    void addLodComparison(float value) override { insertValue(value); }
    float getLodComparison(int32_t index) override { return valueAt(index); }
    bool saveAsScript(io::IStream* out) override;

private:
    ~CompareLodSelectorTemplate() override = default;
};

class DistCompareLodSelectorTemplate final
    : public LodSelectorTemplateBase<IDistCompareLodSelectorTemplate, IID_IDistCompareLodSelectorTemplate,
                                     CID_DistCompareLodSelectorTemplate> {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    ILodSelector* createSelector() override;
    void addLodComparison(float value) override { insertValue(value); }
    void addLodDistance(float limit) override { m_distanceLimit = limit; }
    float getLodComparison(int32_t index) override { return valueAt(index); }
    // The distance limit.
    float getLodDistance() const { return m_distanceLimit; }
    bool saveAsScript(io::IStream* out) override;

private:
    ~DistCompareLodSelectorTemplate() override = default;

    float m_distanceLimit = 0.0f;
};

class DistCompareLodSelectorTemplate2 final
    : public LodSelectorTemplateBase<IDistCompareLodSelectorTemplate2, IID_IDistCompareLodSelectorTemplate2,
                                     CID_DistCompareLodSelectorTemplate2> {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    ILodSelector* createSelector() override;
    void addLodComparison(float value) override { m_comparison = value; }
    void addLodDistance(float distance) override { insertValue(distance); }
    float getLodDistance(int32_t index) override { return valueAt(index); }
    void setHasDestroyedLod(bool has) override { m_hasDestroyedLod = has; }
    bool hasDestroyedLod() override { return m_hasDestroyedLod; }
    bool saveAsScript(io::IStream* out) override;

private:
    ~DistCompareLodSelectorTemplate2() override = default;

    float m_comparison = 0.0f;
    bool m_hasDestroyedLod = false;
};

}  // namespace kesk::orn2::world
