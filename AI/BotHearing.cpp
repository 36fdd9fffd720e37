// A bot's hearing: the noise pass's reports, one probabilistic test per report and per pass, and the noise
// records of what it heard, forgotten 30 s after it was last heard.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/BotMain.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bothearing {
namespace {

// After its own shot a bot hears nothing for this long; a weapon is heard for as long after it fired.
constexpr float c_deafTime = 3.0f;
constexpr float c_shotHeardTime = 3.0f;
constexpr float c_noiseForgetTime = 30.0f;
constexpr float c_heardWeight = 0.5f;
// A listener without a mobile plug-in.
constexpr float c_nearMiss = 0.01f;
constexpr float c_farMiss = 0.15f;

// Shared by every bot's hearing, apart from the game's global generator.
orn2::RandomGenerator s_hearingRandom{1973272912u};


// False when the handle is held already.
bool holdHandle(std::vector<uint32_t>& handles, uint32_t handle) {
    const auto at = std::lower_bound(handles.begin(), handles.end(), handle);
    if (at != handles.end() && *at == handle) return false;
    handles.insert(at, handle);
    return true;
}

void dropHandle(std::vector<uint32_t>& handles, uint32_t handle) {
    const auto at = std::lower_bound(handles.begin(), handles.end(), handle);
    if (at != handles.end() && *at == handle) handles.erase(at);
}

// The chance to miss at the share d of the range, between the near and the far value, less by the speed factor.
float missChance(float d, float nearMiss, float farMiss, float speedFactor) {
    return ((1.0f - d) * nearMiss + d * farMiss) * (1.0f - speedFactor);
}

}  // namespace
}  // namespace bothearing

using namespace bothearing;

orn2::RandomGenerator& BotMain::hearingRandom() { return s_hearingRandom; }

void BotMain::reportNoise(uint32_t handle) {
    const float now = senseTime();
    if (now - m_lastShotTime < c_deafTime) return;
    Information* source = resolveHandle(handle);
    if (!source || !source->getMobile()) return;
    // One already recorded is the memory pass's to test.
    if (!holdHandle(m_noiseMemory, handle)) return;
    if (!canHear(handle, source)) {
        dropHandle(m_noiseMemory, handle);
        return;
    }
    std::unique_ptr<NoiseRecord> record(new NoiseRecord());
    if (!record) {
        VD_LOG_FATAL << "AI::Allocation failed";
        dropHandle(m_noiseMemory, handle);
        return;
    }
    record->handle = handle;
    record->position = source->getPosition();
    record->heard = true;
    record->time = now;
    source->markHeard(now, c_heardWeight);
    m_noiseList.push_back({now, std::move(record)});
}

bool BotMain::canHear(uint32_t, Information* source) {
    Information* own = resolveOwn();
    if (!own || !source) return false;
    const float distance = orn2::distance(own->getPosition(), source->getPosition());
    float nearMiss = c_nearMiss;
    float farMiss = c_farMiss;
    float speedFactor = 0.0f;
    if (const IPIMobile* listener = own->getMobile()) {
        const AITemplateMobile& kind = listener->getSource().getTemplate();
        nearMiss = kind.m_hearingProbabilityStill;
        farMiss = kind.m_hearingProbabilityFast;
        // The larger of the two, as the rules have it: a listener that can move hears all within range.
        speedFactor = kind.m_maxSpeed > 0.0f ? std::max(1.0f, listener->getSpeed() / kind.m_maxSpeed) : 1.0f;
    }
    const float now = senseTime();
    if (const IPIArmament* armament = source->getArmament()) {
        const Weapon* weapon = armament->getSource().getLastFiredWeapon();
        if (weapon && now - weapon->getLastFireTime() < c_shotHeardTime) {
            const float range = weapon->getNoiseRadius();
            if (distance <= range) {
                const float d = range > 0.0f ? distance / range : 0.0f;
                if (s_hearingRandom.uniform() > missChance(d, nearMiss, farMiss, speedFactor)) return true;
            }
        }
    }
    const IPIMobile* mobile = source->getMobile();
    if (!mobile) return false;
    AIObject* object = source->getObject();
    if (source->hasType(ITSoldier) && object) {
        const int32_t pose = object->getPose();
        // A crouching or lying soldier makes no sound by moving.
        if (pose == 2 || pose == 3) return false;
    }
    const AIObjectMobile& moving = mobile->getSource();
    if (distance > moving.getNoiseRadius()) return false;
    const float fullRadius = moving.getTemplate().m_soundSphereRadiusFast;
    const float d = fullRadius > 0.0f ? distance / fullRadius : 0.0f;
    return s_hearingRandom.uniform() > missChance(d, nearMiss, farMiss, speedFactor);
}

void BotMain::updateNoiseMemory(double* budget) {
    const double start = senseWallClock();
    const double end = start + (budget ? *budget : 0.0);
    const float now = senseTime();
    const size_t count = m_noiseList.size();
    size_t taken = 0;
    for (; taken < count && senseWallClock() < end; ++taken) {
        NoiseListEntry entry = std::move(m_noiseList[taken]);
        NoiseRecord& record = *entry.record;
        Information* source = resolveHandle(record.handle);
        if (!source) {
            dropHandle(m_noiseMemory, record.handle);
            continue;
        }
        if (now - m_lastShotTime < c_deafTime || !canHear(record.handle, source)) {
            if (!record.heard && now - record.time > c_noiseForgetTime) {
                dropHandle(m_noiseMemory, record.handle);
                continue;
            }
            if (record.heard) {
                record.heard = false;
                record.time = now;
            }
        } else {
            record.heard = true;
            record.time = now;
            record.position = source->getPosition();
            source->markHeard(now, c_heardWeight);
        }
        m_noiseKept.push_back({now, std::move(entry.record)});
    }
    // The records the pass did not reach stay first, in their order; those it kept follow them.
    m_noiseList.erase(m_noiseList.begin(), m_noiseList.begin() + static_cast<std::ptrdiff_t>(taken));
    std::move(m_noiseKept.begin(), m_noiseKept.end(), std::back_inserter(m_noiseList));
    m_noiseKept.clear();
    m_heardList.clear();
    for (const NoiseListEntry& entry : m_noiseList) m_heardList.push_back(entry.record.get());
}

}  // namespace kesk::vd::ai
