#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/World/IScoreManager.h"

namespace kesk::orn2::world {

// The module of the score manager: its class and the "ScoreManager.*" point values.
class ScoreSystemModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;

protected:
    ~ScoreSystemModule() override = default;
};

// The "ScoreManager.*" console properties, active while the score manager exists.
ConsoleObjectList& scoreManagerConsoleObjects();

// The score manager.
extern IScoreManager* scoreManager;
// Releases the held manager and creates one of the class in its place (null when the class cannot be made).
IScoreManager* createScoreManager(uint32_t classId);

}  // namespace kesk::orn2::world
