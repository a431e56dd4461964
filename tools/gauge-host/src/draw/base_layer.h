// The leading static images of a gauge (its background, usually) look the
// same every frame: they are drawn once per canvas size and copied under
// every frame, so that a frame draws only what can move.
#pragma once

#include <span>
#include <vector>

#include "draw/canvas.h"

namespace gauge_host {

// One static image as it is drawn: what, where and how, and in which
// light (white where it is drawn unlit). Equal items draw equal pixels.
struct base_item {
    const image* picture = nullptr;
    PIXPOINT position{0, 0};
    bool transparency = false;
    bool smooth = false;
    RGB32 light = lighting::white;
    bool operator==(const base_item& o) const {
        return picture == o.picture && position.x == o.position.x && position.y == o.position.y &&
               transparency == o.transparency && smooth == o.smooth && light == o.light;
    }
};

class base_layer {
public:
    // Clears c and puts the items under it, drawing them afresh only when
    // they or c's size differ from last time.
    void restore(canvas& c, std::span<const base_item> items);
    // Whether the cached base is these items at c's size, so that
    // restore_area may put back a part of it.
    bool matches(const canvas& c, std::span<const base_item> items) const;
    // Puts the cached base back within box (output pixels) only.
    void restore_area(canvas& c, PIXBOX box) const;

private:
    canvas cached_;
    std::vector<base_item> items_;
};

}  // namespace gauge_host
