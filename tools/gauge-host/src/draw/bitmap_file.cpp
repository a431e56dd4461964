#include "draw/bitmap_file.h"

#include <windows.h>

#include <cstdlib>

#include "support/dib.h"
#include "support/display.h"
#include "support/errors.h"
#include "support/file_access.h"

namespace gauge_host {

image read_bitmap_file(const std::string& path) {
    // Windows reads every BMP variant (palettes, 16 bits, RLE, top-down)
    // into a DIB section; the picture is then taken from it in 32 bits.
    HBITMAP bmp = static_cast<HBITMAP>(
        LoadImageW(nullptr, full_path(path).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bmp) throw host_error(printable(path) + ": cannot be read as a bitmap");
    BITMAP info{};
    GetObjectA(bmp, sizeof info, &info);
    const int w = info.bmWidth, h = std::abs(info.bmHeight);
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        DeleteObject(bmp);
        throw host_error(path + ": a bitmap of impossible size " + std::to_string(w) + " x " + std::to_string(h));
    }
    BITMAPINFO bi = top_down_bgra(w, h);
    std::vector<std::uint8_t> bgra(std::size_t(w) * h * 4);
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows = GetDIBits(dc, bmp, 0, UINT(h), bgra.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    DeleteObject(bmp);
    if (rows != h) throw host_error(path + ": cannot be read as a bitmap");
    image out;
    out.width = w, out.height = h, out.bits = info.bmBitsPixel;
    out.pixels.resize(std::size_t(w) * h);
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = {bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i], 255};
    return out;
}

}  // namespace gauge_host
