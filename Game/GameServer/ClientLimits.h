#pragma once
#include <cstdint>

namespace kesk::vd {

// What one client may ask of the server: the paces of its requests that cost the other clients (per second, with
// a second's worth at once; 0 or less lifts a pace), the seconds it has to answer the join's challenge and how
// many connections of one address may wait for theirs (0 lifts either), and the bytes it may upload once it has
// joined, alone and with all clients of this process together. The defaults are beyond what a fair player does.
struct ClientLimits {
    float renameRate = 4.0f;
    float teamChangeRate = 4.0f;
    float voteRate = 1.0f;
    float chatRate = 10.0f;
    float radioRate = 4.0f;
    // A kit change makes a kit and takes network ids; a spawn request asks for a soldier with its kit.
    float kitChangeRate = 2.0f;
    float spawnRequestRate = 4.0f;
    float suicideRate = 1.0f;
    // The buttons' acts: entering or leaving (the rules allow one a second), changing seats, picking up a kit
    // (one in 2 s).
    float useRate = 2.0f;
    float seatChangeRate = 4.0f;
    float kitPickupRate = 1.0f;
    float joinTimeOut = 10.0f;
    int32_t maxJoiningPerAddress = 8;
    int32_t uploadQuota = 1 << 20;
    int32_t totalUploadQuota = 16 << 20;
};

}  // namespace kesk::vd
