#include <cstdio>

#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

// The game start is not built yet: start-up ends here, and the run goes straight to its shutdown.
bool Setup::startGame() {
    std::fputs("vd2740_lnxded: the game start is not built yet\n", stderr);
    return false;
}

}  // namespace kesk::vd
