#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/RandomDistribution.h"
#include "Engine/Fx/EffectBundleTemplate.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/ObjTemplFxModule.h"

namespace kesk::orn2::world {

// The events a part of an effect bundle is started or stopped by, one bit each in both masks of its entry.
enum EffectBit : uint32_t {
    EBFire = 1,          // the fire input pressed
    EBAction = 2,        // the action input pressed
    EBUse = 4,           // the use input pressed
    EBEnter = 8,         // object message 2: a player got into the vehicle
    EBExit = 16,         // message 3: the player left it
    EBAfterEnter = 32,   // message 4, right after 2
    EBBeforeExit = 64,   // message 5, right before 3
};

// A part's entry of an effect bundle template: the bundle entry and the events that start and stop the part.
struct EffectBundleTemplateChild final : BundleTemplateChild {
    using BundleTemplateChild::BundleTemplateChild;

    uint32_t startOnEffects = 0;
    uint32_t stopOnEffects = 0;
};

// The template of effect bundles, created as "EffectBundle": a bundle whose parts start and stop by the masks of
// their entries, a drawn life for each bundle, a depth range under the water surface inside which the parts run,
// and the largest reach of the emitters among its parts, which the object grid's view query reads.
class EffectBundleTemplate final : public BundleTemplate, public fx::IEffectBundleTemplate {
public:
    EffectBundleTemplate() { setFlags(preCacheObject, 0); }

    uint32_t getClassId() override { return fx::CID_EffectBundleTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // A new bundle from the effect bundle pool; null, with the fatal "mem err", without the pool.
    IObject* createObject() override;
    // An effect bundle template makes no trial object.
    void preCache() override {}
    // The bundle lines, then the water range when set and the materials.
    bool saveAsScript(io::IStream* out) override;
    // The entry's bundle lines, then its masks when set and the template's lifetime, always.
    bool saveChild(const BundleTemplateChild* entry, io::IStream* out) override;

    float getVisibleDistance() const override { return m_lodDistance; }
    bool hasMaterial(int32_t material) const override;

    // An index outside the entry list is ignored by the setters and reads 0.
    void setStartOnEffects(int32_t mask, int32_t index);
    void setStopOnEffects(int32_t mask, int32_t index);
    int32_t getStartOnEffects(int32_t index);
    int32_t getStopOnEffects(int32_t index);
    // The console's forms, whose index may be left out for the current entry.
    void setStartOnEffectsAt(int32_t mask, BundleChildIndex index) { setStartOnEffects(mask, resolved(index)); }
    void setStopOnEffectsAt(int32_t mask, BundleChildIndex index) { setStopOnEffects(mask, resolved(index)); }
    int32_t getStartOnEffectsAt(BundleChildIndex index) { return getStartOnEffects(resolved(index)); }
    int32_t getStopOnEffectsAt(BundleChildIndex index) { return getStopOnEffects(resolved(index)); }
    void addWorkOnMaterial(int32_t material) { m_workOnMaterials.push_back(material); }
    // Null for an index outside the list.
    EffectBundleTemplateChild* effectChild(int32_t index);

    // A negative minimum switches the water logic off.
    float m_minDistanceUnderWaterSurface = -1.0f;
    float m_maxDistanceUnderWaterSurface = -1.0f;
    RandomDistribution m_timeToLive{CRD_NONE, 1.0f, 0.0f, false};
    // 501 until a bundle finds emitters among its parts and stores the largest of theirs.
    float m_lodDistance = 501.0f;
    // Stored and saved; the wheels run their dust and spray by it.
    std::vector<int32_t> m_workOnMaterials;

protected:
    ~EffectBundleTemplate() override = default;

    std::unique_ptr<BundleTemplateChild> makeChild(const std::string& name) override {
        return std::make_unique<EffectBundleTemplateChild>(name);
    }

private:
    static int32_t resolved(BundleChildIndex index) { return index.given ? index.value : activeChildIndex; }
};

// A bundle of effect parts with a drawn life: killed when its life runs below 0, its parts started and stopped by
// the players' input and the vehicle's enter and leave messages, or by the water range while it is set.
class EffectBundle final : public Bundle {
public:
    // Null, with the fatal "mem err", without the pool.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    // Draws the life: a bundle with none left and no water range is disabled.
    explicit EffectBundle(EffectBundleTemplate* objectTemplate);

    // A root with a negative life lives half a second; the emitters on the chain of first children may start the
    // bundle and give the template their largest reach.
    void init() override;
    void update(float dt, uint32_t updateFlags) override;
    void handleInput(const vd::PlayerInput& input) override;
    void handleMessage(uint32_t message, uint32_t argument) override;

    EffectBundleTemplate* getEffectTemplate() const { return static_cast<EffectBundleTemplate*>(getSimpleTemplate()); }

    bool m_waterActive = false;
    float m_timeToLive = 0.0f;
    // Handed to the object's sound when the parts start; nothing changes them.
    int32_t m_soundParameters[2] = {0, 0};

protected:
    ~EffectBundle() override = default;

private:
    // The start (0) or stop (1) message to every direct part.
    void tellParts(uint32_t message);
    // The sound the simple object may hold is started with both parameters.
    void startSound();
};

static_assert(sizeof(EffectBundle) <= c_effectObjectElementSize, "EffectBundle does not fit effectBundlePool");

}  // namespace kesk::orn2::world
