// The one shape of device-independent bitmap the host hands GDI and reads
// back: 32 bits a pixel, blue green red and a spare byte, top row first.
#pragma once

#include <windows.h>

namespace gauge_host {

inline BITMAPINFO top_down_bgra(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace gauge_host
