#pragma once
#include <cstdint>

#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/ScoreManager.h"

namespace kesk::orn2::world {

constexpr int32_t c_roundPlaying = 1;
constexpr int32_t c_roundOver = 2;

// What the control points and the objectives ask of the running game besides its operations on simpleObjectGame:
// whether it is the server and whether a round is being played.
inline bool gameHasServerPart() { return serverGame() != nullptr; }
inline bool isRoundPlaying() { return gameStatusSource && gameStatusSource() == c_roundPlaying; }

}  // namespace kesk::orn2::world
