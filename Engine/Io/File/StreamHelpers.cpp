#include "Engine/Io/File/StreamHelpers.h"

#include <vector>

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::io {

bool computeSeekPosition(uint32_t origin, int32_t offset, uint32_t size, uint32_t& position) {
    int64_t target;
    switch (origin) {
        case SOBegin: target = offset; break;
        case SOCurrent: target = static_cast<int64_t>(position) + offset; break;
        case SOEnd:
            if (offset > 0) return false;
            target = static_cast<int64_t>(size) + offset;
            break;
        default: return false;
    }
    if (target < 0 || target > static_cast<int64_t>(size)) return false;
    position = static_cast<uint32_t>(target);
    return true;
}

uint32_t writeString(IStream* stream, const std::string& text) {
    if (text.size() > UINT32_MAX) return 0;
    const uint32_t length = static_cast<uint32_t>(text.size());
    writeValue(stream, length);
    return stream->write(text.data(), length);
}

uint32_t readString(IStream* stream, std::string& text) {
    uint32_t length = 0;
    readValue(stream, &length);
    text.clear();
    if (static_cast<int32_t>(length) < 1) return 0;
    const uint32_t left = stream->bytesLeft();
    if (length > left) {
        VD_LOG(c_DTWarning) << "readString: stored length " << length << " exceeds the " << left
                            << " bytes left in the stream";
        return 0;
    }
    text.resize(length);
    return stream->read(text.data(), length);
}

uint32_t writeWString(IStream* stream, const std::wstring& text) {
    if (text.size() > UINT32_MAX / 4) return 0;
    const uint32_t length = static_cast<uint32_t>(text.size());
    writeValue(stream, length);
    const std::vector<uint32_t> units(text.begin(), text.end());
    return stream->write(units.data(), length * 4);
}

uint32_t readWString(IStream* stream, std::wstring& text) {
    uint32_t length = 0;
    readValue(stream, &length);
    text.clear();
    if (static_cast<int32_t>(length) < 1) return 0;
    const uint64_t bytes = static_cast<uint64_t>(length) * 4;
    const uint32_t left = stream->bytesLeft();
    if (bytes > left) {
        VD_LOG(c_DTWarning) << "readWString: stored length " << length << " exceeds the " << left
                            << " bytes left in the stream";
        return 0;
    }
    std::vector<uint32_t> units(length, 0);
    const uint32_t got = stream->read(units.data(), static_cast<uint32_t>(bytes));
    text.assign(units.begin(), units.end());
    return got;
}

void writeStringStreamText(IStream* stream, const std::ostringstream& text) { writeString(stream, text.str()); }

uint32_t writeBytes(IStream* stream, const void* buffer, uint32_t length) { return stream->write(buffer, length); }

uint32_t readBytes(IStream* stream, void* buffer, uint32_t length) { return stream->read(buffer, length); }

uint32_t writeBoundingBox(IStream* stream, const BoundingBox& box) {
    const float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    return stream->write(corners, sizeof(corners));
}

void readBoundingBox(IStream* stream, BoundingBox& box) {
    // Bytes that do not come keep the box's old values, as a read straight into the box would.
    float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    stream->read(corners, sizeof(corners));
    box.min = Vec3(corners[0], corners[1], corners[2]);
    box.max = Vec3(corners[3], corners[4], corners[5]);
    box.updateRadii();
}

}  // namespace kesk::orn2::io
