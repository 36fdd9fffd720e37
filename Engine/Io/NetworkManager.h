#pragma once
#include <cstdint>

#include "Engine/Io/PredictionMode.h"

namespace kesk::orn2::io {

// Gives replicated objects their network ids and descriptors. So far it holds only the settings the networkables
// read on the receiving side; start-up creates the one instance and shutdown deletes it.
class NetworkManager {
public:
    NetworkManager() = default;
    virtual ~NetworkManager() = default;
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    PredictionMode getGlobalPredictionMode() const { return m_globalPredictionMode; }
    void setGlobalPredictionMode(PredictionMode mode) { m_globalPredictionMode = mode; }
    uint32_t getInterpolationTime() const { return m_interpolationTime; }
    void setInterpolationTime(uint32_t ms) { m_interpolationTime = ms; }
    uint32_t getExtrapolationTime() const { return m_extrapolationTime; }
    void setExtrapolationTime(uint32_t ms) { m_extrapolationTime = ms; }
    bool getDumpNetworkDebugStats() const { return m_dumpNetworkDebugStats; }
    void setDumpNetworkDebugStats(bool on) { m_dumpNetworkDebugStats = on; }

private:
    uint32_t m_interpolationTime = 100;
    uint32_t m_extrapolationTime = 1200;
    PredictionMode m_globalPredictionMode = PMLinear;
    bool m_dumpNetworkDebugStats = false;
};

extern NetworkManager* networkManager;

}  // namespace kesk::orn2::io
