#pragma once
#include <cstdint>

#include "Engine/Core/IStream.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IPersist = 2;
constexpr uint32_t IID_IStreamPersist = 0x53CE75FE;

// An object that reads and writes its whole state as a binary stream; the mesh files embed such streams after the
// class id. `load` is meant for a fresh object and answers false for a stream it cannot take whole, after which
// the object is only fit for release.
class IStreamPersist : public world::IPersist {
public:
    virtual bool load(io::IStream& stream) = 0;
    virtual bool save(io::IStream& stream) = 0;
    virtual bool isValid() = 0;
};

}  // namespace kesk::orn2::geom
