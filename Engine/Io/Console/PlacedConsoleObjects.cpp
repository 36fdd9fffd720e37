/*
 * Files commands under section and row keys in an ordered map and flattens them into one list on
 * demand, rebuilding it only after a place has been asked for.
 */
#include "Engine/Io/Console/PlacedConsoleObjects.h"

namespace kesk::orn2 {

ConsoleObjectList& PlacedConsoleObjects::at(int32_t section, int32_t row) {
    if (section >= 0 && static_cast<size_t>(section) < m_sections.size())
        setConsoleCategory(m_sections[section].objectName, m_sections[section].accessMask);
    // The caller adds through the returned reference, unseen from here, so handing it out already
    // counts as a change.
    m_listCurrent = false;
    return m_places[{section, row}];
}

const ConsoleObjectList& PlacedConsoleObjects::list() {
    if (!m_listCurrent) {
        m_list.clear();
        for (const auto& [place, commands] : m_places) m_list.insert(m_list.end(), commands.begin(), commands.end());
        m_listCurrent = true;
    }
    return m_list;
}

bool PlacedConsoleObjects::placeOf(const ConsoleObject* command, int32_t& section, int32_t& row) const {
    for (const auto& [place, commands] : m_places) {
        for (const ConsoleObject* placed : commands) {
            if (placed != command) continue;
            section = place.first;
            row = place.second;
            return true;
        }
    }
    return false;
}

}  // namespace kesk::orn2
