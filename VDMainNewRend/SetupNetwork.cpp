#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

// The network start is not built yet: no game is created and nothing is hosted, so the run goes on to its end.
bool Setup::startNetwork() { return true; }

}  // namespace kesk::vd
