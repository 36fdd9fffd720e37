#pragma once
#include <cstdint>

namespace kesk::orn2 {
class IBase;
}
namespace kesk::orn2::world {
class IObject;
}  // namespace kesk::orn2::world

namespace kesk::vd {

class GameServer;
class VDPlayer;
struct PlayerInput;

// Who sits where: a player controls one object at a time, its soldier, a position of a vehicle, or its spectator
// camera while dead, and that changes only here. Entering, leaving, the use control and a change of seats, with the
// object trees taken in and out of the world's global passes, the event log, the clients and the bots told; and the
// seat half of a player's buttons (use, and the position keys inside a vehicle). It keeps no state of its own: the
// players and their objects hold it.
class Seats {
public:
    // The position keys, one for each of the first nine positions.
    static constexpr uint32_t c_positionKeyCount = 9;

    explicit Seats(GameServer& server) : m_server(server) {}
    Seats(const Seats&) = delete;
    Seats& operator=(const Seats&) = delete;

    // Entering puts the player in the player-control object at or above `vehicle` (`isDefault`: it becomes the
    // player's own object) and takes that tree out of the world's global passes; the admitted clients are told
    // what it controls, and the event log while the player is alive. False without a player-control object, when
    // the position refuses, and when no client can be told (the player sits in it).
    bool enterVehicle(VDPlayer* player, orn2::IBase* vehicle, bool isDefault, bool isFake);
    // Leaving puts the tree back and the player in its own object again; a dead player's body stays in its seat or
    // goes with the vehicle that hid it, and a player that came back to a vehicle returns there. False without a
    // player-control object. The machine's own player leaving an artillery position ends its camera's follow.
    bool exitVehicle(VDPlayer* player, bool isFake);
    // The object becomes the player's own, told to every connection; false without an object or a networkable.
    bool setPlayerDefaultVehicle(VDPlayer* player, orn2::world::IObject* object);
    // The use control: out of the vehicle when it lets the occupant out, or on foot into the nearest free position
    // of the player's team or of none (a bot on an AI level: the one it chose, or with `botSearch` any within
    // reach). A use within a second of the last one that took effect is ignored, whoever asks.
    void useVehicle(VDPlayer* player, bool botSearch);
    // The spawn's own use at a point that seats its soldiers, with the bot search: the soldier made this tick still
    // draws the weapon its kit handed it, so the readiness a pressed use waits for would turn every such spawn away.
    void useVehicleOnSpawn(VDPlayer& player);
    // The position of that id of the vehicle the player sits in, when its present one lets it go there: taken when
    // free, and a bot sitting in it is asked to make room for a human.
    void changePosition(VDPlayer& player, int32_t positionId);

    // The seat half of a player's buttons. The use button, but from the player's own spectator camera only while
    // debugging allows it.
    void pressUse(VDPlayer& player, const PlayerInput& input);
    // Inside a vehicle the first position key pressed asks for that position; true when the player is not on foot,
    // so the keys are the seats' and not the soldier's items.
    bool pressPositionKeys(VDPlayer& player, const PlayerInput& input);

private:
    void leaveVehicleForUse(VDPlayer& player, orn2::world::IObject* vehicle, float now);
    void use(VDPlayer* player, bool botSearch, bool waitForReadiness);
    void enterVehicleForUse(VDPlayer& player, bool botSearch, bool waitForReadiness, float now);

    GameServer& m_server;
};

}  // namespace kesk::vd
