#pragma once
// The administrator's start-up script lines that the README gives for the sample level's vehicles: each vehicle's
// spawner where its vehicle stands (the jeep between team 1's spawn points, the tank behind them, the aircraft at the
// south end of its strip, the boat moored off the lake's east shore). The level's templates are on every shipped
// level.
namespace vdtest {

inline constexpr const char* c_sampleVehicleSpawners =
    "Object.create jeep_spawner\nObject.absolutePosition 205/38/200\n"
    "Object.create tank_spawner\nObject.absolutePosition 205/38/185\nObject.rotation 180/0/0\n"
    "Object.create aircraft_spawner\nObject.absolutePosition 205/40/265\n"
    "Object.create boat_spawner\nObject.absolutePosition 300/21/500\n";

}  // namespace vdtest
