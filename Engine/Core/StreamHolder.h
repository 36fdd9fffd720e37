#pragma once
#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/IStream.h"

namespace kesk::orn2::io {

// The plain values that go through streams as their bytes in memory: bool, characters, integers and floats of
// 1, 2, 4 or 8 bytes.
template <typename T>
concept PlainValue = std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 ||
                                                 sizeof(T) == 8);

// Owns one stream opened by name through the file manager. Operations on an empty holder transfer nothing.
class StreamHolder {
public:
    StreamHolder() = default;
    StreamHolder(const std::string& name, uint32_t disposition, uint32_t access, uint32_t flags) {
        open(name, disposition, access, flags);
    }
    ~StreamHolder() { close(); }
    StreamHolder(const StreamHolder&) = delete;
    StreamHolder& operator=(const StreamHolder&) = delete;

    // Releases what it held, also when the new open fails.
    bool open(const std::string& name, uint32_t disposition, uint32_t access, uint32_t flags) {
        close();
        if (fileManager) m_stream = fileManager->open(name, disposition, access, flags);
        return m_stream != nullptr;
    }
    bool isOpen() const { return m_stream != nullptr; }
    void close() {
        if (m_stream) m_stream->release();
        m_stream = nullptr;
    }
    // Without a reference added.
    IStream* get() const { return m_stream; }

    uint32_t read(void* buffer, uint32_t length) { return m_stream ? m_stream->read(buffer, length) : 0; }
    uint32_t write(const void* buffer, uint32_t length) { return m_stream ? m_stream->write(buffer, length) : 0; }
    bool seek(uint32_t origin, int32_t offset) { return m_stream && m_stream->seek(origin, offset); }
    uint32_t tell() { return m_stream ? m_stream->tell() : 0; }
    uint32_t size() { return m_stream ? m_stream->size() : 0; }
    uint32_t bytesLeft() { return m_stream ? m_stream->bytesLeft() : 0; }

    // True only when all of the value's bytes came or went.
    template <PlainValue T>
    bool readValue(T* value) {
        return read(value, sizeof(T)) == sizeof(T);
    }
    template <PlainValue T>
    bool writeValue(T value) {
        return write(&value, sizeof(T)) == sizeof(T);
    }

    // The characters alone: no length, no terminator.
    bool writeText(const std::string& text) {
        if (text.size() > UINT32_MAX) return false;
        const uint32_t length = static_cast<uint32_t>(text.size());
        return write(text.data(), length) == length;
    }
    // Each character as a 4-byte unit.
    bool writeWideText(const std::wstring& text) {
        if (text.size() > UINT32_MAX / 4) return false;
        std::vector<uint32_t> units(text.begin(), text.end());
        const uint32_t length = static_cast<uint32_t>(units.size() * 4);
        return write(units.data(), length) == length;
    }
    uint32_t writeStringStream(const std::ostringstream& text) {
        const std::string current = text.str();
        if (current.size() > UINT32_MAX) return 0;
        return write(current.data(), static_cast<uint32_t>(current.size()));
    }

    // Reads up to the delimiter (dropped) or the end. False, with `text` left alone, when no byte came before
    // either: an empty line reads like the end. A zero byte ends the text early. Lines of any length come whole.
    bool readUntil(std::string& text, char delimiter) {
        std::string line;
        char c;
        while (read(&c, 1) == 1 && c != delimiter) line.push_back(c);
        if (line.empty()) return false;
        text.assign(line.c_str());
        return true;
    }
    // The same over 4-byte units.
    bool readWideUntil(std::wstring& text, uint32_t terminator) {
        std::wstring line;
        uint32_t unit;
        while (read(&unit, 4) == 4 && unit != terminator) line.push_back(static_cast<wchar_t>(unit));
        if (line.empty()) return false;
        text.assign(line.c_str());
        return true;
    }

private:
    INonlinearStream* m_stream = nullptr;
};

}  // namespace kesk::orn2::io
