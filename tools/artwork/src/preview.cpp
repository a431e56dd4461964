// PNG previews: each bitmap enlarged. The gauges put together are drawn by
// the panel host itself from the built modules (scripts/preview), so that
// the host's drawing rules live in one place.
#include "artwork.h"
#include "outputs.h"

#include <filesystem>

namespace {

void save(cairo_surface_t* s, const std::string& path) {
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

}  // namespace

void write_previews(const std::vector<Output>& outputs, const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const Output& o : outputs) {
        const std::string stem = std::filesystem::path(o.path).stem().string();
        const int scale = o.rgb.width > 200 ? 2 : 4;
        save(to_surface(o.rgb, scale), dir + "/" + stem + ".png");
    }
}
