#pragma once
#include <cstdint>

#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::io {

class IControlMap;
class IInputDevice;

// The "InputDevices" commands followed by the "controlMap" commands, in declaration order. The io module puts
// them into its command list after the "Utils" group.
ConsoleObjectList& inputConsoleObjects();

// The control-map manager's active map; null while there is no manager or no active map.
IControlMap* getActiveControlMap();
// Null without an input device manager, as on the server.
IInputDevice* getInputDevice(int32_t device);
// False when no device answers to the selector; otherwise the device takes the setting.
bool setDeviceInvertAxis(int32_t device, int32_t axis, bool invert);
bool setDeviceAxisScale(int32_t device, int32_t axis, float scale);

}  // namespace kesk::orn2::io
