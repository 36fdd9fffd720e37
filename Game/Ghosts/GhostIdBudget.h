#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kesk::orn2::io {
class NetworkManager;
}
namespace kesk::orn2::world {
class IObjectTemplateManager;
class INetworkableInfoManager;
}  // namespace kesk::orn2::world

namespace kesk::vd {

// What every client of a full server holds for good: the always replicated descriptors of the level as loaded,
// and those each player brings (his player, the soldier of the skin that brings most, the kit that brings most
// with its weapons and their reserves of rounds). Ghost ids are per client, so a level whose count at the player
// limit passes them leaves some client waiting for an id: the level's load says so once, naming the templates.
struct GhostIdBudget {
    uint32_t levelGhosts = 0;
    uint32_t perPlayer = 0;
    // The templates whose objects are always replicated, in name order.
    std::vector<std::string> templates;

    uint32_t atPlayerLimit(int32_t maxPlayers) const {
        return levelGhosts + perPlayer * static_cast<uint32_t>(maxPlayers > 0 ? maxPlayers : 0);
    }
};

GhostIdBudget countPermanentGhosts(orn2::io::NetworkManager& net, orn2::world::IObjectTemplateManager& templates,
                                   orn2::world::INetworkableInfoManager& infos);
// A line in the text log when the count at the player limit passes a client's ghost ids; true when it warned.
bool reportGhostIdBudget(const GhostIdBudget& budget, int32_t maxPlayers);

}  // namespace kesk::vd
