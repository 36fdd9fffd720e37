/*
 * Builds the path of a compiled AI mesh and reads its triangles into memory. The whole body is
 * read in one call into a zeroed buffer and then decoded corner by corner.
 */
#include "AI/PathFinding/AIMeshFile.h"

#include <cstring>

#include "AI/PathFinding/AIMeshLoader.h"
#include "Engine/Core/IFileSystem.h"
#include "Engine/Core/StreamHolder.h"

namespace kesk::vd::ai {

namespace aimeshfile {
namespace {

constexpr uint32_t c_triangleBytes = 36;

// Put together byte by byte, so the result does not depend on the machine's byte order; memcpy
// then reinterprets the bits without breaking aliasing rules.
float floatAt(const uint8_t* bytes) {
    const uint32_t bits =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace
}  // namespace aimeshfile

std::string aiMeshFilePath(const std::string& meshFile) { return "AIMeshes/" + aiMeshNameOf(meshFile) + ".aim"; }

bool readAIMeshFile(const std::string& path, std::vector<AIMeshTriangle>& out) {
    out.clear();
    orn2::io::StreamHolder file;
    if (!file.open(path, orn2::io::FDOpenExisting, orn2::io::FARead, 0)) return false;
    uint8_t countBytes[2];
    if (file.read(countBytes, 2) != 2) return false;
    // The low byte comes first: bytes 2 and 1 give 2 + 256 = 258 triangles, so 9288 bytes follow.
    const uint32_t count = uint32_t(countBytes[0]) | uint32_t(countBytes[1]) << 8;
    // Zero-filled first: what a short file does not give stays zero.
    std::vector<uint8_t> bytes(size_t(count) * aimeshfile::c_triangleBytes, 0);
    if (!bytes.empty()) file.read(bytes.data(), uint32_t(bytes.size()));
    out.resize(count);
    for (uint32_t t = 0; t < count; ++t)
        for (uint32_t c = 0; c < 3; ++c) {
            // Corner 1 of triangle 2 starts at 2 * 36 + 12 = byte 84.
            const uint8_t* corner = &bytes[size_t(t) * aimeshfile::c_triangleBytes + c * 12];
            out[t].corners[c] = orn2::Vec3(aimeshfile::floatAt(corner), aimeshfile::floatAt(corner + 4),
                                           aimeshfile::floatAt(corner + 8));
        }
    return true;
}

}  // namespace kesk::vd::ai
