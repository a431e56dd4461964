#include "draw/bitmap_file.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/display.h"
#include "support/errors.h"
#include "system/dib.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// The width and height the file's header claims, read from its first
// bytes; false where it has no header Windows would read.
bool claimed_size(const std::string& path, long long& w, long long& h) {
    std::FILE* f = open_file(path, "rb");
    if (!f) return false;
    unsigned char head[14 + 12] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got < sizeof head || head[0] != 'B' || head[1] != 'M') return false;
    auto u16 = [&](int at) { return unsigned(head[at]) | unsigned(head[at + 1]) << 8; };
    auto s32 = [&](int at) { return std::int32_t(u16(at) | std::uint32_t(u16(at + 2)) << 16); };
    if (s32(14) == 12) {  // BITMAPCOREHEADER: 16-bit sizes
        w = u16(18), h = u16(20);
    } else {
        w = s32(18), h = s32(22);
        if (h < 0) h = -h;
    }
    return true;
}

}  // namespace

image read_bitmap_file(const std::string& path) {
    // The limits hold before a byte of the picture is read: a header may
    // claim a picture that would not fit in memory at all.
    long long cw = 0, ch = 0;
    if (claimed_size(path, cw, ch) &&
        (cw > max_bitmap_file_side || ch > max_bitmap_file_side || cw * ch > max_bitmap_file_pixels))
        throw host_error(printable(path) + ": a bitmap of " + std::to_string(cw) + " x " + std::to_string(ch) +
                         " pixels, more than this host draws (at most " + std::to_string(max_bitmap_file_side) +
                         " a side, " + std::to_string(max_bitmap_file_pixels >> 20) + " million pixels in all)");
    // Windows reads every BMP variant (palettes, 16 bits, RLE, top-down)
    // into a DIB section; the picture is then taken from it in 32 bits.
    HBITMAP bmp = static_cast<HBITMAP>(
        LoadImageW(nullptr, full_path(path).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bmp) throw host_error(printable(path) + ": cannot be read as a bitmap");
    BITMAP info{};
    GetObjectA(bmp, sizeof info, &info);
    const int w = info.bmWidth, h = std::abs(info.bmHeight);
    if (w <= 0 || h <= 0 || w > max_bitmap_file_side || h > max_bitmap_file_side ||
        (long long)w * h > max_bitmap_file_pixels) {
        DeleteObject(bmp);
        throw host_error(printable(path) + ": a bitmap of impossible size " + std::to_string(w) + " x " +
                         std::to_string(h) + " (at most " + std::to_string(max_bitmap_file_side) + " a side, " +
                         std::to_string(max_bitmap_file_pixels >> 20) + " million pixels in all)");
    }
    BITMAPINFO bi = top_down_bgra(w, h);
    std::vector<std::uint8_t> bgra(std::size_t(w) * h * 4);
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows = GetDIBits(dc, bmp, 0, UINT(h), bgra.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    DeleteObject(bmp);
    if (rows != h) throw host_error(printable(path) + ": cannot be read as a bitmap");
    image out;
    out.width = w, out.height = h, out.bits = info.bmBitsPixel;
    out.pixels.resize(std::size_t(w) * h);
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = {bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i], 255};
    return out;
}

}  // namespace gauge_host
