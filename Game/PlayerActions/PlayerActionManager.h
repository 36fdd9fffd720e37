#pragma once
#include <cstdint>

#include "Game/Connection/StreamManager.h"
#include "Game/PlayerActions/PlayerInput.h"

namespace kesk::vd {

class IPlayer;

// The player action part of a client packet. Reading pushes each action of a tick not seen before into the
// player's action buffer; writing repeats the three most recent actions in every packet, so a lost packet costs
// nothing and lost actions are never sent again.
class PlayerActionManager final : public StreamManagerBase {
public:
    static constexpr uint32_t c_windowSize = 3;
    static constexpr uint32_t c_receiveCapacity = 6;
    static constexpr uint32_t c_countBits = 4;
    static constexpr uint32_t c_tickBits = 32;
    static constexpr uint32_t c_bodyBits =
        PackedPlayerInput::c_axisCount * PackedPlayerInput::c_axisBits + 32;  // 104

    PlayerActionManager();

    bool readPacket(orn2::io::BitStream& stream) override;
    void packetNotify(const PacketRecord&, bool) override {}
    int32_t writePacket(orn2::io::BitStream& stream, PacketRecord& record, uint32_t budget) override;

    void setPlayer(IPlayer* player) { m_player = player; }
    IPlayer* getPlayer() const { return m_player; }
    // The sending side: the window keeps the three most recent actions, oldest first.
    void pushAction(const PlayerAction& action);

    uint32_t getWindowCount() const { return m_windowCount; }
    const PlayerAction& getWindowEntry(uint32_t i) const { return m_window[i < c_windowSize ? i : 0]; }
    int32_t getLastAppliedTick() const { return m_lastAppliedTick; }

private:
    static void writeAction(orn2::io::BitStream& stream, const PlayerAction& action);
    static void readAction(orn2::io::BitStream& stream, PlayerAction& action);
    void applyActions(uint32_t count);
    bool receiveError(orn2::io::BitStream& stream, const char* what);

    PlayerAction m_window[c_windowSize];
    uint32_t m_windowCount = 0;
    int32_t m_lastAppliedTick = -1;
    IPlayer* m_player = nullptr;
    PlayerAction m_received[c_receiveCapacity];
};

}  // namespace kesk::vd
