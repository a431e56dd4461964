/*
 * Keeps a ready-drawn copy of the static images under a canvas and copies it in each frame,
 * redrawing it only when size, scale or item list change.
 */
#include "base_layer.h"

#include <algorithm>

namespace gauge_host {

void base_layer::restore(canvas& c, std::span<const base_item> items) {
    if (items.empty()) {
        c.clear();
        return;
    }
    // Items compare by value, so any changed picture, position or transparency forces a redraw.
    const bool same = cached_.width == c.width && cached_.height == c.height &&
                      cached_.scale == c.scale && std::ranges::equal(items, items_);
    if (!same) {
        cached_.width = c.width, cached_.height = c.height, cached_.scale = c.scale;
        cached_.pixels.resize(c.pixels.size());
        cached_.clear();
        for (const base_item& item : items)
            draw_image(cached_, *item.picture, item.position, item.transparency);
        items_.assign(items.begin(), items.end());
    }
    copy_pixels(c.pixels.data(), cached_.pixels.data(), c.pixels.size());
}

}  // namespace gauge_host
