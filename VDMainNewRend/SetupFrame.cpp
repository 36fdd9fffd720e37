#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

// The frame loop is not built yet: no frame runs.
bool Setup::frame() { return false; }

}  // namespace kesk::vd
