#pragma once
// The sample level's vehicles as tests meet them: the level places each on a spawner of its own, named; a test
// switches off those it does not use, and a test on another level places them as the sample level does.
#include <string>
#include <string_view>

namespace vdtest {

// The lines that place the sample level's four vehicles where that level places them (the jeep between team 1's
// spawn points, the tank behind them, the aircraft at the south end of its strip, the boat moored off the lake's east
// shore), for a level laid over it that does not: the level's templates are on every shipped level.
inline constexpr const char* c_sampleVehicleSpawners =
    "Object.create jeep_spawner\nObject.absolutePosition 205/38/200\n"
    "Object.create tank_spawner\nObject.absolutePosition 205/38/185\nObject.rotation 180/0/0\n"
    "Object.create aircraft_spawner\nObject.absolutePosition 205/40/265\n"
    "Object.create boat_spawner\nObject.absolutePosition 300/21/500\n";

// The names of the sample level's own spawners.
inline constexpr const char* c_sampleJeep = "sample_jeep";
inline constexpr const char* c_sampleTank = "sample_tank";
inline constexpr const char* c_sampleAircraft = "sample_aircraft";
inline constexpr const char* c_sampleBoat = "sample_boat";

// The start-up lines that switch off the sample level's spawners before their first frame makes their vehicles, all
// but `kept` (null: all of them), for the whole of the round: for a test whose clients hold the one vehicle it uses,
// or one that places its own. The round starts as the server does, needing no players: the restart that the second
// player's join would bring sets every spawner as its template starts it, the switched-off ones on again.
inline std::string withoutTheSampleLevelsVehiclesBut(const char* kept = nullptr) {
    std::string lines = "game.setMinNrOfPlayers 0\n";
    for (const char* name : {c_sampleJeep, c_sampleTank, c_sampleAircraft, c_sampleBoat})
        if (!kept || std::string_view(kept) != name)
            lines += std::string("Object.active ") + name + "\nObject.setActive 0\n";
    return lines;
}

// The lines that switch off the spawners of the jeep and the tank the AI sample level keeps at each base, before their
// first frame makes them: for a test whose bots are to see only the vehicles it places, since a bot on foot weighs
// every free vehicle near it alike.
inline constexpr const char* c_withoutTheAILevelsBaseVehicles =
    "Object.active base1_jeep\nObject.setActive 0\nObject.active base1_tank\nObject.setActive 0\n"
    "Object.active base2_jeep\nObject.setActive 0\nObject.active base2_tank\nObject.setActive 0\n";

}  // namespace vdtest
