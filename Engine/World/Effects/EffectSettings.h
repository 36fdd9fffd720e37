#pragma once

namespace kesk::orn2::world {

// The settings of the start-up that effects read: the "game.intensityScale" factor on emission rates. The
// start-up hands its settings over while it exists; without them the factor is 1.
class IEffectSettings {
public:
    virtual float getIntensityScale() const = 0;

protected:
    virtual ~IEffectSettings() = default;
};

inline IEffectSettings* effectSettings = nullptr;

inline float effectIntensityScale() { return effectSettings ? effectSettings->getIntensityScale() : 1.0f; }

}  // namespace kesk::orn2::world
