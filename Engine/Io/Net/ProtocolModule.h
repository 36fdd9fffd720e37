#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::io {

// The module of the network server: registers "kesk.orn2.io.NetServer.Standard".
class ProtocolModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;

protected:
    ~ProtocolModule() override = default;
};

}  // namespace kesk::orn2::io
