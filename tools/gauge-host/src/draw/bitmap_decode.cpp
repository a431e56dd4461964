/*
 * Decodes an in-memory bitmap resource into an image of opaque pixels. It checks the header,
 * colour count and byte size, then reads 8-bit pixels through the palette and 24-bit pixels as
 * blue, green, red. Each failed check returns a phrase naming the fault; success returns an empty
 * string.
 */
#include "draw/bitmap_decode.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace gauge_host {

std::string decode_bitmap(const void* data, std::size_t size, image& out) {
    if (size < sizeof(BITMAPINFOHEADER)) return "is too short for a bitmap header";
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    // biSize is where the colour table starts, so it must cover at least the standard header and
    // lie within the data.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) return "has no bitmap header";
    if (h.biPlanes != 1) return "has " + std::to_string(h.biPlanes) + " planes";
    const int bits = h.biBitCount;
    if (h.biCompression != BI_RGB) return "is compressed (" + std::to_string(h.biCompression) + ")";
    if (bits != 8 && bits != 24)
        return "is " + std::to_string(bits) + "-bit; only 8-bit palette and 24-bit bitmaps are drawn";
    const bool top_down = h.biHeight < 0;
    // The height is negated in long long so that the most negative 32-bit value does not overflow.
    const long long width = h.biWidth, height = top_down ? -(long long)h.biHeight : h.biHeight;
    if (width <= 0 || height <= 0 || width > max_bitmap_side || height > max_bitmap_side)
        return "has an impossible size " + std::to_string(width) + " x " + std::to_string(height) +
               " (at most " + std::to_string(max_bitmap_side) + " a side)";
    // An 8-bit bitmap with biClrUsed 0 has a full 256-entry table; a 24-bit one may still carry
    // biClrUsed entries, which are skipped over.
    const unsigned long long colours = bits == 8 ? (h.biClrUsed ? h.biClrUsed : 256u) : h.biClrUsed;
    // Rows are padded to 4 bytes: width 3 at 24 bits is 72 bits, and (72 + 31) / 32 * 4 = 12
    // bytes, of which 9 are used.
    const unsigned long long stride = ((unsigned long long)width * bits + 31) / 32 * 4;
    const unsigned long long need = h.biSize + colours * sizeof(RGBQUAD) + stride * (unsigned long long)height;
    if (colours > 256 && bits == 8) return "has " + std::to_string(colours) + " palette entries";
    if (need > size)
        return "holds " + std::to_string(size) + " bytes where its size needs " + std::to_string(need);
    const auto* base = static_cast<const std::uint8_t*>(data);
    const auto* palette = reinterpret_cast<const RGBQUAD*>(base + h.biSize);
    const std::uint8_t* rows = base + h.biSize + colours * sizeof(RGBQUAD);
    out.width = int(width), out.height = int(height), out.bits = bits;
    out.pixels.assign(std::size_t(width) * std::size_t(height), rgba{});
    for (int y = 0; y < out.height; ++y) {
        // Bottom-up data stores the last picture row first, so output row 0 reads the data's last
        // row.
        const std::uint8_t* row = rows + stride * std::size_t(top_down ? y : out.height - 1 - y);
        for (int x = 0; x < out.width; ++x) {
            rgba p{0, 0, 0, 255};
            if (bits == 8) {
                const unsigned index = row[x];
                // An index past the palette leaves the pixel opaque black.
                if (index < colours)
                    p.r = palette[index].rgbRed, p.g = palette[index].rgbGreen, p.b = palette[index].rgbBlue;
            } else {
                const std::uint8_t* q = row + std::size_t(x) * 3;
                p.b = q[0], p.g = q[1], p.r = q[2];
            }
            out.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = p;
        }
    }
    return {};
}

}  // namespace gauge_host
