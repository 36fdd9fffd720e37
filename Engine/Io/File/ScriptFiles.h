#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/RefPtr.h"
#include "Engine/Io/File/IMemStream.h"

namespace kesk::orn2::io {

// A memory stream made through the class manager; null without one or when it makes none.
RefPtr<IMemStream> createMemStream();

// Writes the bytes under a temporary name beside `path` and renames it over `path`, so a failed write never
// leaves half a file; false, with the temporary removed, when any step fails.
bool replaceFileWith(const std::string& path, const uint8_t* data, uint32_t size);

}  // namespace kesk::orn2::io
