/*
 * Copies the values of a control map into a plain array with two bit masks, one for mapped inputs
 * and one for analog ones. The map is only read, so the caller decides when to update it.
 */
#include "Engine/Io/Input/GameInput.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/IControlMap.h"

namespace kesk::orn2::io {

namespace {

bool setValue(float* values, uint32_t count, uint32_t id, float value) {
    if (id >= count) {
        VD_LOG_FATAL << "1 setInput out of range: " << id << ". Max is: " << count;
        return false;
    }
    values[id] = value;
    return true;
}

void setBit(uint64_t& mask, uint32_t id, bool on) {
    // Widened before the shift, so id 40 gives bit 40; the id must stay below 64.
    const uint64_t bit = uint64_t{1} << id;
    mask = on ? (mask | bit) : (mask & ~bit);
}

}  // namespace

void GameInput::setInput(uint32_t id, float value) { setValue(values, c_gameInputCount, id, value); }

void readControlMap(const IControlMap* map, float* values, uint32_t count, uint64_t& presentMask,
                    uint64_t& analogMask) {
    if (!map) return;
    // The masks hold one bit per input.
    if (count > 64) count = 64;
    // Runs after the clamp, so values from index 64 up stay as they were.
    for (uint32_t i = 0; i < count; ++i) values[i] = 0.0f;
    presentMask = 0;
    analogMask = 0;
    for (uint32_t id = 0; id < count; ++id) {
        const int32_t input = static_cast<int32_t>(id);
        if (map->hasTriggerMapping(input)) {
            setBit(presentMask, id, true);
            setBit(analogMask, id, false);
            setValue(values, count, id, map->getTriggerState(input) ? 1.0f : 0.0f);
        }
        // Comes second: a trigger at 1 and an axis at 0.25 leave 0.25.
        if (map->hasAxisMapping(input)) {
            setBit(presentMask, id, true);
            setValue(values, count, id, map->getAxisValue(input));
            setBit(analogMask, id, map->isAxisAnalog(input));
        }
    }
}

void readControlMap(const IControlMap* map, GameInput& input) {
    readControlMap(map, input.values, c_gameInputCount, input.presentMask, input.analogMask);
}

}  // namespace kesk::orn2::io
