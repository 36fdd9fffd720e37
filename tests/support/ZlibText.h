#pragma once
// What the bytes of a zlib stream inflate to, whether they hold the whole stream or were cut short after a flush.
#include <zlib.h>

#include <string>

namespace vdtest {

struct Inflated {
    std::string text;
    // One complete stream with nothing after it.
    bool whole = false;
    // A sound start of a stream: whole, or everything given inflated without an error.
    bool sound = false;
};

inline Inflated inflateZlib(const std::string& data) {
    Inflated result;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return result;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    unsigned char window[4096];
    int status;
    do {
        z.next_out = window;
        z.avail_out = sizeof(window);
        status = inflate(&z, Z_SYNC_FLUSH);
        result.text.append(reinterpret_cast<const char*>(window), sizeof(window) - z.avail_out);
    } while (status == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    result.whole = status == Z_STREAM_END && z.avail_in == 0;
    result.sound = result.whole || ((status == Z_OK || status == Z_BUF_ERROR) && z.avail_in == 0);
    inflateEnd(&z);
    return result;
}

}  // namespace vdtest
