#include "draw/png.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(v >> 24), out.push_back(v >> 16), out.push_back(v >> 8), out.push_back(v);
}

void chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data,
           std::size_t size) {
    put32(out, std::uint32_t(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    put32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// One part of the picture's data as raw deflate: zlib's fastest level
// (its slowest took four fifths of a panel render's time for a file a
// fifth smaller). A part that is not the last ends on a byte boundary
// without ending the stream, so that the parts can be laid end to end.
struct deflated_part {
    std::vector<unsigned char> bytes;
    uLong adler = 1;
    bool ok = false;
};

void deflate_part(const unsigned char* data, std::size_t size, bool last, deflated_part& out) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    out.bytes.resize(deflateBound(&z, uLong(size)) + 16);
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = uInt(size);
    z.next_out = out.bytes.data();
    z.avail_out = uInt(out.bytes.size());
    const int done = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.ok = last ? done == Z_STREAM_END : done == Z_OK && z.avail_in == 0;
    out.bytes.resize(z.total_out);
    deflateEnd(&z);
    out.adler = adler32(1, data, uInt(size));
}

// The zlib stream of data, its halves deflated on two threads: a picture
// a few megabytes large is written in about half the time, the file a
// few hundred bytes larger for the window the second half starts without.
std::vector<unsigned char> deflate_in_parts(const std::vector<unsigned char>& data) {
    constexpr std::size_t worth_a_thread = 1 << 20;
    const std::size_t cut = data.size() >= worth_a_thread ? data.size() / 2 : data.size();
    deflated_part first, second;
    {
        std::thread other;
        if (cut < data.size())
            other = std::thread(deflate_part, data.data() + cut, data.size() - cut, true, std::ref(second));
        deflate_part(data.data(), cut, cut == data.size(), first);
        if (other.joinable()) other.join();
    }
    if (!first.ok || (cut < data.size() && !second.ok)) throw host_error("PNG compression failed");
    uLong adler = first.adler;
    if (cut < data.size()) adler = adler32_combine(adler, second.adler, z_off_t(data.size() - cut));
    std::vector<unsigned char> out = {0x78, 0x01};  // deflate, 32 KB window, fastest
    out.insert(out.end(), first.bytes.begin(), first.bytes.end());
    out.insert(out.end(), second.bytes.begin(), second.bytes.end());
    put32(out, std::uint32_t(adler));
    return out;
}

}  // namespace

std::vector<unsigned char> encode_png(const canvas& c) {
    const std::size_t stride = std::size_t(c.width) * 4;
    // Every row takes the Up filter (the first, None): a panel picture
    // is mostly rows like the row above, and trying every filter on every
    // row costs more than deflate itself at its fast level. Speed matters
    // here: every render writes one.
    std::vector<unsigned char> filtered((stride + 1) * std::size_t(c.height));
    const auto* pixels = reinterpret_cast<const unsigned char*>(c.pixels.data());
    for (int y = 0; y < c.height; ++y) {
        unsigned char* to = &filtered[(stride + 1) * std::size_t(y)];
        const unsigned char* row = pixels + stride * std::size_t(y);
        if (y == 0) {
            *to++ = 0;
            std::memcpy(to, row, stride);
            continue;
        }
        *to++ = 2;
        const unsigned char* above = row - stride;
        for (std::size_t i = 0; i < stride; ++i) to[i] = std::uint8_t(row[i] - above[i]);
    }
    const std::vector<unsigned char> packed = deflate_in_parts(filtered);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char header[13];
    const std::uint32_t w = c.width, h = c.height;
    const unsigned char ihdr[13] = {std::uint8_t(w >> 24), std::uint8_t(w >> 16),
                                    std::uint8_t(w >> 8),  std::uint8_t(w),
                                    std::uint8_t(h >> 24), std::uint8_t(h >> 16),
                                    std::uint8_t(h >> 8),  std::uint8_t(h),
                                    8, 6, 0, 0, 0};  // 8-bit RGBA, deflate, no interlace
    std::memcpy(header, ihdr, sizeof header);
    chunk(out, "IHDR", header, sizeof header);
    chunk(out, "IDAT", packed.data(), packed.size());
    chunk(out, "IEND", nullptr, 0);
    return out;
}

void write_png(const canvas& c, const std::string& path) { write_file_replacing(path, encode_png(c)); }

}  // namespace gauge_host
