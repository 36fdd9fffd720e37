/*
 * Keeps a table of levels, one row per bot and one column per message, which heard messages raise
 * and passing time lowers. A message has to be subscribed before it is heard or fades; after that
 * `receive` and `update` work on the same cells, and the level is read back by message and row.
 * One radio exists at a time, owned by a static in this file, while the global pointer only names
 * it and is moved along whenever the radio is replaced or dropped.
 */
#include "AI/AIRadio.h"

#include <algorithm>
#include <limits>

#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

namespace {

struct NamedMessage {
    const char* name;
    RadioMessage value;
};

// Both names of 17 read; the first of a value is the one written.
constexpr NamedMessage c_names[] = {
    {"RMRoger", RMRoger},
    {"RMNegative", RMNegative},
    {"RMPickup", RMPickup},
    {"RMReinforcement", RMReinforcement},
    {"RMAntitankSupport", RMAntitankSupport},
    {"RMNavalSupport", RMNavalSupport},
    {"RMAirSupport", RMAirSupport},
    {"RMArtilleryReady", RMArtilleryReady},
    {"RMArmorSpotted", RMArmorSpotted},
    {"RMInfantrySpotted", RMInfantrySpotted},
    {"RMUnitSpotted", RMUnitSpotted},
    {"RMShipSpotted", RMShipSpotted},
    {"RMSubmarineSpotted", RMSubmarineSpotted},
    {"RMAirplaneSpotted", RMAirplaneSpotted},
    {"RMScoutSpotted", RMScoutSpotted},
    {"RMControlPoint1", RadioMessage(22)},
    {"RMControlPoint2", RadioMessage(23)},
    {"RMControlPoint3", RadioMessage(24)},
    {"RMControlPoint4", RadioMessage(25)},
    {"RMControlPoint5", RadioMessage(26)},
    {"RMControlPoint6", RadioMessage(27)},
    {"RMControlPoint7", RadioMessage(28)},
    {"RMLocalDefending", RMLocalDefending},
    {"RMLocalAttacking", RMLocalAttacking},
    {"RMLocalRoger", RMLocalRoger},
    {"RMLocalNegative", RMLocalNegative},
    {"RMLocalWait", RMLocalWait},
    {"RMLocalFire", RMLocalFire},
    {"RMLocalHoldFire", RMLocalHoldFire},
    {"RMLocalFireInHole", RMLocalFireInHole},
    {"RMLocalMedic", RMLocalMedic},
    {"RMLocalTakeCover", RMLocalTakeCover},
    {"RMLocalBailOut", RMLocalBailOut},
    {"RMLocalCoverMe", RMLocalCoverMe},
    {"RMLocalHoldPosition", RMLocalHoldPosition},
    {"RMLocalYouTakePoint", RMLocalYouTakePoint},
    {"RMLocalFallBack", RMLocalFallBack},
    {"RMLocalStickTogether", RMLocalStickTogether},
    {"RMLocalFollowMe", RMLocalFollowMe},
    {"RMLocalGo", RMLocalGo},
    {"RMControlPointAuto", RMControlPointAuto},
    {"RMLocalGetIn", RMLocalGetIn},
    {"RMLocalCheckYourSix", RMLocalCheckYourSix},
    {"RMLocalAbandonShip", RMLocalAbandonShip},
    {"RMLocalNeedRepairs", RMLocalNeedRepairs},
    {"RMArtillerySupport", RMArtillerySupport},
    {"RMNumberOfRadioMessages", RMNumberOfRadioMessages},
};

std::unique_ptr<AIRadio>& instance() {
    static std::unique_ptr<AIRadio> made;
    return made;
}

}  // namespace

RadioMessage parseRadioMessage(const std::string_view& word) {
    for (const NamedMessage& named : c_names)
        if (word == named.name) return named.value;
    // "RMNone" has no entry either, so its own word ends here with the unknown ones and gives the
    // same 0.
    return RMNone;
}

const char* getRadioMessageName(RadioMessage message) {
    // The first match wins, so a message read as "RMShipSpotted" is written back as
    // "RMUnitSpotted": both are 17.
    for (const NamedMessage& named : c_names)
        if (named.value == message) return named.name;
    return "";
}

// The level table's size uses `m_rows`, which is declared, and so initialised, before it. 16 bots
// give 16 * 60 = 960 levels.
AIRadio::AIRadio(int32_t rows)
    : m_rows(rows > 0 ? uint32_t(rows) : 0u), m_levels(size_t(m_rows) * c_messageCount, 0.0f) {}

AIRadio* AIRadio::rebuild(int32_t rows) {
    std::unique_ptr<AIRadio>& held = instance();
    // The assignment deletes the previous radio, so a pointer kept from before the call is dead;
    // users read `aiRadio` afresh.
    held = std::make_unique<AIRadio>(rows);
    aiRadio = held.get();
    return aiRadio;
}

void AIRadio::destroy() {
    instance().reset();
    aiRadio = nullptr;
}

void AIRadio::subscribeToMessage(RadioMessage message, float time, float gain) {
    if (message >= c_messageCount) {
        VD_LOG(orn2::c_DTWarning) << "AI::Radio message " << uint32_t(message) << " is beyond the radio's "
                       << c_messageCount << " messages";
        return;
    }
    // A time of 0 fades a level out at the very next update.
    Record& record = m_records[message];
    record.subscribed = true;
    // The rate is level lost per second: a time of 4 gives 0.25, or 0.125 over half a second. The
    // infinite rate is only multiplied by an elapsed time of at least 0.5, so it never meets a 0
    // and makes no NaN.
    record.decayRate = time > 0.0f ? 1.0f / time : std::numeric_limits<float>::infinity();
    record.gain = gain;
}

void AIRadio::clear() {
    for (Record& record : m_records) record = Record{};
    std::fill(m_levels.begin(), m_levels.end(), 0.0f);
    m_lastUpdate = 0.0f;
}

void AIRadio::update(float now) {
    // A new AI clock starts again from 0.
    if (now < m_lastUpdate) m_lastUpdate = now;
    const float elapsed = now - m_lastUpdate;
    // The last update time stays put on this return, so short steps add up: after a fade at 0,
    // calls at 0.2 and 0.4 do nothing and one at 0.6 fades for the whole 0.6.
    if (elapsed < c_updateInterval) return;
    m_lastUpdate = now;
    for (uint32_t message = 0; message < c_messageCount; ++message) {
        const Record& record = m_records[message];
        if (!record.subscribed) continue;
        const float fall = record.decayRate * elapsed;
        for (uint32_t row = 0; row < m_rows; ++row) {
            float& level = m_levels[size_t(row) * c_messageCount + message];
            level = level > fall ? level - fall : 0.0f;
        }
    }
}

void AIRadio::receive(uint32_t message, uint32_t row, float strength) {
    // `isSubscribed` also bounds the message number, which keeps both table accesses below in
    // range.
    if (!isSubscribed(message) || row >= m_rows) return;
    float& level = m_levels[size_t(row) * c_messageCount + message];
    // Each message closes part of the gap to 1: at strength 1 and gain 0.5 a level of 0.4 becomes
    // 0.7, then 0.85. The clamp matters when strength times gain is negative or above 1.
    level = std::clamp(level + (1.0f - level) * strength * m_records[message].gain, 0.0f, 1.0f);
}

float AIRadio::getMessageLevel(uint32_t message, uint32_t row) const {
    if (message >= c_messageCount || row >= m_rows) return 0.0f;
    return m_levels[size_t(row) * c_messageCount + message];
}

}  // namespace kesk::vd::ai
