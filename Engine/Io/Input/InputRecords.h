#pragma once
#include "Engine/Core/IModule.h"

namespace kesk::orn2::io {

// The class and singleton records of the input classes, one at a time, so that the io module can report them
// among its own in its fixed order.
ClassInfo controlMapClassInfo();
ClassInfo nullInputDeviceManagerClassInfo();
ClassInfo controlMapManagerClassInfo();
// "InputDeviceManager" into `inputDeviceManager`, by default the Null manager.
SingletonInfo inputDeviceManagerSingletonInfo();
// "ControlMapManager" into `controlMapManager`.
SingletonInfo controlMapManagerSingletonInfo();

}  // namespace kesk::orn2::io
