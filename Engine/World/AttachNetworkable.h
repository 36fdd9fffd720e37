#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObject;
class INetworkable;

constexpr uint32_t IID_INetworkableInfoBinder = 50032;

// What attachNetworkable asks of the networkable-info manager, which answers it through its queryInterface: the
// info of that name and its base priority go into the networkable; false, storing nothing, for a name it does
// not know.
class INetworkableInfoBinder : public IBase {
public:
    virtual bool bindNetworkableInfo(INetworkable* networkable, const std::string& infoName) = 0;

protected:
    ~INetworkableInfoBinder() override = default;
};

// Gives the object a new replication component of the class, described by its template's networkable info.
// True when the template names no info (nothing is attached); false when the info or the component cannot be had.
bool attachNetworkable(IObject* object, uint32_t networkableClassId);

}  // namespace kesk::orn2::world
