#pragma once
#include "Game/Connection/StreamManager.h"

namespace kesk::vd {

class IPlayer;

// The ghost manager as the connection holds it: the stream manager with index 2, which follows the player's
// controlled object. Object state replication derives its manager from this and installs a maker below.
class GhostManagerBase : public StreamManagerBase {
public:
    virtual void setPlayer(IPlayer* player) = 0;
};

// Every connection created afterwards asks the maker for its ghost manager; null restores the placeholder.
using GhostManagerMaker = GhostManagerBase* (*)();
void setGhostManagerMaker(GhostManagerMaker maker);
GhostManagerMaker getGhostManagerMaker();
// The installed maker's manager, or the placeholder when none is installed.
GhostManagerBase* createGhostManager();

// Holds index 2 while no replication is installed: it sends no ghosts, and a received ghost part, which nothing
// here can read, is a receive error.
class NoGhostManager final : public GhostManagerBase {
public:
    void setPlayer(IPlayer*) override {}
    bool readPacket(orn2::io::BitStream& stream) override;
    void packetNotify(const PacketRecord&, bool) override {}
    int32_t writePacket(orn2::io::BitStream&, PacketRecord&, uint32_t) override { return 0; }
};

}  // namespace kesk::vd
