/*
 * Creates the pool of network message objects on init and registers the network server's class for
 * the protocol module.
 */
#include "Engine/Io/Net/NetworkModule.h"

#include "Engine/Io/Net/NetServer.h"
#include "Engine/Io/Net/ProtocolModule.h"

namespace kesk::orn2::io {

IMemoryPool* networkMessagePool = nullptr;

bool NetworkModule::init() {
    // A repeated init gives up the earlier pool before its pointer is overwritten.
    if (networkMessagePool) networkMessagePool->release();
    networkMessagePool = createMemoryPool(c_messageSize, c_messageBlockBytes, 0, 0);
    return true;
}

void ProtocolModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_NetServer, "kesk.orn2.io.NetServer.Standard", &createObject<NetServer>});
}

}  // namespace kesk::orn2::io
