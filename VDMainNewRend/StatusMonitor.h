#pragma once

namespace kesk::vd {

// The full-screen status screen on the terminal. Not built yet: the object takes nothing over and draws nothing.
class StatusMonitor {
public:
    StatusMonitor() = default;
    ~StatusMonitor() = default;
    StatusMonitor(const StatusMonitor&) = delete;
    StatusMonitor& operator=(const StatusMonitor&) = delete;
};

}  // namespace kesk::vd
