// Game events and the bit stream's readers fed with received bytes. The first byte picks the mode:
//   even: a packet's event list, each event a 7-bit type id and its fields, read as the event channel does and
//         then written out again the way a relayed event is;
//   odd:  a script of bit stream reads, each op byte choosing a reader and its widths, over the bytes after it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Game/GameEvents/GameEvent.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "fuzz/FuzzSupport.h"
#include "support/GameEventSystem.h"

namespace {

using kesk::orn2::io::BitStream;
using kesk::orn2::io::BitStreamPosition;

void readEvents(const uint8_t* data, size_t size) {
    // A stream over a buffer clears it, so the bytes are copied in afterwards, as a received payload is.
    BitStream in{uint32_t(size)};
    in.setData(data, uint32_t(size));
    in.setMode(BitStream::ModeRead);
    BitStream out(1500);
    while (in.getBitsLeft() >= kesk::vd::c_gameEventTypeBits) {
        const uint32_t type = in.readBits(kesk::vd::c_gameEventTypeBits);
        kesk::vd::GameEventMaker* maker = kesk::vd::findGameEventMaker(int(type));
        if (!maker) break;
        kesk::vd::GameEvent* event = maker->create();
        if (!event) break;
        auto* streamable = dynamic_cast<kesk::vd::StreamableEvent*>(event);
        const bool read = streamable && streamable->read(in);
        if (read) {
            BitStreamPosition before;
            out.savePosition(before);
            if (!streamable->write(out)) out.setPosition(before);
            if (kesk::vd::GameEvent* copy = maker->clone(*event)) delete copy;
        }
        delete event;
        if (!read) break;
    }
}

void readPrimitives(const uint8_t* data, size_t size) {
    // Ops first, then the stream: the op count comes from the second byte.
    vdfuzz::Reader ops(data, size);
    const size_t opCount = std::min<size_t>(ops.byte(), size > 1 ? size - 1 : 0);
    const std::string script = ops.bytes(opCount);
    const std::string payload = ops.rest();
    BitStream in{uint32_t(payload.size())};
    in.setData(payload.data(), uint32_t(payload.size()));
    in.setMode(BitStream::ModeRead);
    vdfuzz::Reader op(reinterpret_cast<const uint8_t*>(script.data()), script.size());
    kesk::orn2::Vec3 reference{1.0f, -2.0f, 3.0f};
    BitStreamPosition mark;
    while (!op.empty()) {
        const uint8_t code = op.byte();
        const uint32_t width = op.byte() % 33;
        const uint32_t floatWidth = width == 0 ? 1 : width;
        switch (code % 20) {
            case 0: in.readBits(width); break;
            case 1: in.readBool(); break;
            case 2: {
                const uint32_t a = op.byte() | uint32_t(op.byte()) << 8;
                const uint32_t b = op.byte() | uint32_t(op.byte()) << 8;
                in.readRanged(a, b);
                break;
            }
            case 3: in.readSignedInt(width); break;
            case 4: in.readUnitFloat(floatWidth); break;
            case 5: in.readSignedUnitFloat(floatWidth); break;
            case 6: in.readScaledFloat(floatWidth, 100.0f); break;
            case 7: in.readUnsignedScaledFloat(floatWidth, 2048.0f); break;
            case 8: in.readDirection(floatWidth); break;
            case 9: in.readQuaternion(floatWidth); break;
            case 10: in.readRawVec3(); break;
            case 11: reference = in.readDeltaVec3(reference, 0.01f); break;
            case 12: reference = in.readSmallDeltaVec3(reference, 0.05f); break;
            case 13: in.readVec3(0.1f); break;
            case 14: in.skipBits(width * 8); break;
            case 15: in.savePosition(mark); break;
            case 16: in.restorePosition(mark); break;
            case 17: in.markRollback(); break;
            case 18: in.rollback(); break;
            case 19: {
                char text[8];
                in.readBitsInto(text, width);
                break;
            }
        }
        if (in.m_errorFlag) {
            in.m_errorFlag = false;
            in.m_errorCode = BitStream::ErrorNone;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vdfuzz::installLogSinks();
    if (!vdtest::bringUpGameEventSystem()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        readPrimitives(data + 1, size - 1);
    else
        readEvents(data + 1, size - 1);
    return 0;
}
