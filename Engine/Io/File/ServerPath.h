#pragma once
#include <string>

namespace kesk::orn2::io {

// Paths that arrive from outside the process (remote console lines, client requests) may only name files
// inside the server's folder. Turns every '\\' into '/' and refuses absolute paths and any ".." component.
// On success `resolved` holds the path to use; on refusal it is left alone.
bool resolveServerRelativePath(const std::string& path, std::string& resolved);

}  // namespace kesk::orn2::io
