#pragma once
#include <string>

namespace kesk::vd {

// The one folder below which files received from clients are written, relative to the server's working folder
// unless absolute. Server configuration, never taken from a peer.
constexpr const char* c_defaultDownloadFolder = "downloads";
void setDownloadFolder(const std::string& folder);
const std::string& getDownloadFolder();

// A file name received from a peer, made into the path it may be written at: below `folder`, with '\\' read as
// '/', only letters, digits, '.', '_', '-' and '/', and no empty, "." or ".." component. False (and `resolved`
// left alone) for any other name.
bool resolveDownloadPath(const std::string& name, const std::string& folder, std::string& resolved);

}  // namespace kesk::vd
