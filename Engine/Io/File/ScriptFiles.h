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

// The script an object that saves itself as console script writes, as text; empty when it writes nothing or
// no stream can be made.
template <typename Saveable>
std::string scriptTextOf(Saveable* saveable) {
    RefPtr<IMemStream> script = createMemStream();
    if (!saveable || !script) return std::string();
    saveable->saveAsScript(script.get());
    const uint32_t size = script->size();
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(script->getData()), size);
}

// That script into the file, whole or not at all (replaceFileWith).
template <typename Saveable>
bool saveScriptFile(const std::string& path, Saveable* saveable) {
    RefPtr<IMemStream> script = createMemStream();
    if (!saveable || !script) return false;
    saveable->saveAsScript(script.get());
    return replaceFileWith(path, script->getData(), script->size());
}

}  // namespace kesk::orn2::io
