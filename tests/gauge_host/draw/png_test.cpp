// The PNG writer read back as a decoder reads it: the signature, the
// header, one zlib stream that inflates to the filtered rows, and the
// pixels as they were, for pictures small enough for one part and large
// enough to be deflated in two.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "draw/png.h"

namespace {

using gauge_host::canvas;

std::uint32_t get32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The pixels of an 8-bit RGBA PNG of the given size, every row with the
// None or Up filter; fails the test on anything else.
std::vector<unsigned char> decode(const std::vector<unsigned char>& png, int w, int h) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
    std::vector<unsigned char> idat;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t n = get32(&png[at]);
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        EXPECT_EQ(get32(&png[at + 8 + n]), crc32(0, &png[at + 4], n + 4)) << type;
        if (type == "IHDR") {
            EXPECT_EQ(get32(&png[at + 8]), std::uint32_t(w));
            EXPECT_EQ(get32(&png[at + 12]), std::uint32_t(h));
        }
        if (type == "IDAT") idat.insert(idat.end(), &png[at + 8], &png[at + 8 + n]);
        at += 12 + n;
    }
    const std::size_t stride = std::size_t(w) * 4;
    std::vector<unsigned char> rows((stride + 1) * h);
    uLongf size = uLongf(rows.size());
    EXPECT_EQ(uncompress(rows.data(), &size, idat.data(), uLong(idat.size())), Z_OK);
    EXPECT_EQ(size, rows.size());
    std::vector<unsigned char> pixels(stride * h);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = &rows[(stride + 1) * y];
        EXPECT_TRUE(row[0] == 0 || row[0] == 2) << "filter " << int(row[0]) << " at row " << y;
        for (std::size_t i = 0; i < stride; ++i)
            pixels[stride * y + i] = std::uint8_t(row[1 + i] + (row[0] == 2 && y ? pixels[stride * (y - 1) + i] : 0));
    }
    return pixels;
}

TEST(png, reads_back_as_the_pixels_written) {
    const struct {
        const char* name;
        int w, h;
    } rows[] = {{"one pixel", 1, 1}, {"a gauge", 146, 179}, {"a panel deflated in two parts", 1600, 900}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        canvas c(row.w, row.h, 1);
        std::uint32_t seed = 12345;
        for (auto& p : c.pixels) {
            seed = seed * 1103515245 + 12345;
            // Flat runs and noise, as a picture has both.
            p = (seed >> 28) < 12 ? gauge_host::rgba{40, 40, 40, 255}
                                  : gauge_host::rgba{std::uint8_t(seed >> 8), std::uint8_t(seed >> 16),
                                                     std::uint8_t(seed >> 24), std::uint8_t(seed >> 4)};
        }
        const std::vector<unsigned char> pixels = decode(gauge_host::encode_png(c), row.w, row.h);
        ASSERT_EQ(pixels.size(), c.pixels.size() * 4);
        EXPECT_EQ(std::memcmp(pixels.data(), c.pixels.data(), pixels.size()), 0);
    }
}

}  // namespace
