#pragma once
#include <cstdint>

#include "Engine/Geom/IViewModifier.h"

namespace kesk::orn2::world {

// The view-modifier value the objects under an effect bundle keep: the walk over a carrier's tree hands it to
// them, and with nothing drawn on the server they only store it. The object answers the interface and forwards
// the IBase operations.
class EffectViewModifier : public geom::IViewModifier {
public:
    void setViewModifier(uint32_t value) override { m_viewModifier = value; }
    void setFov(float) override {}
    float getFov() override { return geom::c_noFov; }
    uint32_t getViewModifier() const { return m_viewModifier; }

protected:
    ~EffectViewModifier() override = default;

private:
    uint32_t m_viewModifier = 0;
};

}  // namespace kesk::orn2::world
