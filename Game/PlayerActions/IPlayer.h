#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::vd {

class ActionBuffer;

// The player as a client connection sees it: where its actions go, whether a remote peer drives it, and the ping
// the connection measures for it. The game's player class implements it.
class IPlayer : public orn2::IBase {
public:
    virtual bool isRemote() const = 0;
    virtual void setRemote(bool remote) = 0;
    virtual int32_t getPing() const = 0;
    virtual void setPing(int32_t milliseconds) = 0;
    virtual ActionBuffer& getActionBuffer() = 0;

protected:
    ~IPlayer() override = default;
};

}  // namespace kesk::vd
