/*
 * Defines the shared manager pointer, null until start-up sets it.
 */
#include "Engine/Io/NetworkManager.h"

namespace kesk::orn2::io {

NetworkManager* networkManager = nullptr;

}  // namespace kesk::orn2::io
