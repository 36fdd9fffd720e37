#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Game/Connection/GameEventManager.h"
#include "Game/Connection/ReliableListChannel.h"
#include "Game/Connection/StreamManager.h"
#include "Game/GameEvents/GameEvent.h"

namespace kesk::vd {

// Kinds of transfer; every kind but the memory block names a file.
constexpr uint32_t c_downloadKindMax = 4;
constexpr uint32_t c_downloadKindMemory = 3;
constexpr uint32_t c_downloadNameSize = 128;
constexpr uint32_t c_downloadChunkData = 128;

// One transfer waiting to be sent or being assembled.
struct DownloadItem {
    uint32_t m_kind = 0;
    char m_name[c_downloadNameSize] = {};
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_size = 0;
    bool m_loaded = false;  // data read (files are read when their first chunk goes out)
};

// One chunk of a transfer. It lives in the event pool like an event, but the download manager writes and reads
// it itself; it never travels as an event.
class DownloadChunkEvent final : public GameEvent {
public:
    GameEventType getType() const override { return GEDownloadManager; }

    // False when it did not fit; the error flag is cleared again and the caller rolls back.
    bool write(orn2::io::BitStream& stream) const;
    // False on a short stream or a length beyond what the chunk can hold; the error flag is cleared again.
    bool read(orn2::io::BitStream& stream);

    uint32_t m_continuation = 0;  // 0 for the first chunk of an item
    uint32_t m_kind = 0;          // first chunk only
    uint32_t m_totalSize = 0;     // first chunk only
    uint8_t m_data[c_downloadChunkData] = {};
    uint8_t m_length = 0;
};

// One completed received transfer: the bytes of a memory block, or the path of the written file.
class DownloadManagerEvent final : public GameEvent {
public:
    ~DownloadManagerEvent() override { delete[] m_data; }
    GameEventType getType() const override { return GEDownloadManager; }

    uint32_t m_kind = 0;
    uint8_t* m_data = nullptr;  // memory blocks only; owned
    uint32_t m_size = 0;
    char m_name[c_downloadNameSize] = {};  // files only
};

// What a peer's transfers may take on this side: asked once per transfer with its announced size, before a byte of
// it is kept.
class IUploadQuota {
public:
    virtual bool reserveUpload(int32_t connectionId, uint32_t bytes) = 0;

protected:
    ~IUploadQuota() = default;
};

// Whole files or memory blocks in chunks of at most 128 bytes, on a reliable in-order channel of its own: lists of
// up to 255 chunks, at most fourteen outstanding, a lost list sent again first under its old sequence, received
// lists applied in sequence order. Received files are written below the download folder only and never replace a
// file; a received item holds only the bytes that have arrived, within the quota when one is set.
class DownloadManager final : public StreamManagerBase {
public:
    static constexpr uint32_t c_sequenceBits = 5;
    static constexpr int32_t c_sequenceCount = ReliableListChannel::c_sequenceCount;
    static constexpr uint32_t c_maxListChunks = 255;
    static constexpr int32_t c_window = 15;
    static constexpr uint32_t c_headerBits = 8 + c_sequenceBits;
    // Largest transfer a peer may announce; anything larger fails before a byte is kept.
    static constexpr uint32_t c_maxTransferSize = 1u << 20;
    // Completed transfers kept for a taker; beyond that the oldest goes.
    static constexpr size_t c_maxCompleted = 16;

    DownloadManager() : m_channel(c_window) {}
    ~DownloadManager() override;
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    bool readPacket(orn2::io::BitStream& stream) override;
    void packetNotify(const PacketRecord& record, bool delivered) override;
    int32_t writePacket(orn2::io::BitStream& stream, PacketRecord& record, uint32_t budget) override;

    // False for a name of 128 characters or more or a kind above 4.
    bool queueFile(uint32_t kind, const std::string& name);
    // False for null data or size 0; the bytes are copied.
    bool queueData(const void* data, uint32_t size);
    // The oldest completed transfer, or null; the caller owns it.
    DownloadManagerEvent* popCompleted();
    // Received transfers beyond it are dropped; without one every transfer is taken. Not owned.
    void setUploadQuota(IUploadQuota* quota) { m_quota = quota; }

    size_t getPendingCount() const { return m_pending.size(); }
    size_t getCompletedCount() const { return m_completed.size(); }
    uint32_t getListsInFlight() const { return m_channel.getListsInFlight(); }
    uint32_t getListsToResend() const { return m_channel.getListsToResend(); }
    bool isReceiving() const { return m_receiveItem != nullptr; }
    // Memory held for the transfer being received.
    size_t getReceiveHeldBytes() const { return m_receiveData.capacity(); }

private:
    static bool writeChunk(orn2::io::BitStream& stream, const DownloadChunkEvent& chunk);
    DownloadChunkEvent* nextChunk(orn2::io::BitStream& stream);
    // Reads the current send item's file; false (item dropped) when it cannot be read.
    bool loadItem(DownloadItem& item);
    void finishSendItem();
    // False on a receive error.
    bool assembleList(GameEventList& list);
    bool startReceiveItem(const DownloadChunkEvent& chunk);
    void completeReceiveItem();
    void addCompleted(DownloadManagerEvent* event);
    bool receiveError(orn2::io::BitStream& stream, const char* what);

    std::deque<std::unique_ptr<DownloadItem>> m_pending;
    ReliableListChannel m_channel;
    std::deque<DownloadManagerEvent*> m_completed;
    // The front pending item while it is being sent.
    DownloadItem* m_sendItem = nullptr;
    uint32_t m_sendOffset = 0;
    std::unique_ptr<DownloadItem> m_receiveItem;
    uint32_t m_receiveOffset = 0;
    // The current received item's bytes so far.
    std::vector<uint8_t> m_receiveData;
    IUploadQuota* m_quota = nullptr;
    // Where the current received file goes.
    std::string m_receivePath;
};

}  // namespace kesk::vd
