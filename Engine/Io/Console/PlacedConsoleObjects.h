#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <utility>

#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2 {

// The category the commands of one section are built under.
struct ConsoleSection {
    const char* objectName;
    int32_t accessMask;
};

// A module's commands kept by place: their section, then their row within it. The list they make has that order
// whatever the order in which the files that build them are initialised, so which of several commands of one
// name the console finds first follows from their places alone. A module keeps one in a function-local static so
// that every file can reach it during static initialisation.
class PlacedConsoleObjects {
public:
    explicit PlacedConsoleObjects(std::span<const ConsoleSection> sections) : m_sections(sections) {}
    PlacedConsoleObjects(const PlacedConsoleObjects&) = delete;
    PlacedConsoleObjects& operator=(const PlacedConsoleObjects&) = delete;

    // The list to build the command of that place into. It opens the section's category first, so the command
    // takes the section's object name and access mask. A place given twice keeps its commands in build order.
    ConsoleObjectList& at(int32_t section, int32_t row);
    // Every placed command: sections in order, each in row order.
    const ConsoleObjectList& list();
    // The place a command was built at; false for a command that was not placed here.
    bool placeOf(const ConsoleObject* command, int32_t& section, int32_t& row) const;

private:
    std::span<const ConsoleSection> m_sections;
    std::map<std::pair<int32_t, int32_t>, ConsoleObjectList> m_places;
    ConsoleObjectList m_list;
    bool m_listCurrent = true;
};

}  // namespace kesk::orn2
