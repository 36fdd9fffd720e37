#pragma once
#include <atomic>
#include <cstdint>

namespace kesk::vd::ai {

// The one rising count behind the revisions of what the path finding's validity answers read (a map's cells, the
// service's search types, the map geometry). Every change takes a number never handed out before, larger than
// all earlier ones, so the largest of the revisions an answer read changes exactly when one of them does. 0 is
// never handed out.
inline uint64_t nextMapRevision() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace kesk::vd::ai
