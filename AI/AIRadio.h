#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kesk::vd::ai {

// The radio messages as the AI scripts name them; the values are the game's message numbers. Number 18 and the
// gaps have no name of their own.
enum RadioMessage : uint32_t {
    RMNone = 0,
    RMRoger = 1,
    RMNegative = 2,
    RMPickup = 8,
    RMReinforcement = 9,
    RMAntitankSupport = 10,
    RMNavalSupport = 11,
    RMAirSupport = 12,
    RMArtilleryReady = 13,
    RMArmorSpotted = 15,
    RMInfantrySpotted = 16,
    RMUnitSpotted = 17,
    RMShipSpotted = 17,
    RMSubmarineSpotted = 19,
    RMAirplaneSpotted = 20,
    RMScoutSpotted = 21,
    RMControlPoint1 = 22,
    RMControlPoint7 = 28,
    RMLocalDefending = 29,
    RMLocalAttacking = 30,
    RMLocalRoger = 31,
    RMLocalNegative = 32,
    RMLocalWait = 36,
    RMLocalFire = 37,
    RMLocalHoldFire = 38,
    RMLocalFireInHole = 39,
    RMLocalMedic = 40,
    RMLocalTakeCover = 41,
    RMLocalBailOut = 42,
    RMLocalCoverMe = 43,
    RMLocalHoldPosition = 44,
    RMLocalYouTakePoint = 45,
    RMLocalFallBack = 46,
    RMLocalStickTogether = 47,
    RMLocalFollowMe = 48,
    RMLocalGo = 49,
    RMControlPointAuto = 50,
    RMLocalGetIn = 51,
    RMLocalCheckYourSix = 52,
    RMLocalAbandonShip = 53,
    RMLocalNeedRepairs = 54,
    RMArtillerySupport = 59,
    RMNumberOfRadioMessages = 60,
};

// The script's word for a message: 0 for an unknown word, 60 for "RMNumberOfRadioMessages" (beyond the table).
RadioMessage parseRadioMessage(const std::string_view& word);
// The name, or an empty text for a number without one.
const char* getRadioMessageName(RadioMessage message);

// What the bots make of the radio: for each message whether they listen, how fast a heard message fades and how
// much one raises a bot's level; and for each bot row a level from 0 to 1 per message, which behaviours read when
// they bid.
//
// "aiSettings.setMaxNBots" builds a new radio each time, with a row per bot and nothing subscribed, and the
// pointer below names it from then on; the AI settings' clear ("AI.kill", "AI.reset") empties the one that exists
// and keeps it. It lives until the AI module ends.
class AIRadio {
public:
    static constexpr uint32_t c_messageCount = RMNumberOfRadioMessages;
    // Levels fade in steps at least this far apart in AI time.
    static constexpr float c_updateInterval = 0.5f;
    // A level fades out over ten seconds unless the script says otherwise.
    static constexpr float c_defaultFadeTime = 10.0f;
    static constexpr float c_defaultGain = 0.5f;

    explicit AIRadio(int32_t rows);

    // The settings' new radio, which the pointer below names; a negative count gives no rows.
    static AIRadio* rebuild(int32_t rows);
    // The AI module's end.
    static void destroy();

    // The bots listen to the message; a level fades out over `time` seconds (0: at the next update) and a heard
    // message raises it by `gain` of its distance to 1. A message beyond the table is warned of and changes
    // nothing.
    void subscribeToMessage(RadioMessage message, float time, float gain);
    // Nothing subscribed, every level 0, the fading clock restarted.
    void clear();
    // At the AI time `now`: once at least the interval has passed since the last fading, every subscribed level
    // falls by its rate times the time passed, never below 0.
    void update(float now);
    // The bot of that row heard the message, with that strength; an unsubscribed message is not heard.
    void receive(uint32_t message, uint32_t row, float strength);

    // 0 for a message not heard, and for a message or row beyond the radio.
    float getMessageLevel(uint32_t message, uint32_t row) const;
    bool isSubscribed(uint32_t message) const { return message < c_messageCount && m_records[message].subscribed; }
    float getDecayRate(uint32_t message) const { return message < c_messageCount ? m_records[message].decayRate : 0.0f; }
    float getGain(uint32_t message) const { return message < c_messageCount ? m_records[message].gain : 0.0f; }
    uint32_t getRowCount() const { return m_rows; }

private:
    struct Record {
        bool subscribed = false;
        float decayRate = 0.0f;
        float gain = 0.0f;
    };

    Record m_records[c_messageCount];
    uint32_t m_rows;
    // [row * c_messageCount + message]
    std::vector<float> m_levels;
    float m_lastUpdate = 0.0f;
};

// The radio the bots hear with; null before the first maximum bot count.
inline AIRadio* aiRadio = nullptr;

}  // namespace kesk::vd::ai
