#pragma once
// The car the driving tests stage where a level has none of its own: its templates, for a script that places it or
// gives it more positions first.

namespace vdtest {

// A hull on an engine of the car type, its throttle on the throttle input, four wheels on springs with engine grip
// below the engine, a camera and a door on each side. It leaves its driver two metres behind it. The car template is
// the active one at the end, for lines that add to it.
inline constexpr const char* c_stagedCarTemplates =
    "NetworkableInfo.createNewInfo CarInfo\n"
    "ObjectTemplate.create Spring car_wheel\nObjectTemplate.hasMobilePhysics 1\n"
    "ObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.geometry StandardMesh:crate\n"
    "ObjectTemplate.grip c_PGFEngineGrip\nObjectTemplate.strength 10\nObjectTemplate.damping 3\n"
    "ObjectTemplate.create Engine car_engine\nObjectTemplate.setEngineType c_ETCar\n"
    "ObjectTemplate.inputToRoll c_PIThrottle\nObjectTemplate.maxSpeed 0/0/0\n"
    "ObjectTemplate.addTemplate car_wheel\nObjectTemplate.setPosition -1/-0.5/1.5\n"
    "ObjectTemplate.addTemplate car_wheel\nObjectTemplate.setPosition 1/-0.5/1.5\n"
    "ObjectTemplate.addTemplate car_wheel\nObjectTemplate.setPosition -1/-0.5/-1.5\n"
    "ObjectTemplate.addTemplate car_wheel\nObjectTemplate.setPosition 1/-0.5/-1.5\n"
    "ObjectTemplate.create Camera car_camera\n"
    "ObjectTemplate.create EntryPoint car_door\n"
    "ObjectTemplate.create PlayerControlObject car\nObjectTemplate.networkableInfo CarInfo\n"
    "ObjectTemplate.hasMobilePhysics 1\nObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.mass 1000\n"
    "ObjectTemplate.geometry StandardMesh:crate\n"
    "ObjectTemplate.setSoldierExitLocation 0/0/-3 0/0/0\n"
    "ObjectTemplate.addTemplate car_engine\n"
    "ObjectTemplate.addTemplate car_camera\n"
    "ObjectTemplate.addTemplate car_door\nObjectTemplate.setPosition -5/0/0\n"
    "ObjectTemplate.addTemplate car_door\nObjectTemplate.setPosition 5/0/0\n";

}  // namespace vdtest
