// File names received from peers for downloads, made into paths below the download folder. A name that is
// accepted must come out below the folder, with no component that climbs or names the folder itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Game/Downloads/DownloadPath.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The input's promise, checked on every accepted name independently of how the resolver works.
bool staysBelow(const std::string& resolved, const std::string& folder) {
    if (resolved.compare(0, folder.size() + 1, folder + "/") != 0) return false;
    size_t start = folder.size() + 1;
    while (start <= resolved.size()) {
        size_t end = resolved.find('/', start);
        if (end == std::string::npos) end = resolved.size();
        const std::string part = resolved.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    for (char c : resolved.substr(folder.size() + 1)) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '_' || c == '-' || c == '/';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vdfuzz::installLogSinks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    for (const char* folder : {"downloads", "/srv/vd/downloads"}) {
        std::string resolved = "untouched";
        if (kesk::vd::resolveDownloadPath(name, folder, resolved)) {
            if (!staysBelow(resolved, folder)) __builtin_trap();
        } else if (resolved != "untouched") {
            __builtin_trap();
        }
    }
    return 0;
}
