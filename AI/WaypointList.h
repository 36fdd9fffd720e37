#pragma once

namespace kesk::vd::ai {

// A bot's movement order as a list of waypoints; the bot owns its list and deletes the one it replaces.
//
// Seam: the list kinds (the empty list the bot takes at each behaviour set-up among them), their urgency and
// their flags come with the waypoint lists (#110); until then a bot's set-up leaves it without a list.
class WaypointList {
public:
    virtual ~WaypointList() = default;
};

}  // namespace kesk::vd::ai
