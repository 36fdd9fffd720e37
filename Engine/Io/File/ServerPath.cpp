/*
 * Normalizes a path's separators, then checks it one component at a time.
 */
#include "Engine/Io/File/ServerPath.h"

#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::io {

bool resolveServerRelativePath(const std::string& path, std::string& resolved) {
    const std::string slashed = withNormalizedSeparators(path, '/');
    if (!slashed.empty() && slashed.front() == '/') return false;
    // Using <= also visits a last, empty component. Only whole components count: "a/../b" is
    // refused, "a..b/c" passes.
    for (size_t start = 0; start <= slashed.size();) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos) end = slashed.size();
        if (slashed.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    resolved = slashed;
    return true;
}

}  // namespace kesk::orn2::io
