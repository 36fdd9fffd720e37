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

// The lines that switch off the spawners of the jeep and the tank the AI sample level keeps at each base, before their
// first frame makes them: for a test whose bots are to see only the vehicles it places, since a bot on foot weighs
// every free vehicle near it alike.
inline constexpr const char* c_withoutTheAILevelsBaseVehicles =
    "Object.active base1_jeep\nObject.setActive 0\nObject.active base1_tank\nObject.setActive 0\n"
    "Object.active base2_jeep\nObject.setActive 0\nObject.active base2_tank\nObject.setActive 0\n";

}  // namespace vdtest
