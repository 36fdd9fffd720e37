/*
 * Supplies one row of settings per connection type, in the order of the enum: row 4,
 * CTCable256Kbps, gives update rate 20 and packet size limit 512.
 */
#include "Game/ClientConnection/ConnectionType.h"

namespace kesk::vd {

ConnectionTypeSettings connectionTypeTable[CTNumTypes] = {
    {{10, 4, 160, 260, 200, 200}},   // CTConnecting
    {{10, 4, 160, 260, 200, 200}},   // CTModem28Kbps
    {{30, 10, 160, 350, 200, 200}},  // CTModem56Kbps
    {{30, 20, 320, 400, 200, 200}},  // CTCable128Kbps
    {{30, 20, 320, 512, 200, 200}},  // CTCable256Kbps
    {{30, 20, 320, 640, 200, 200}},  // CTLanT1
};

}  // namespace kesk::vd
