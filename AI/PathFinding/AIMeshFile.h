#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// One triangle of a compiled AI mesh: its three corners in order.
struct AIMeshTriangle {
    orn2::Vec3 corners[3];
};

// The compiled AI mesh of a mesh file stem: "AIMeshes/" + the AI mesh name (see `aiMeshNameOf`) + ".aim".
std::string aiMeshFilePath(const std::string& meshFile);

// Reads a compiled AI mesh through the file manager: a u16 triangle count, then per triangle three corners of
// three 32-bit floats, little-endian (36 bytes a triangle), and nothing after. A file shorter than its count
// says leaves the triangles it lacks at zero. False, with no triangles, when it does not open or holds no count.
// The AI templates' cover meshes read this file.
bool readAIMeshFile(const std::string& path, std::vector<AIMeshTriangle>& out);

}  // namespace kesk::vd::ai
