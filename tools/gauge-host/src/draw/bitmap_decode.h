// RT_BITMAP resources as the host draws them: a BITMAPINFOHEADER, its
// colour table, then the rows, bottom-up unless the height is negative.
// Only uncompressed 8-bit palette and 24-bit bitmaps are drawn.
#pragma once

#include <string>

#include "draw/canvas.h"

namespace gauge_host {

// Bitmaps are at most this many pixels a side.
inline constexpr int max_bitmap_side = 4096;

// Empty when data holds a bitmap this host draws, decoded into out; else
// what is wrong with it, to follow "bitmap 0x100 ".
std::string decode_bitmap(const void* data, std::size_t size, image& out);

}  // namespace gauge_host
