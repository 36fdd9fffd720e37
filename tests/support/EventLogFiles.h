#pragma once
// The event log a server wrote below its installation, a file's bytes as they stand, and the log's records.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vdtest {

inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The first "ev_" file of the sample mod's log folder; empty when there is none.
inline std::filesystem::path eventLogOf(const std::filesystem::path& installRoot) {
    const std::filesystem::path folder = installRoot / "mods/vd2740/logs";
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("ev_", 0) == 0) return entry.path();
    return std::filesystem::path();
}

// One record of an uncompressed event log: its name, its time stamp and its parameters by name.
struct LoggedEvent {
    std::string name;
    double time = 0.0;
    std::map<std::string, std::string> params;
    std::string param(const std::string& key) const {
        const auto found = params.find(key);
        return found == params.end() ? std::string() : found->second;
    }
};

// The log's closed records in order; one still being written is left out.
inline std::vector<LoggedEvent> eventsOf(const std::string& log) {
    std::vector<LoggedEvent> events;
    const std::string head = "<vd:event name=\"";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        const size_t end = log.find("</vd:event>", at);
        if (end == std::string::npos) break;
        const std::string entry = log.substr(at, end - at);
        LoggedEvent event;
        event.name = entry.substr(head.size(), entry.find('"', head.size()) - head.size());
        const size_t stamp = entry.find("timestamp=\"");
        if (stamp != std::string::npos) event.time = std::strtod(entry.c_str() + stamp + 11, nullptr);
        const std::string key = " name=\"";
        for (size_t p = entry.find("<vd:param"); p != std::string::npos; p = entry.find("<vd:param", p + 1)) {
            const size_t name = entry.find(key, p) + key.size();
            const size_t value = entry.find('>', name) + 1;
            event.params[entry.substr(name, entry.find('"', name) - name)] =
                entry.substr(value, entry.find('<', value) - value);
        }
        events.push_back(event);
    }
    return events;
}

// What a drive's log lacks or holds that it should not: no round begun, or a vehicle destroyed; a line each.
inline std::string roundWithoutWrecksFaults(const std::string& log) {
    std::ostringstream faults;
    bool roundLogged = false;
    for (const LoggedEvent& event : eventsOf(log)) {
        roundLogged = roundLogged || event.name == "roundInit";
        if (event.name == "destroyVehicle") faults << "the log has the " << event.param("vehicle") << " destroyed\n";
    }
    if (!roundLogged) faults << "the event log has no round\n";
    return faults.str();
}

}  // namespace vdtest
