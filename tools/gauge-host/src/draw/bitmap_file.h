// Bitmap files on disk, as panels name them for their backgrounds.
#pragma once

#include <string>

#include "draw/canvas.h"

namespace gauge_host {

// A bitmap file as a picture, every pixel opaque; throws host_error naming
// the file.
image read_bitmap_file(const std::string& path);

}  // namespace gauge_host
