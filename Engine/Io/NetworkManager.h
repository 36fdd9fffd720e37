#pragma once

namespace kesk::orn2::io {

// Gives replicated objects their network ids and descriptors. Nothing of it is built yet beyond the one
// instance that start-up creates and shutdown deletes.
class NetworkManager {
public:
    NetworkManager() = default;
    virtual ~NetworkManager() = default;
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;
};

extern NetworkManager* networkManager;

}  // namespace kesk::orn2::io
