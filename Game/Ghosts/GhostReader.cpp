/*
 * Applies the ghost part of a received packet to the local objects. readPacket takes the tick, the
 * entry count and the control flag, then the control object, then the ghost entries; a false from
 * either helper makes it give up through failRead. The control object has to come first: its
 * position becomes the stream's reference, and its network id is what a later removal is checked
 * against. Updates of both kinds compare the bits they consumed with the size sent, so a misread
 * stops the packet instead of shifting everything behind it.
 */
#include "Engine/Core/LogMessage.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ObjectTreeWalkers.h"
#include "Game/Ghosts/GhostManager.h"

// The client's side of the ghost part. Every size comes from the sender and is checked against the data before
// anything is read or skipped by it.
namespace kesk::vd {

using orn2::io::BitStream;
using orn2::io::NetworkManager;
using orn2::world::IObject;
using orn2::world::NetworkableBase;
using orn2::world::NetworkableObjectBase;

namespace {

NetworkableObjectBase* objectPart(orn2::world::INetworkable* networkable) {
    // The query hands back an IBase pointer, so it is cast to the interface asked for first and
    // only then down to the class. The second cast is unchecked and requires that whatever answers
    // this interface derives from NetworkableObjectBase.
    orn2::IBase* part = networkable ? networkable->queryInterface(orn2::world::IID_INetworkableObject) : nullptr;
    return part ? static_cast<NetworkableObjectBase*>(static_cast<orn2::world::INetworkableObject*>(part)) : nullptr;
}

IObject* rootOf(IObject* object) {
    while (object && object->m_parent) object = object->m_parent;
    return object;
}

}  // namespace

// Clears the stream's own error and reference and keeps the failure in the manager's error state
// instead. Nothing is rolled back: entries applied before the failure stay applied, and m_bitsRead
// keeps its earlier value.
bool GhostManager::failRead(BitStream& stream) {
    stream.m_errorFlag = false;
    stream.m_errorCode = BitStream::ErrorNone;
    stream.clearReference();
    setErrorState(c_SMReceiveError);
    return false;
}

bool GhostManager::readPacket(BitStream& stream) {
    if (m_side == Side::Server) {
        // Clients send no ghosts; a packet that claims to is not one of theirs.
        VD_LOG(orn2::c_DTWarning) << "Ghost part from connection " << m_connectionId << " cannot be read here";
        return failRead(stream);
    }
    const uint32_t start = stream.getBitPosition();
    if (stream.getBitsLeft() < c_headerBits) return failRead(stream);
    const uint32_t tick = stream.readBits(32);
    const uint32_t entries = stream.readBits(8);
    const bool control = stream.readBool();
    if (stream.m_errorFlag) return failRead(stream);
    m_packetTick = tick;
    m_packetTime = tick / c_ticksPerSecond;
    stream.clearReference();
    // Without a control object in the packet, m_controlNetworkId keeps the id from an earlier one,
    // and the entries are read with no reference set.
    if (control && (!readControlObject(stream) || stream.m_errorFlag)) return failRead(stream);
    for (uint32_t i = 0; i < entries; ++i)
        if (!readGhostEntry(stream)) return failRead(stream);
    stream.clearReference();
    m_bitsRead = stream.getBitPosition() - start;
    return true;
}

bool GhostManager::readControlObject(BitStream& stream) {
    const uint32_t size = stream.readBits(c_controlSizeBits);
    if (stream.m_errorFlag) return false;
    // The size counts from the input number onward, not from the size field itself, which is why
    // start is taken after this check.
    if (size > stream.getBitsLeft()) {
        VD_LOG(orn2::c_DTWarning) << "Size differs bits read " << stream.getBitsLeft() << " indicated size " << size;
        return false;
    }
    const uint32_t start = stream.getBitPosition();
    const int32_t inputNumber = stream.readSignedInt(32);
    const bool hit = stream.readBool();
    // The position always goes raw: it is the reference of everything after it.
    const uint32_t sizeClass = stream.readBits(2);
    const orn2::Vec3 position = stream.readRawVec3();
    const uint32_t networkId = stream.readBits(16);
    // Only size class 0 is accepted, matching the raw read above; the error flag is tested here
    // once for all the fields since the size.
    if (stream.m_errorFlag || sizeClass != 0) return false;
    stream.setReference(position);
    NetworkManager* manager = net();
    NetworkableDescriptor* descriptor = manager ? manager->getDescriptor(uint16_t(networkId)) : nullptr;
    if (!descriptor) {
        VD_LOG(orn2::c_DTWarning) << "Control object not found!!! id " << networkId;
        return false;
    }
    const bool delta = stream.readBool();
    // The slot, 0 to 7, names a baseline: a full update is saved into it after reading, and a
    // delta update is read against what it holds.
    const uint32_t slot = stream.readBits(3);
    if (stream.m_errorFlag) return false;
    // A control object the client did not follow before starts its history over.
    const bool resetState = networkId != m_controlNetworkId;
    // Must follow the comparison above, or resetState would always be false. The new id stays even
    // if the rest of the read fails.
    m_controlNetworkId = uint16_t(networkId);
    const float timeStamp = float(1000.0 * m_packetTime);
    if (!delta) {
        manager->readDescriptor(stream, descriptor, timeStamp, resetState, true);
        if (stream.m_errorFlag) return false;
        if (!manager->saveStates(m_baselines[slot], descriptor)) {
            VD_LOG(orn2::c_DTWarning) << "Failed to get baseLine";
            return false;
        }
    } else {
        manager->readDescriptorDelta(stream, descriptor, &m_baselines[slot], timeStamp, resetState, true);
        if (stream.m_errorFlag) return false;
    }
    const uint32_t bitsRead = stream.getBitPosition() - start;
    // With an indicated size of 300 and only 290 bits read, going on would start the next entry 10
    // bits early, so the packet fails.
    if (bitsRead != size) {
        VD_LOG(orn2::c_DTWarning) << "Size differs bits read " << bitsRead << " indicated size " << size;
        return false;
    }
    // Stored only once the whole control object has been read and its size agrees, so a failed
    // read leaves the previous input number and hit flag in place.
    m_lastReadInputNumber = inputNumber;
    m_hitIndication = hit;
    return true;
}

bool GhostManager::readGhostEntry(BitStream& stream) {
    const uint32_t state = stream.readBits(2);
    const auto networkId = uint16_t(stream.readBits(16));
    if (stream.m_errorFlag) return false;
    NetworkManager* manager = net();
    NetworkableDescriptor* descriptor = manager ? manager->getDescriptor(networkId) : nullptr;
    switch (state) {
        // State 0 carries nothing beyond the state and network id, 18 bits in all, and changes
        // nothing.
        case 0: return true;
        case c_ghostLive: {
            bool full = stream.readBool();
            const uint32_t size = stream.readBits(c_entrySizeBits);
            if (stream.m_errorFlag || size > stream.getBitsLeft()) return false;
            // An id with no descriptor here is not an error: its body is skipped by the size sent,
            // so the next entry still starts at the right bit.
            if (!descriptor) return stream.skipBits(size);
            auto* first = static_cast<NetworkableBase*>(descriptor->first());
            // A cleared ghost flag means the object was not being followed, either yet or since a
            // removal. It is enabled again and full is forced on, whatever the sender's bit said,
            // before its state is read.
            if (first && !first->getGhostFlag()) {
                orn2::world::enableGhostObject(manager->getObject(networkId));
                first->setGhostFlag(true);
                full = true;
            }
            const uint32_t start = stream.getBitPosition();
            manager->readDescriptor(stream, descriptor, float(1000.0 * m_packetTime), full, false);
            if (stream.m_errorFlag) return false;
            if (stream.getBitPosition() - start != size) {
                VD_LOG(orn2::c_DTWarning) << "Ghost update of network id " << networkId << " read "
                                          << stream.getBitPosition() - start << " bits of " << size;
                return false;
            }
            return true;
        }
        case c_ghostRemoved: {
            if (!descriptor) return true;
            auto* first = static_cast<NetworkableBase*>(descriptor->first());
            IObject* object = manager->getObject(networkId);
            // A part of another object goes with its root; the client's own vehicle stays while it is in it.
            if (object && !object->m_parent) {
                NetworkableObjectBase* part = objectPart(first);
                const bool controlled = part && part->getControllingPlayer() >= 0;
                IObject* own = rootOf(manager->getObject(m_controlNetworkId));
                // Disabling needs all three: no player controls the object, the control object's
                // root is known, and that root is another object. If the control object cannot be
                // found, nothing is disabled.
                if (!controlled && own && own != object) orn2::world::disableGhostObject(object);
            }
            // Cleared even when the object was left enabled, so the next live entry takes the
            // enabling path and is read as full.
            if (first) first->setGhostFlag(false);
            return true;
        }
        default:
            VD_LOG(orn2::c_DTWarning) << "Ghost entry of network id " << networkId << " has state " << state;
            return false;
    }
}

}  // namespace kesk::vd
