/*
 * Sends files and memory blocks to one connection as lists of small chunks, and puts together
 * those it receives. Queued items wait in m_pending; writePacket has nextChunk cut the front one
 * into chunks that fit the packet, and the channel keeps the written chunks until they are
 * delivered. In the other direction readPacket hands the lists to assembleList in sequence order,
 * which gathers one item at a time, and finished items wait in m_completed for popCompleted. An
 * item travels as a first chunk with its kind, total size and name, followed by continuation
 * chunks that hold the bytes.
 */
#include "Game/Downloads/DownloadManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Game/Downloads/DownloadPath.h"

namespace kesk::vd {

using orn2::c_DTWarning;
using orn2::io::BitStream;

namespace {

// Enough for any value of a chunk's m_length, which is a uint8_t.
constexpr uint32_t c_lengthBits = 8;
constexpr uint32_t c_sizeBits = 32;
// Flag and length of every chunk.
constexpr uint32_t c_chunkOverheadBits = 1 + c_lengthBits;

// A chunk that fails to read or write reports it by its return value, so the error must not stay
// on the stream, where a later check of the flag would take it for its own.
void clearError(BitStream& stream) {
    stream.m_errorFlag = false;
    stream.m_errorCode = BitStream::ErrorNone;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// DownloadChunkEvent

bool DownloadChunkEvent::write(BitStream& stream) const {
    // The flag bit tells the reader whether kind and total size follow; a continuation goes
    // straight on to its length.
    const bool first = m_continuation == 0;
    stream.writeBits(first ? 1 : 0, 1);
    if (first) {
        stream.writeRanged(m_kind, 0, c_downloadKindMax);
        stream.writeBits(m_totalSize, c_sizeBits);
    }
    stream.writeBits(m_length, c_lengthBits);
    if (m_length > 0 && !stream.m_errorFlag) stream.writeBitsFrom(m_data, uint32_t(m_length) * 8);
    if (stream.m_errorFlag || m_length > c_downloadChunkData) {
        clearError(stream);
        return false;
    }
    return true;
}

bool DownloadChunkEvent::read(BitStream& stream) {
    const bool first = stream.readBits(1) != 0;
    m_continuation = first ? 0 : 1;
    if (first) {
        m_kind = stream.readRanged(0, c_downloadKindMax);
        m_totalSize = stream.readBits(c_sizeBits);
    }
    const uint32_t length = stream.readBits(c_lengthBits);
    // A first chunk carries a name, which leaves room for its terminating zero in the item.
    const uint32_t limit = first && m_kind != c_downloadKindMemory ? c_downloadNameSize - 1 : c_downloadChunkData;
    // The length is checked before any payload is copied, so the bytes read cannot run past
    // m_data.
    if (stream.m_errorFlag || length > limit) {
        clearError(stream);
        return false;
    }
    m_length = uint8_t(length);
    if (length > 0 && !stream.readBitsInto(m_data, length * 8)) {
        clearError(stream);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// DownloadManager

DownloadManager::~DownloadManager() {
    m_channel.reset();
    // Completed events that nobody popped still belong to the manager.
    for (DownloadManagerEvent* event : m_completed) delete event;
}

// Only the name is kept here. The file is opened when its turn to be sent comes, so a missing file
// shows up as a logged drop in nextChunk and not as false from this call.
bool DownloadManager::queueFile(uint32_t kind, const std::string& name) {
    if (name.size() >= c_downloadNameSize || kind > c_downloadKindMax) return false;
    auto item = std::make_unique<DownloadItem>();
    item->m_kind = kind;
    std::memcpy(item->m_name, name.data(), name.size());
    m_pending.push_back(std::move(item));
    return true;
}

bool DownloadManager::queueData(const void* data, uint32_t size) {
    if (!data || size == 0) return false;
    auto item = std::make_unique<DownloadItem>();
    item->m_kind = c_downloadKindMemory;
    item->m_data.reset(new (std::nothrow) uint8_t[size]);
    if (!item->m_data) {
        VD_LOG_FATAL << "Failed to allocate memory for buffer";
        return false;
    }
    // The item keeps its own copy, so the caller may release its buffer as soon as this returns.
    std::memcpy(item->m_data.get(), data, size);
    item->m_size = size;
    item->m_loaded = true;
    m_pending.push_back(std::move(item));
    return true;
}

// Hands over the oldest completed event, which the caller must then delete; null when none waits.
DownloadManagerEvent* DownloadManager::popCompleted() {
    if (m_completed.empty()) return nullptr;
    DownloadManagerEvent* event = m_completed.front();
    m_completed.pop_front();
    return event;
}

// Writes the chunk whole or not at all: a chunk that does not fit is rolled back, so the chunks
// before it still form a valid part. New and resent chunks both go through here.
bool DownloadManager::writeChunk(BitStream& stream, const DownloadChunkEvent& chunk) {
    stream.markRollback();
    if (!chunk.write(stream)) {
        stream.rollback();
        return false;
    }
    stream.clearRollback();
    return true;
}

// Reads the whole file into memory, so later chunks are cut from m_data and the file does not stay
// open between packets. An empty file counts as loaded with no buffer and size 0. On failure the
// caller drops the item.
bool DownloadManager::loadItem(DownloadItem& item) {
    const std::string name(item.m_name);
    orn2::io::INonlinearStream* file =
        orn2::io::fileManager ? orn2::io::fileManager->open(name, orn2::io::FDOpenExisting, orn2::io::FARead, 0)
                              : nullptr;
    if (!file) {
        VD_LOG(c_DTWarning) << "Download of \"" << name << "\" dropped: the file cannot be opened";
        return false;
    }
    const uint32_t size = file->size();
    bool ok = size <= c_maxTransferSize;
    if (!ok) VD_LOG(c_DTWarning) << "Download of \"" << name << "\" dropped: " << size << " bytes is too large";
    if (ok && size > 0) {
        item.m_data.reset(new (std::nothrow) uint8_t[size]);
        if (!item.m_data) {
            VD_LOG_FATAL << "Failed to allocate memory for buffer";
            ok = false;
        } else if (file->read(item.m_data.get(), size) != size) {
            VD_LOG(c_DTWarning) << "Download of \"" << name << "\" dropped: the file could not be read whole";
            ok = false;
        }
    }
    file->release();
    if (!ok) {
        item.m_data.reset();
        return false;
    }
    item.m_size = size;
    item.m_loaded = true;
    return true;
}

void DownloadManager::finishSendItem() {
    // m_sendItem points into the front entry of m_pending, so it is cleared before that entry is
    // destroyed.
    m_sendItem = nullptr;
    m_sendOffset = 0;
    m_pending.pop_front();
}

// Cuts the next chunk from the current item, or starts the next pending one, and writes it to the
// stream. Null means that nothing is left to send or nothing more fits; the caller then closes its
// list with what it already holds.
DownloadChunkEvent* DownloadManager::nextChunk(BitStream& stream) {
    auto* chunk = new DownloadChunkEvent;
    if (!chunk) return nullptr;
    bool first = false;
    if (!m_sendItem) {
        // An item whose file cannot be read is dropped, and the next one gets its turn.
        for (;;) {
            if (m_pending.empty()) {
                delete chunk;
                return nullptr;
            }
            DownloadItem& candidate = *m_pending.front();
            // A file may already be loaded here: when its first chunk did not fit an earlier
            // packet, the item stayed at the front with its data.
            if (candidate.m_kind == c_downloadKindMemory || candidate.m_loaded || loadItem(candidate)) break;
            m_pending.pop_front();
        }
        m_sendItem = m_pending.front().get();
        m_sendOffset = 0;
        first = true;
        chunk->m_continuation = 0;
        chunk->m_kind = m_sendItem->m_kind;
        chunk->m_totalSize = m_sendItem->m_size;
        if (m_sendItem->m_kind != c_downloadKindMemory) {
            const size_t n = strnlen(m_sendItem->m_name, c_downloadNameSize - 1);
            std::memcpy(chunk->m_data, m_sendItem->m_name, n);
            chunk->m_length = uint8_t(n);
        }
    } else {
        chunk->m_continuation = 1;
        const uint32_t bitsLeft = stream.getBitsLeft();
        // With 100 bits left, 9 go to flag and length and the other 91 hold 11 whole bytes. Below
        // 17 bits there is no room for even one byte, the length becomes 0 and the list ends.
        const uint32_t room = bitsLeft > c_chunkOverheadBits ? (bitsLeft - c_chunkOverheadBits) / 8 : 0;
        const uint32_t length = std::min({c_downloadChunkData, room, m_sendItem->m_size - m_sendOffset});
        if (length == 0) {
            delete chunk;
            return nullptr;
        }
        std::memcpy(chunk->m_data, m_sendItem->m_data.get() + m_sendOffset, length);
        chunk->m_length = uint8_t(length);
    }

    bool written = writeChunk(stream, *chunk);
    // The byte limit may lie beyond the stream's buffer, which then ends the packet first: smaller pieces may still
    // fit.
    while (!written && !first && chunk->m_length > 1) {
        // A length of 200 is tried as 100, 50, 25 and so on down to 1. First chunks are left out
        // of this, because their payload is the name, which must arrive whole.
        chunk->m_length = uint8_t(chunk->m_length / 2);
        written = writeChunk(stream, *chunk);
    }
    if (!written) {
        delete chunk;
        // The item starts over with its first chunk in a later packet.
        if (first) m_sendItem = nullptr;
        return nullptr;
    }
    // The offset moves by what was written, after any halving, so the next chunk starts at the
    // first byte not yet sent. A lost chunk is sent again from the channel's list and not from the
    // item.
    if (!first) m_sendOffset += chunk->m_length;
    // Also true right after the first chunk of an empty item, as 0 >= 0, so no continuation
    // follows it. The item can go while its chunks are still in flight, because each chunk holds
    // its own copy of the bytes.
    if (m_sendOffset >= m_sendItem->m_size) finishSendItem();
    return chunk;
}

// The header bits are reserved first and written last, since the chunk count is known only once
// the list is filled. Until recordSent runs, the list in `out` belongs to no one else, so nothing
// between may return early.
int32_t DownloadManager::writePacket(BitStream& stream, PacketRecord& record, uint32_t budget) {
    PacketPartWriter part(stream, budget);
    if (!part.reserveHeader(c_headerBits)) return 0;

    auto fill = [&](GameEventList& list) {
        while (list.count() < c_maxListChunks) {
            DownloadChunkEvent* chunk = nextChunk(stream);
            if (!chunk) break;
            list.append(chunk);
        }
    };
    ReliableListChannel::Outgoing out;
    // A lost list goes before new chunks and must fit as a whole. The lists of this channel hold
    // nothing but DownloadChunkEvent objects, which is what makes the cast valid.
    const auto next = m_channel.writeNext(
        [&](GameEvent* chunk) { return writeChunk(stream, *static_cast<DownloadChunkEvent*>(chunk)); },
        m_sendItem || !m_pending.empty(), fill, out);
    if (next != ReliableListChannel::NextResult::List) {
        // Gives back the reserved header bits too, so the packet looks as if this manager had not
        // written.
        part.discard();
        // A lost list must go out before anything newer and cannot: the connection abandons the packet.
        if (next == ReliableListChannel::NextResult::Failed) setErrorState(c_SMSendError);
        return 0;
    }

    record.m_header.m_chunkCount = uint8_t(out.m_list->count());
    record.m_header.m_chunkSequence = uint8_t(out.m_sequence);
    part.seekHeader();
    stream.writeBits(out.m_list->count(), 8);
    stream.writeBits(uint32_t(out.m_sequence), c_sequenceBits);
    const int32_t grown = part.finish();

    m_channel.recordSent(out.m_sequence, out.m_list, out.m_resend);
    return grown;
}

// The record is not needed, as the channel pairs each notice with its oldest list in flight.
void DownloadManager::packetNotify(const PacketRecord&, bool delivered) {
    m_channel.packetNotify(delivered, m_connectionId);
}

// Returns false so that a failing read can clear the stream, log the reason and set the error
// state in one return statement.
bool DownloadManager::receiveError(BitStream& stream, const char* what) {
    clearError(stream);
    VD_LOG(c_DTWarning) << "Download part from connection " << m_connectionId << ": " << what;
    setErrorState(c_SMReceiveError);
    return false;
}

bool DownloadManager::readPacket(BitStream& stream) {
    const uint32_t start = stream.getBitPosition();
    const uint32_t count = stream.readBits(8);
    const int32_t sequence = int32_t(stream.readBits(c_sequenceBits));
    if (stream.m_errorFlag) return receiveError(stream, "too short for its header");

    // A part with a count of 0 is accepted and its sequence ignored, so it does not move the
    // receive counter.
    if (count > 0) {
        auto* list = new GameEventList;
        for (uint32_t i = 0; i < count; ++i) {
            auto* chunk = new DownloadChunkEvent;
            // The list reaches the channel only after all its chunks have been read, so a
            // malformed part leaves nothing half accepted.
            if (!chunk || !chunk->read(stream)) {
                delete chunk;
                ReliableListChannel::destroyList(list);
                VD_LOG(c_DTWarning) << "Failed to deSerialize event";
                return receiveError(stream, "a chunk cannot be read");
            }
            // Refused before anything is allocated or copied for it.
            if (chunk->m_continuation == 0 && chunk->m_totalSize > c_maxTransferSize) {
                delete chunk;
                ReliableListChannel::destroyList(list);
                return receiveError(stream, "announced transfer size above the limit");
            }
            list->append(chunk);
        }
        // A second list under a sequence that already waits is dropped without an error, and the
        // one held stays.
        if (!m_channel.acceptReceived(sequence, list)) ReliableListChannel::destroyList(list);
        // One arrival can release several lists: if 3 is expected while 4 and 5 wait, the arrival
        // of 3 hands over 3, 4 and 5 in turn.
        while (GameEventList* ready = m_channel.takeReadyReceived()) {
            const bool ok = assembleList(*ready);
            ReliableListChannel::destroyList(ready);
            if (!ok) return receiveError(stream, "chunk bytes beyond the announced size");
        }
    }
    m_bitsRead = stream.getBitPosition() - start;
    return true;
}

// Feeds the chunks into the item being received. False means that an item got more bytes than it
// announced, which readPacket turns into a receive error; a refused item is no error.
bool DownloadManager::assembleList(GameEventList& list) {
    while (GameEvent* taken = list.takeHead()) {
        std::unique_ptr<DownloadChunkEvent> chunk(static_cast<DownloadChunkEvent*>(taken));
        if (chunk->m_continuation == 0) {
            if (m_receiveItem) {
                VD_LOG(c_DTWarning) << "currentdownload item already active";
                continue;
            }
            // An item of size 0 has no continuation chunk to complete it, so it completes at once.
            if (startReceiveItem(*chunk) && m_receiveItem->m_size == 0) completeReceiveItem();
            continue;
        }
        // After startReceiveItem refuses an item its remaining chunks still arrive, and they are
        // skipped here one by one.
        if (!m_receiveItem) continue;
        // With 300 bytes announced and 250 held, a chunk of 50 completes the item, while one of 60
        // would make 310 and is refused. The sum is taken in 64 bits so that it cannot wrap.
        if (uint64_t(m_receiveOffset) + chunk->m_length > m_receiveItem->m_size) {
            // The rest of the item cannot be trusted either.
            m_receiveItem.reset();
            m_receiveData = std::vector<uint8_t>();
            m_receiveOffset = 0;
            return false;
        }
        m_receiveData.insert(m_receiveData.end(), chunk->m_data, chunk->m_data + chunk->m_length);
        m_receiveOffset += chunk->m_length;
        if (m_receiveOffset == m_receiveItem->m_size) completeReceiveItem();
    }
    return true;
}

// Checks a new item and makes it the active one. m_receiveItem is set only after all checks have
// passed, so a refusal leaves no active item behind.
bool DownloadManager::startReceiveItem(const DownloadChunkEvent& chunk) {
    auto item = std::make_unique<DownloadItem>();
    item->m_kind = chunk.m_kind;
    item->m_size = chunk.m_totalSize;
    m_receivePath.clear();
    if (chunk.m_kind != c_downloadKindMemory) {
        const std::string name(reinterpret_cast<const char*>(chunk.m_data), chunk.m_length);
        // read() keeps the length of a name below c_downloadNameSize, so the copy leaves room for
        // the ending zero.
        std::memcpy(item->m_name, name.data(), name.size());
        std::string path;
        // The resolved path is bounded as well, because completeReceiveItem copies it into the
        // event's name.
        if (!resolveDownloadPath(name, getDownloadFolder(), path) || path.size() >= c_downloadNameSize) {
            VD_LOG(c_DTWarning) << "Download from connection " << m_connectionId << " dropped: name \"" << name
                                << "\" is not allowed";
            return false;
        }
        // Refuses a name already in use before its bytes are collected; the file itself is created
        // only when the item is complete.
        if (!orn2::io::fileManager || orn2::io::fileManager->fileExists(path)) {
            VD_LOG(c_DTWarning) << "Download from connection " << m_connectionId << " dropped: \"" << path
                                << "\" cannot be written";
            return false;
        }
        m_receivePath = path;
    }
    // Weighed by the size it announces, before a byte of it is kept; the bytes are held as they come.
    if (m_quota && !m_quota->reserveUpload(m_connectionId, item->m_size)) return false;
    m_receiveItem = std::move(item);
    m_receiveData = std::vector<uint8_t>();
    m_receiveOffset = 0;
    return true;
}

void DownloadManager::completeReceiveItem() {
    // Item and bytes are moved out first, so whichever way this returns, the manager is ready for
    // the next first chunk.
    std::unique_ptr<DownloadItem> item = std::move(m_receiveItem);
    const std::vector<uint8_t> bytes = std::move(m_receiveData);
    m_receiveData = std::vector<uint8_t>();
    m_receiveOffset = 0;
    auto* event = new DownloadManagerEvent;
    if (!event) {
        VD_LOG_FATAL << "Failed to create event";
        return;
    }
    event->m_kind = item->m_kind;
    if (item->m_kind == c_downloadKindMemory) {
        if (!bytes.empty()) {
            event->m_data = new (std::nothrow) uint8_t[bytes.size()];
            if (!event->m_data) {
                VD_LOG(c_DTWarning) << "Download from connection " << m_connectionId << " dropped: no memory for "
                                    << bytes.size() << " bytes";
                delete event;
                return;
            }
            std::memcpy(event->m_data, bytes.data(), bytes.size());
        }
        event->m_size = item->m_size;
        addCompleted(event);
        return;
    }
    // Never replaces a file: creating fails when one appeared meanwhile.
    orn2::io::INonlinearStream* file =
        orn2::io::fileManager->open(m_receivePath, orn2::io::FDCreateNew, orn2::io::FAWrite, 0);
    bool ok = file != nullptr;
    if (file) {
        // An empty item needs no write, since opening the file has already created it.
        ok = bytes.empty() || file->write(bytes.data(), uint32_t(bytes.size())) == bytes.size();
        file->release();
        // A file written only in part is removed, so it neither passes for a whole download nor
        // blocks a later one of the same name.
        if (!ok) orn2::io::fileManager->deleteFile(m_receivePath);
    }
    if (!ok) {
        VD_LOG(c_DTWarning) << "Download from connection " << m_connectionId << ": \"" << m_receivePath
                            << "\" could not be written";
        delete event;
        return;
    }
    // The event names the resolved path the file was written to, not the name that was received.
    std::memcpy(event->m_name, m_receivePath.data(), m_receivePath.size());
    addCompleted(event);
}

// Takes ownership of the event. At the limit the oldest one makes room for it, so the queue stays
// bounded even when nobody calls popCompleted.
void DownloadManager::addCompleted(DownloadManagerEvent* event) {
    if (m_completed.size() >= c_maxCompleted) {
        VD_LOG(c_DTWarning) << "Completed download dropped: nothing took it";
        delete m_completed.front();
        m_completed.pop_front();
    }
    m_completed.push_back(event);
}

}  // namespace kesk::vd
