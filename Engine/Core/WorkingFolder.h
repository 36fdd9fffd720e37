#pragma once
#include <string>

namespace kesk::orn2 {

// The text of the "+workingFolder" option, empty when it is not given: the folder the offline light sampling of
// meshes writes its light maps below. Start-up sets it as it parses its options.
inline std::string workingFolder;

}  // namespace kesk::orn2
