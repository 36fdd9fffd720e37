#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"

namespace kesk::orn2::world {

class IEntryPointObject;

constexpr uint32_t CID_Player = 50151;
constexpr const char* c_playerClassName = "kesk.orn2.world.Player.Standard";

// The engine's own player: a name, a flag word, an id and a seat. It has no team, score or soldier.
class Player : public IPlayer, public IConsoleSaveable {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_Player; }

    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    uint32_t setFlags(const PlayerFlag& flag) override;
    bool hasFlags(const PlayerFlag& flag) const override;
    void deliver(int32_t, int32_t) override {}
    int32_t getDeliveryKey() const override { return m_deliveryKey; }
    void setDeliveryKey(int32_t key) override { m_deliveryKey = key; }
    void handleInput(const vd::PlayerInput& input) override;
    IObject* getDefaultVehicle() override;
    IObject* getVehicle() override;
    // Takes the seat of the vehicle's entry point with that input id, leaving the seat held before; false, with
    // nothing changed, when the vehicle has no such entry point or a seat refuses. No object leaves the seat.
    bool setVehicle(IObject* object, int32_t inputId) override;
    int32_t getVehicleInputId() const override { return m_vehicleInputId; }
    int32_t getId() const override { return m_id; }
    void setId(int32_t id) override;

    bool saveAsScript(io::IStream* out) override;

protected:
    ~Player() override = default;

private:
    bool leaveEntryPoint();
    bool leaveSeat();
    IEntryPointObject* seatEntryPoint();

    uint32_t m_flags = 0;
    std::string m_name;
    // The seat is kept by the vehicle's object id and the input id its entry point was found by, its parts found
    // again from the vehicle: a vehicle the round destroys leaves the player on foot, never pointing at it.
    struct Seat {
        ObjectId vehicle;
        int32_t entryInputId;
    };
    std::optional<Seat> m_seat;
    int32_t m_vehicleInputId = -1;
    int32_t m_deliveryKey = 0;
    int32_t m_id = -1;
};

// A player's name as a script argument: quoted when it is empty or holds a blank, so it reads back as one.
std::string playerNameAsArgument(const std::string& name);

}  // namespace kesk::orn2::world
