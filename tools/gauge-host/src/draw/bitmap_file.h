// Bitmap files on disk, as panels name them for their backgrounds.
#pragma once

#include <string>

#include "draw/canvas.h"

namespace gauge_host {

// The largest picture a bitmap file may hold: as large as the host draws
// a picture at all.
inline constexpr long long max_bitmap_file_side = 16384;
inline constexpr long long max_bitmap_file_pixels = 32LL << 20;

// A bitmap file as a picture, every pixel opaque; throws host_error naming
// the file, its size where that is beyond the limits above, before any of
// it is read into memory.
image read_bitmap_file(const std::string& path);

}  // namespace gauge_host
