/*
 * Carries out a player's flag changes, seat changes, input forwarding and saving as console
 * commands. setVehicle drives a seat change: it finds the new entry point, leaves the old one,
 * enters, records the seat as ids and informs the vehicle by messages. Input and seat queries
 * start from those ids and look the vehicle up again among the live objects. The lookups of
 * vehicle parts need the object template manager and find nothing without it.
 */
#include "Engine/World/Player.h"

#include "Engine/Core/IStream.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IEntryPointObject.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/Object/ObjectMessages.h"

namespace kesk::orn2::world {

// IBase is answered with the IPlayer side, so asking for either id yields the same pointer.
IBase* Player::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IPlayer) return interfaceOf<IPlayer>(this);
    if (interfaceId == IID_IConsoleSaveable) return interfaceOf<IConsoleSaveable>(this);
    return nullptr;
}

// Sets first and clears second, so a bit in both masks ends up off: flags 1 with set 6 and clear 2
// give 7 & ~2 = 5.
uint32_t Player::setFlags(const PlayerFlag& flag) {
    m_flags = (m_flags | flag.set) & ~flag.clear;
    return m_flags;
}

// The clear mask is a condition too: its bits must be off. With set 4 and clear 1, the flag word 6
// matches and 5 does not. Two empty masks match any word.
bool Player::hasFlags(const PlayerFlag& flag) const {
    return (m_flags & flag.set) == flag.set && (m_flags & flag.clear) == 0;
}

namespace {

// The live object of that id, colliding or not; null once it is killed or gone.
IObject* liveObject(ObjectId id) {
    if (!objectManager) return nullptr;
    IObject* object = objectManager->getCollidingObjectById(id);
    if (!object) object = objectManager->getNonCollidingObjectById(id);
    return object && !object->isKilled() ? object : nullptr;
}

}  // namespace

void Player::handleInput(const vd::PlayerInput& input) {
    if (IObject* vehicle = getVehicle()) vehicle->handleInput(input);
}

IObject* Player::getVehicle() { return m_seat ? liveObject(m_seat->vehicle) : nullptr; }

// Searches with the id that enter() settled on, not the one the entry point was found by; the two
// can differ.
IObject* Player::getDefaultVehicle() {
    IObject* vehicle = getVehicle();
    return vehicle && objectTemplateManager
               ? objectTemplateManager->findChildWithInterface(vehicle, IID_ICameraObject, m_vehicleInputId)
               : nullptr;
}

IEntryPointObject* Player::seatEntryPoint() {
    IObject* vehicle = getVehicle();
    IObject* found = vehicle && objectTemplateManager
                         ? objectTemplateManager->findChildWithInterface(vehicle, IID_IEntryPointObject,
                                                                         m_seat->entryInputId)
                         : nullptr;
    return queryAs<IEntryPointObject>(found, IID_IEntryPointObject);
}

bool Player::setVehicle(IObject* object, int32_t inputId) {
    if (!object) return leaveSeat();
    IObject* found = objectTemplateManager
                         ? objectTemplateManager->findChildWithInterface(object, IID_IEntryPointObject, inputId)
                         : nullptr;
    // The new entry point is checked before the old seat is touched, so an unknown input id leaves
    // the player seated where he was.
    auto* entry = queryAs<IEntryPointObject>(found, IID_IEntryPointObject);
    if (!entry) return false;
    if (!leaveEntryPoint()) return false;
    // The seat's id is the entry point's unless it names another; a plain entry point names none.
    int32_t seatId = inputId;
    if (!entry->enter(this, &seatId, 0)) return false;
    // enter() may have rewritten seatId. Asked for input id 3, an entry point that writes 5 gives
    // m_vehicleInputId 5, while m_seat keeps 3 because seatEntryPoint must find the same part
    // again.
    m_vehicleInputId = seatId;
    // The entry point can be a part of the vehicle, so the root's id is kept and the messages go
    // to the root.
    IObject* vehicle = getRootObject(found);
    m_seat = Seat{vehicle->m_id, inputId};
    const auto argument = static_cast<uint32_t>(m_id);
    vehicle->handleMessage(c_messageEntering, argument);
    vehicle->handleMessage(c_messageEntered, argument);
    return true;
}

// True means nothing holds the player back, which includes having no seat and a vehicle that is
// gone. m_seat is left alone here, because seatEntryPoint and getVehicle still read it.
bool Player::leaveEntryPoint() {
    if (!m_seat) return true;
    // An entry point that records its occupant must let him go first.
    if (IEntryPointObject* entry = seatEntryPoint())
        if (entry->getPlayer() && !entry->exit(this)) return false;
    if (IObject* vehicle = getVehicle()) {
        const auto argument = static_cast<uint32_t>(m_id);
        vehicle->handleMessage(c_messageLeaving, argument);
        vehicle->handleMessage(c_messageLeft, argument);
    }
    return true;
}

// Also false when no seat was held, so setVehicle with a null object reports failure for a player
// on foot.
bool Player::leaveSeat() {
    if (!m_seat || !leaveEntryPoint()) return false;
    m_seat.reset();
    m_vehicleInputId = -1;
    return true;
}

// The first id other than -1 sticks and later calls are ignored. PlayerManager files players under
// this id, so it must not change while one is entered.
void Player::setId(int32_t id) {
    if (m_id == -1) m_id = id;
}

bool Player::saveAsScript(io::IStream* out) {
    if (!out) return false;
    const std::string className = playerManager ? playerManager->getPlayerClassName(getClassId()) : "UnknownPlayerClass";
    // A player called Big Joe with the AI flag gives a create line ending in "Big Joe", quotes
    // included, followed by Player.isAi 1.
    std::string text = "Player.create " + className + " " + playerNameAsArgument(m_name) + "\n";
    if (hasFlags(playerFlagAi)) text += "Player.isAi 1\n";
    if (hasFlags(playerFlagNetwork)) text += "Player.isNetwork 1\n";
    // The stream takes a 32-bit length; a longer text is refused, since the cast below would cut
    // its length.
    if (text.size() > UINT32_MAX) return false;
    const uint32_t length = static_cast<uint32_t>(text.size());
    return out->write(text.data(), length) == length;
}

// Adds quotes but escapes nothing, so the name must hold no quote itself; PlayerManager::saveAll
// skips such players beforehand.
std::string playerNameAsArgument(const std::string& name) {
    if (name.empty() || name.find(' ') != std::string::npos) return "\"" + name + "\"";
    return name;
}

}  // namespace kesk::orn2::world
