#pragma once
#include <string>

namespace kesk::orn2::geom {
class ICollisionMesh;
class IGeometry;
}  // namespace kesk::orn2::geom

namespace kesk::vd::ai {

class IAIMeshLoader;

// The one loader while search maps are built; null at every other time.
inline IAIMeshLoader* aiMeshLoader = nullptr;

// Finds the simplified collision shape (the AI mesh) kept beside an object's visual mesh, which map building cuts
// in place of the object's own collision mesh. Its construction takes the global pointer and its destruction
// clears it.
class IAIMeshLoader {
public:
    IAIMeshLoader() { aiMeshLoader = this; }
    virtual ~IAIMeshLoader() {
        if (aiMeshLoader == this) aiMeshLoader = nullptr;
    }
    IAIMeshLoader(const IAIMeshLoader&) = delete;
    IAIMeshLoader& operator=(const IAIMeshLoader&) = delete;

    // The AI mesh of a geometry made from a standard mesh template; null for any other geometry or when the AI
    // mesh cannot be loaded.
    virtual orn2::geom::ICollisionMesh* getAIMesh(orn2::geom::IGeometry* geometry) = 0;
    // The AI mesh "AIMeshes/" + name + ".sm"; names are case-sensitive.
    virtual orn2::geom::ICollisionMesh* getAIMesh(const std::string& name) = 0;
    // Releases every mesh held; true.
    virtual bool clear() = 0;
};

}  // namespace kesk::vd::ai
