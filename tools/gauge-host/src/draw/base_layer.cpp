/*
 * Caches the static base of a gauge. restore draws the given items into a private canvas only when
 * they, or the target's size and scale, have changed, and then copies that whole canvas into the
 * target. restore_area puts back a clipped box of the same cache, which is only meaningful while
 * matches holds for the current items.
 */
#include "draw/base_layer.h"

#include <algorithm>

namespace gauge_host {

bool base_layer::matches(const canvas& c, std::span<const base_item> items) const {
    return cached_.width == c.width && cached_.height == c.height && cached_.scale == c.scale &&
           std::ranges::equal(items, items_);
}

void base_layer::restore_area(canvas& c, PIXBOX box) const {
    const int x0 = std::max(0, box.x), y0 = std::max(0, box.y);
    const int x1 = std::min(c.width, box.x + box.w), y1 = std::min(c.height, box.y + box.h);
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y) {
        if (items_.empty())
            clear_pixels(&c.at(x0, y), std::size_t(x1 - x0));
        else
            copy_pixels(&c.at(x0, y), &cached_.at(x0, y), std::size_t(x1 - x0));
    }
}

void base_layer::restore(canvas& c, std::span<const base_item> items) {
    if (items.empty()) {
        c.clear();
        items_.clear();
        // With no items the cache keeps only the size, so matches holds for an empty list and
        // restore_area clears instead of copying.
        cached_.width = c.width, cached_.height = c.height, cached_.scale = c.scale;
        return;
    }
    if (!matches(c, items)) {
        cached_.width = c.width, cached_.height = c.height, cached_.scale = c.scale;
        cached_.pixels.resize(c.pixels.size());
        cached_.clear();
        for (const base_item& item : items) {
            const lighting light(item.light);
            draw_image(cached_, *item.picture, item.position, {item.transparency, item.smooth, &light});
        }
        items_.assign(items.begin(), items.end());
    }
    copy_pixels(c.pixels.data(), cached_.pixels.data(), c.pixels.size());
}

}  // namespace gauge_host
