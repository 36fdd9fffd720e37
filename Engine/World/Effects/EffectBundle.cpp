/*
 * Runs bundles of effect parts: turns player input, vehicle messages and water depth into start
 * and stop messages for the parts, and ends a bundle when its lifetime runs out. The template
 * holds the settings, with a start mask and a stop mask for each effect part, filled by console
 * commands and written back as script lines. A bundle draws its lifetime from the template when
 * built, may adjust it in init, and counts it down in update. Once the template sets a minimum
 * water depth, update alone starts and stops the parts, unless particles are disabled, when
 * messages still reach the spawn effects.
 */
#include "Engine/World/Effects/EffectBundle.h"

#include <algorithm>
#include <sstream>

#include "Engine/Core/PoolAllocation.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleDistributions.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/Effects/Emitter.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/ISoundInstance.h"

namespace kesk::orn2::world {

namespace effectbundleobject {
namespace {

// Object messages: start and stop a part; a player got in, a player got out, right after getting in, right
// before getting out.
constexpr uint32_t c_startMessage = 0;
constexpr uint32_t c_stopMessage = 1;
// Messages 2 to 5 map in order onto four consecutive mask bits beginning at EBEnter, so these ids
// and those bits must keep the same order.
constexpr uint32_t c_firstVehicleMessage = 2;
constexpr uint32_t c_lastVehicleMessage = 5;

// Both conditions must hold: the input is marked as set and its value lies above one half; exactly
// 0.5 does not count as pressed.
bool pressed(const vd::PlayerInput& input, uint32_t id) { return input.isInputSet(id) && input.m_values[id] > 0.5f; }

// The spawn effect among the emitter parts, null for anything else.
EmitterTemplate* spawnEffectOf(IObject* part) {
    // The exact class id is compared first, so a template that reports another id is refused even
    // if it derives from EmitterTemplate.
    if (!part->m_template || part->m_template->getClassId() != CID_EmitterTemplate) return nullptr;
    auto* emitter = dynamic_cast<EmitterTemplate*>(part->m_template);
    return emitter && emitter->m_isSpawnEffect ? emitter : nullptr;
}

// The water is sampled at the map origin only, so one height serves every bundle wherever it
// stands; without a terrain the surface is at 0.
float waterHeight() { return geom::terrain ? geom::terrain->getWaterHeight(0.0f, 0.0f) : 0.0f; }

}  // namespace
}  // namespace effectbundleobject

// ---- the template

IObjectTemplate* EffectBundleTemplate::queryClass(uint32_t classId) {
    if (classId == fx::CID_EffectBundleTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* EffectBundleTemplate::createObject() { return new EffectBundle(this); }

bool EffectBundleTemplate::hasMaterial(int32_t material) const {
    return std::find(m_workOnMaterials.begin(), m_workOnMaterials.end(), material) != m_workOnMaterials.end();
}

// Null when the entry is a plain bundle child rather than an effect one, so each caller tests the
// result before touching a mask.
EffectBundleTemplateChild* EffectBundleTemplate::effectChild(int32_t index) {
    return dynamic_cast<EffectBundleTemplateChild*>(child(index));
}

void EffectBundleTemplate::setStartOnEffects(int32_t mask, int32_t index) {
    if (EffectBundleTemplateChild* entry = effectChild(index)) entry->startOnEffects = static_cast<uint32_t>(mask);
}

void EffectBundleTemplate::setStopOnEffects(int32_t mask, int32_t index) {
    if (EffectBundleTemplateChild* entry = effectChild(index)) entry->stopOnEffects = static_cast<uint32_t>(mask);
}

// A missing entry reads as 0, the same as an entry with no bits set.
int32_t EffectBundleTemplate::getStartOnEffects(int32_t index) {
    const EffectBundleTemplateChild* entry = effectChild(index);
    return entry ? static_cast<int32_t>(entry->startOnEffects) : 0;
}

int32_t EffectBundleTemplate::getStopOnEffects(int32_t index) {
    const EffectBundleTemplateChild* entry = effectChild(index);
    return entry ? static_cast<int32_t>(entry->stopOnEffects) : 0;
}

// The base's lines come first, and if writing them fails nothing is added. A distance of -1 counts
// as unset and gets no line.
bool EffectBundleTemplate::saveAsScript(io::IStream* out) {
    if (!BundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    // "Underwater" with a small w, as the lines have always been written; the console reads them without case.
    if (m_minDistanceUnderWaterSurface != -1.0f)
        text << "ObjectTemplate.minDistanceUnderwaterSurface " << m_minDistanceUnderWaterSurface << '\n';
    if (m_maxDistanceUnderWaterSurface != -1.0f)
        text << "ObjectTemplate.maxDistanceUnderwaterSurface " << m_maxDistanceUnderWaterSurface << '\n';
    for (int32_t material : m_workOnMaterials) text << "ObjectTemplate.addWorkOnMaterial " << material << '\n';
    return writeScript(out, text.str());
}

bool EffectBundleTemplate::saveChild(const BundleTemplateChild* entry, io::IStream* out) {
    if (!BundleTemplate::saveChild(entry, out)) return false;
    std::ostringstream text;
    if (const auto* effect = dynamic_cast<const EffectBundleTemplateChild*>(entry)) {
        if (effect->startOnEffects != 0) text << "ObjectTemplate.setStartOnEffects " << effect->startOnEffects << '\n';
        if (effect->stopOnEffects != 0) text << "ObjectTemplate.setStopOnEffects " << effect->stopOnEffects << '\n';
    }
    // After every entry: the script sets the lifetime once per part.
    text << "ObjectTemplate.timeToLive " << m_timeToLive << '\n';
    return writeScript(out, text.str());
}

namespace effectbundletemplate {
namespace {

using T = EffectBundleTemplate;

// Null when the active template is not an effect bundle's. The bindings below take this function
// rather than a pointer, because they are built at program start, before a script has made any
// template active.
T* active() { return dynamic_cast<T*>(getActiveTemplateAs(fx::CID_EffectBundleTemplate)); }

ConsoleObjectList& group() { return fxCommandGroup(FCGEffectBundle); }

ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);
ConsoleMethod<&T::setStartOnEffectsAt> s_setStartOnEffects(group(), "setStartOnEffects", &active, BundleChildIndex{});
ConsoleMethod<&T::setStopOnEffectsAt> s_setStopOnEffects(group(), "setStopOnEffects", &active, BundleChildIndex{});
ConsoleMethod<&T::getStartOnEffectsAt> s_getStartOnEffects(group(), "getStartOnEffects", &active, BundleChildIndex{});
ConsoleMethod<&T::getStopOnEffectsAt> s_getStopOnEffects(group(), "getStopOnEffects", &active, BundleChildIndex{});
ConsoleField<&T::m_timeToLive> s_timeToLive(group(), "timeToLive", &active);
ConsoleField<&T::m_minDistanceUnderWaterSurface> s_minDistanceUnderWaterSurface(group(),
                                                                                 "minDistanceUnderWaterSurface",
                                                                                 &active);
ConsoleField<&T::m_maxDistanceUnderWaterSurface> s_maxDistanceUnderWaterSurface(group(),
                                                                                 "maxDistanceUnderWaterSurface",
                                                                                 &active);
ConsoleMethod<&T::addWorkOnMaterial> s_addWorkOnMaterial(group(), "addWorkOnMaterial", &active);

}  // namespace
}  // namespace effectbundletemplate

// ---- the bundle

void* EffectBundle::operator new(size_t size) noexcept {
    // Being noexcept, this operator may report failure with null; the new expression in
    // createObject then skips the constructor and yields null.
    return allocateFromPool(effectBundlePool, c_effectObjectElementSize, size);
}

void EffectBundle::operator delete(void* element) { freeToPool(effectBundlePool, element); }

EffectBundle::EffectBundle(EffectBundleTemplate* objectTemplate) : Bundle(objectTemplate) {
    if (!objectTemplate) return;
    // The lifetime is drawn once for each bundle, so two bundles of one template can live for
    // different times.
    m_timeToLive = objectTemplate->m_timeToLive.draw();
    // Updates are needed for two things, the countdown and the depth test. A draw of 3 turns them
    // on; a draw of -1 turns them on only if a minimum depth of 0 or more is set, and otherwise
    // the bundle starts disabled.
    if (m_timeToLive > 0.0f)
        setFlags(hasUpdate, 0);
    else if (objectTemplate->m_minDistanceUnderWaterSurface < 0.0f)
        setFlags(disabled, 0);
    else
        setFlags(hasUpdate, 0);
}

void EffectBundle::init() {
    Bundle::init();
    EffectBundleTemplate* t = getEffectTemplate();
    if (!t) return;
    // A part with a negative life never counts down: only a root lives its half second.
    if (m_timeToLive < 0.0f && !m_parent) {
        m_timeToLive = 0.5f;
        // The second argument clears the disabled flag the constructor may have set; with it left
        // on, the half second given above would come with a bundle still marked disabled.
        setFlags(hasUpdate, disabled);
    }
    float farthest = -1.0f;
    for (IObject* part = getFirstChild(); part; part = part->getFirstChild()) {
        if (!part->m_template || part->m_template->getClassId() != CID_EmitterTemplate) continue;
        auto* emitter = dynamic_cast<EmitterTemplate*>(part->m_template);
        if (!emitter) continue;
        if (emitter->m_startAtCreation) handleMessage(effectbundleobject::c_startMessage, 0);
        if (emitter->m_lodDistance > farthest) farthest = emitter->m_lodDistance;
    }
    // The template is shared, so this distance applies to every bundle made from it. The starting
    // value of -1 leaves the template's own distance alone when no emitter gave one of 0 or more.
    if (farthest >= 0.0f) t->m_lodDistance = farthest;
}

void EffectBundle::tellParts(uint32_t message) {
    for (IObject* part = getFirstChild(); part;) {
        // The next part is read before the message goes out, so the walk does not depend on this
        // part's link afterwards. The other loops over parts here do the same.
        IObject* next = part->m_nextSibling;
        part->handleMessage(message, 0);
        part = next;
    }
}

void EffectBundle::startSound() {
    ISoundInstance* sound = soundInstanceOf(m_sound);
    if (!sound) return;
    sound->start();
    // The stored pair goes in crosswise: element 1 feeds parameter 0 and element 0 feeds parameter
    // 1.
    sound->setParameter(0, static_cast<float>(m_soundParameters[1]));
    sound->setParameter(1, static_cast<float>(m_soundParameters[0]));
}

void EffectBundle::update(float dt, uint32_t updateFlags) {
    // Returns before the countdown, so a physics-only update uses up none of the lifetime.
    if (updateFlags & c_physicsOnlyUpdate) return;
    if (m_timeToLive > 0.0f) {
        // A life of exactly 0 left is not counted down any further.
        m_timeToLive -= dt;
        // The bundle ends on the first update that takes the life below zero: with 0.5 left and
        // steps of 0.2 it goes to about 0.3, then 0.1, then -0.1, and dies on the third.
        if (m_timeToLive < 0.0f) kill();
    }
    EffectBundleTemplate* t = getEffectTemplate();
    if (!t || t->m_minDistanceUnderWaterSurface < 0.0f) return;
    // Depth grows downwards: with the surface at 10 and the bundle at height 7 it is 3, which a
    // range of 1 to 5 accepts. A bundle above the surface has a negative depth and is out of range
    // whatever the limits. A maximum of -1 can never be met, as the depth must also be at least 0.
    const float depth = effectbundleobject::waterHeight() - getPosition().y;
    const bool inRange =
        depth >= 0.0f && depth >= t->m_minDistanceUnderWaterSurface && depth <= t->m_maxDistanceUnderWaterSurface;
    // m_waterActive remembers the last state, so the parts are told only when the bundle crosses
    // into or out of the range, not on every update.
    if (inRange && !m_waterActive) {
        m_waterActive = true;
        tellParts(effectbundleobject::c_startMessage);
        // Started directly, because handleMessage returns before its own sound start while a water
        // range is set.
        startSound();
    } else if (!inRange && m_waterActive) {
        m_waterActive = false;
        tellParts(effectbundleobject::c_stopMessage);
    }
}

void EffectBundle::handleInput(const vd::PlayerInput& input) {
    if (particlesDisabled) return;
    EffectBundleTemplate* t = getEffectTemplate();
    if (!t) return;
    const bool fire = effectbundleobject::pressed(input, io::c_PIFire);
    const bool action = effectbundleobject::pressed(input, io::c_PIAction);
    const bool use = effectbundleobject::pressed(input, io::c_PIUse);
    for (IObject* part = getFirstChild(); part;) {
        IObject* next = part->m_nextSibling;
        // The part's child index leads back to its template entry, where the masks are kept; a
        // part without an effect entry ignores input.
        if (const EffectBundleTemplateChild* entry = t->effectChild(part->getTemplateChildIndex())) {
            const uint32_t start = entry->startOnEffects;
            const uint32_t stop = entry->stopOnEffects;
            // The first test that holds decides; a start comes before a stop of the same input.
            const struct {
                uint32_t mask;
                bool pressed;
                uint32_t message;
            } tests[] = {
                {start & EBFire, fire, effectbundleobject::c_startMessage},
                {stop & EBFire, fire, effectbundleobject::c_stopMessage},
                {start & EBAction, action, effectbundleobject::c_startMessage},
                {stop & EBAction, action, effectbundleobject::c_stopMessage},
                {start & EBUse, use, effectbundleobject::c_startMessage},
                {stop & EBUse, use, effectbundleobject::c_stopMessage},
            };
            // Fire outranks action, and action outranks use. If a part stops on fire and starts on
            // action and both are pressed, the stop for fire is sent and the start is not. Nothing
            // remembers earlier input, so a held button sends its message again on each call.
            for (const auto& test : tests) {
                if (!test.mask || !test.pressed) continue;
                // The input carries no player, so the message's argument is 0.
                part->handleMessage(test.message, 0);
                break;
            }
        }
        part = next;
    }
}

void EffectBundle::handleMessage(uint32_t message, uint32_t argument) {
    EffectBundleTemplate* t = getEffectTemplate();
    if (particlesDisabled) {
        // Only the spawn effects hear of it: they make the networked objects every client sees.
        for (IObject* part = getFirstChild(); part;) {
            IObject* next = part->m_nextSibling;
            if (effectbundleobject::spawnEffectOf(part)) part->handleMessage(message, argument);
            part = next;
        }
        return;
    }
    // The water range drives the parts while it is set.
    if (t && t->m_minDistanceUnderWaterSurface >= 0.0f) return;
    if (t && message >= effectbundleobject::c_firstVehicleMessage &&
        message <= effectbundleobject::c_lastVehicleMessage) {
        // Message 2 gives EBEnter itself and message 4 gives EBEnter shifted left by two. A part
        // with the bit in both masks is started, since the start mask is tested first.
        const uint32_t bit = EBEnter << (message - effectbundleobject::c_firstVehicleMessage);
        for (IObject* part = getFirstChild(); part;) {
            IObject* next = part->m_nextSibling;
            if (const EffectBundleTemplateChild* entry = t->effectChild(part->getTemplateChildIndex())) {
                if (entry->startOnEffects & bit)
                    part->handleMessage(effectbundleobject::c_startMessage, argument);
                else if (entry->stopOnEffects & bit)
                    part->handleMessage(effectbundleobject::c_stopMessage, argument);
            }
            part = next;
        }
    }
    // Only a direct start message plays the bundle's own sound; a vehicle message that starts some
    // parts does not.
    if (message == effectbundleobject::c_startMessage) startSound();
    // The base class receives the original message and argument, even when a vehicle message has
    // already been turned into starts and stops above.
    Bundle::handleMessage(message, argument);
}

}  // namespace kesk::orn2::world
