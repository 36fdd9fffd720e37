/*
 * Builds the records that tie each input class ID to its name and factory, and each input
 * singleton to its global holder, interface ID and class ID. Each call returns a new record by
 * value.
 */
#include "Engine/Io/Input/InputRecords.h"

#include "Engine/Io/Input/ControlMap.h"
#include "Engine/Io/Input/ControlMapManager.h"
#include "Engine/Io/Input/IInputDevice.h"

namespace kesk::orn2::io {

ClassInfo controlMapClassInfo() { return {CID_ControlMap, c_controlMapClassName, createObject<ControlMap>}; }

ClassInfo nullInputDeviceManagerClassInfo() {
    return {CID_NullInputDeviceManager, c_nullInputDeviceManagerClassName, createObject<NullInputDeviceManager>};
}

ClassInfo controlMapManagerClassInfo() {
    return {CID_ControlMapManager, c_controlMapManagerClassName, createObject<ControlMapManager>};
}

// The class ID here is the one that nullInputDeviceManagerClassInfo pairs with a factory.
SingletonInfo inputDeviceManagerSingletonInfo() {
    return {"InputDeviceManager", holderOf(&inputDeviceManager), IID_IInputDeviceManager,
            CID_NullInputDeviceManager};
}

SingletonInfo controlMapManagerSingletonInfo() {
    return {"ControlMapManager", holderOf(&controlMapManager), IID_IControlMapManager, CID_ControlMapManager};
}

}  // namespace kesk::orn2::io
