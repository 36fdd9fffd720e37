#pragma once
// What every harness needs: quiet logs that still end the run on an error-level report, a scratch folder that
// confines whatever the code under test writes, and a reader of length-prefixed records in the fuzz input.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vdfuzz {

// Drops debug, information, warning and log messages; an error or assert report prints its text and aborts, so
// the fuzzer records every input that reaches one.
void installLogSinks();

// A fresh folder below the system's temporary folder, made the working folder; removed at process exit.
// Answers its absolute path.
const std::string& enterScratchFolder();

// Consumes the input front to back.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    size_t left() const { return m_size - m_at; }
    uint8_t byte() { return empty() ? 0 : m_data[m_at++]; }
    uint16_t word16() {
        const uint16_t low = byte();
        return uint16_t(low | byte() << 8);
    }
    // At most `n` bytes, fewer when the input ends first.
    std::string bytes(size_t n) {
        if (n > left()) n = left();
        std::string out(reinterpret_cast<const char*>(m_data + m_at), n);
        m_at += n;
        return out;
    }
    std::string rest() { return bytes(left()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

}  // namespace vdfuzz
