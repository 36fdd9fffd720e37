#pragma once
#include <cstdint>

namespace kesk::orn2::io {

class IControlMap;

constexpr uint32_t c_gameInputCount = 47;

// The interface inputs (menu, console, chat and the like) read from a control map, indexed by the c_GI ids.
struct GameInput {
    float values[c_gameInputCount] = {};
    uint64_t presentMask = 0;
    uint64_t analogMask = 0;

    bool isInputSet(uint32_t id) const { return id < c_gameInputCount && ((presentMask >> id) & 1u) != 0; }
    // An id of the count or more is refused with an error message.
    void setInput(uint32_t id, float value);
};

// Fills `count` values and both masks from the map: cleared first, then every input with a trigger mapping as 1
// or 0, then every input with an axis mapping as its axis value, which wins over the trigger. A null map leaves
// the record alone. The player input record uses the same reading with its own count.
void readControlMap(const IControlMap* map, float* values, uint32_t count, uint64_t& presentMask,
                    uint64_t& analogMask);
void readControlMap(const IControlMap* map, GameInput& input);

}  // namespace kesk::orn2::io
