/*
 * Turns a file name sent by a peer into a path below one folder. The name is made relative first,
 * then checked character by character and component by component, and joined to the folder last,
 * so a refused name leaves `resolved` untouched.
 */
#include "Game/Downloads/DownloadPath.h"

#include "Engine/Io/File/ServerPath.h"

namespace kesk::vd {

namespace {

std::string& downloadFolder() {
    static std::string folder = c_defaultDownloadFolder;
    return folder;
}

bool allowedCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == '/';
}

}  // namespace

void setDownloadFolder(const std::string& folder) { downloadFolder() = folder; }

const std::string& getDownloadFolder() { return downloadFolder(); }

bool resolveDownloadPath(const std::string& name, const std::string& folder, std::string& resolved) {
    std::string relative;
    if (name.empty() || !orn2::io::resolveServerRelativePath(name, relative)) return false;
    for (char c : relative) {
        if (!allowedCharacter(c)) return false;
    }
    // `<=` lets the loop reach the empty component after a trailing slash: for "a/" the second
    // pass starts at 2, finds length 0 and refuses the name.
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const size_t length = end - start;
        if (length == 0 || (length == 1 && relative[start] == '.')) return false;
        start = end + 1;
    }
    std::string base = folder.empty() ? std::string(".") : folder;
    if (base.back() != '/') base += '/';
    resolved = base + relative;
    return true;
}

}  // namespace kesk::vd
