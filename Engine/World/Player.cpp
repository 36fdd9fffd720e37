#include "Engine/World/Player.h"

#include "Engine/Core/IStream.h"
#include "Engine/World/IPlayerManager.h"

namespace kesk::orn2::world {

IBase* Player::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IPlayer) return interfaceOf<IPlayer>(this);
    if (interfaceId == IID_IConsoleSaveable) return interfaceOf<IConsoleSaveable>(this);
    return nullptr;
}

uint32_t Player::setFlags(const PlayerFlag& flag) {
    m_flags = (m_flags | flag.set) & ~flag.clear;
    return m_flags;
}

bool Player::hasFlags(const PlayerFlag& flag) const {
    return (m_flags & flag.set) == flag.set && (m_flags & flag.clear) == 0;
}

void Player::handleInput(const vd::PlayerInput& input) {
    if (m_vehicle) m_vehicle->handleInput(input);
}

// No part of the world offers a seat yet, so every object refuses the player and nothing changes.
bool Player::setVehicle(IObject*, int32_t) { return false; }

void Player::setId(int32_t id) {
    if (m_id == -1) m_id = id;
}

bool Player::saveAsScript(io::IStream* out) {
    if (!out) return false;
    const std::string className = playerManager ? playerManager->getPlayerClassName(getClassId()) : "UnknownPlayerClass";
    std::string text = "Player.create " + className + " " + playerNameAsArgument(m_name) + "\n";
    if (hasFlags(playerFlagAi)) text += "Player.isAi 1\n";
    if (hasFlags(playerFlagNetwork)) text += "Player.isNetwork 1\n";
    if (text.size() > UINT32_MAX) return false;
    const uint32_t length = static_cast<uint32_t>(text.size());
    return out->write(text.data(), length) == length;
}

std::string playerNameAsArgument(const std::string& name) {
    if (name.empty() || name.find(' ') != std::string::npos) return "\"" + name + "\"";
    return name;
}

}  // namespace kesk::orn2::world
