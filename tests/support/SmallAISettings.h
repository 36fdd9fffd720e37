#pragma once
// The AI settings of a small test world, installed for the value's life (the holders they set are given back):
// four bot rows, so behaviours and plan builders made after it have cells for every test bot, two sides and a
// 1,024 world map. Declared before the AI's view of the world, which lays its path maps over that map.
#include "AI/AISettings.h"
#include "AI/IAISettings.h"
#include "support/RestoreGlobal.h"

namespace testsupport {

struct SmallAISettings {
    SmallAISettings() {
        settings.setMaxNBots(4);
        settings.setNSides(2);
        settings.setWorldMapSize(1024, 1024);
    }

    vdtest::RestoreGlobal<kesk::vd::ai::IAISettings*> keepSettings{kesk::vd::ai::aiSettings};
    vdtest::RestoreGlobal<kesk::vd::ai::IAISettingsModifier*> keepModifier{kesk::vd::ai::aiSettingsModifier};
    kesk::vd::ai::AISettings settings;
};

}  // namespace testsupport
