// Frame driving: the lifecycle codes, the element update with the values
// of the tokens, and the drawing of each element from the snapshot.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "interface/rules.h"
#include "module/host.h"
#include "module/host_binding.h"
#include "support/display.h"
#include "support/errors.h"

namespace gauge_host {

// A token nobody has set reads as 0.0, so an element bound to it shows its zero value instead of
// failing.
double module_host::token(ID32 token) const {
    const auto it = tokens_.find(token);
    return it == tokens_.end() ? 0.0 : it->second;
}

// Queues the event with its value and always returns 0. A mouse area's event_id comes through here
// with value 0.
ERR module_host::trigger_key_event(ID32 id, UINT32 value) {
    events_.push_back({id, value});
    return 0;
}

canvas module_host::make_canvas(int scale) const {
    // The products are taken in long long so that a large size times the scale cannot overflow
    // before the limits are checked. For example, a 400 x 300 gauge at scale 4 is 1600 x 1200, or
    // 1,920,000 pixels.
    const long long w = (long long)size_.x * scale, h = (long long)size_.y * scale;
    // A scale below 1 is refused along with the oversized ones, since it would give an empty or
    // negative canvas.
    if (scale < 1 || w > max_canvas_side || h > max_canvas_side || w * h > max_canvas_pixels)
        throw host_error(shown_path_ + ": a " + std::to_string(size_.x) + " x " + std::to_string(size_.y) +
                         " gauge at scale " + std::to_string(scale) + " is " + std::to_string(w) + " x " +
                         std::to_string(h) + " output pixels, more than this host draws (at most " +
                         std::to_string(max_canvas_side) + " a side, " + std::to_string(max_canvas_pixels >> 20) +
                         " million pixels in all)");
    return canvas(size_.x, size_.y, scale);
}

// A new colour makes redraw() see drawn_light_ differ, so the next redraw repaints the whole
// canvas.
void module_host::set_light(RGB32 colour) { light_ = lighting(colour); }

void module_host::fault(const std::string& what) {
    // Set before throwing: once faulted, unload() skips the kill services and module_deinit and
    // only frees the library.
    faulted_ = true;
    throw host_error(shown_path_ + ": " + what);
}

void module_host::service(SINT32 code) {
    // A gauge without a callback, or a code outside 0 .. PANEL_SERVICE_POST_KILL, is silently
    // ignored. The callback gets the gauge header's address, the code and 0.
    if (!gauge_.gauge_callback || code < 0 || code > PANEL_SERVICE_POST_KILL) return;
    // Cleared however the recheck ends: a context left standing would
    // count the host's own time from here on as the module's, and in the
    // end report it as hung.
    const module_call callback(service_call_name(code));
    call_module(reinterpret_cast<const void*>(gauge_.gauge_callback),
                {word(gauge_address_), std::uint32_t(code), 0u}, false);
    recheck();
}

void module_host::frame(canvas& c) {
    // update() comes first because draw() paints from the value_x, value_y, image_flags and text
    // that update_elements() has just stored.
    update();
    draw(c);
}

void module_host::update() {
    // A single calling_into covers the whole sequence. The generate pair is sent back to back with
    // no host work between them.
    const calling_into answering(this);
    service(PANEL_SERVICE_PRE_UPDATE);
    update_elements();
    service(PANEL_SERVICE_POST_UPDATE);
    service(PANEL_SERVICE_PRE_GENERATE);
    service(PANEL_SERVICE_POST_GENERATE);
}

void module_host::draw(canvas& c) {
    const calling_into answering(this);
    service(PANEL_SERVICE_PRE_DRAW);
    draw_elements(c);
    service(PANEL_SERVICE_POST_DRAW);
}

void module_host::update_elements() {
    for (auto& e : elements_) update_element(e);
    // As in service(), a context left standing would count the host's later time as the module's.
    set_call_context("");
}

void module_host::update_element(element_state& e) {
    // The values go into the module's record, which recheck() has just
    // found as it was at load, and writable; each write asks again all
    // the same, as the host never writes where it has not just looked.
    const auto put = [this, &e](auto& field, auto value) {
        // Each value is first cast to the field's own type. A failed write ends the frame with a
        // fault that names the element.
        if (!put_value(field, static_cast<std::remove_reference_t<decltype(field)>>(value)))
            fault(who(e) + "'s record is read-only; the host cannot hand it its values");
    };
    auto bind = [&](MODULE_VAR& live, const MODULE_VAR& read) {
        // Only a token named in the snapshot record (id not 0) overwrites the live variable; with
        // id 0 the module's own value is left alone.
        if (read.id) put(live.value, token(read.id));
    };
    // The snapshot record decides the type, tokens and callbacks. e.header is the live header the
    // module reads and writes.
    const element_record& r = e.record;
    const module_call callback("update of element", e.number);
    switch (r.header.element_type) {
    case ELEMENT_TYPE_NEEDLE: {
        auto* n = reinterpret_cast<ELEMENT_NEEDLE*>(e.header);
        bind(n->source_var, r.needle.source_var);
        // With an update callback, its return value becomes the element's value; without one, the
        // token's value is used directly.
        e.value_x = r.needle.update_cb ? call_module(reinterpret_cast<const void*>(r.needle.update_cb), {word(n)}, true)
                                       : token(r.needle.source_var.id);
        break;
    }
    case ELEMENT_TYPE_ICON: {
        auto* icon = reinterpret_cast<ELEMENT_ICON*>(e.header);
        bind(icon->source_var, r.icon.source_var);
        e.value_x = r.icon.update_cb ? call_module(reinterpret_cast<const void*>(r.icon.update_cb), {word(icon)}, true)
                                     : token(r.icon.source_var.id);
        break;
    }
    case ELEMENT_TYPE_MOVING_IMAGE: {
        auto* m = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(e.header);
        bind(m->source_var_x, r.moving_image.source_var_x);
        bind(m->source_var_y, r.moving_image.source_var_y);
        e.value_x = r.moving_image.update_x_cb
                        ? call_module(reinterpret_cast<const void*>(r.moving_image.update_x_cb), {word(m)}, true)
                        : token(r.moving_image.source_var_x.id);
        // The x callback has run module code before the y value is taken, so the record is checked
        // again in between.
        recheck();
        e.value_y = r.moving_image.update_y_cb
                        ? call_module(reinterpret_cast<const void*>(r.moving_image.update_y_cb), {word(m)}, true)
                        : token(r.moving_image.source_var_y.id);
        break;
    }
    case ELEMENT_TYPE_STRING: {
        auto* s = reinterpret_cast<ELEMENT_STRING*>(e.header);
        for (int i = 0; i < 3; ++i) bind(s->source_var[i], r.string.source_var[i]);
        // On every update the buffer is emptied, and its address and capacity are handed to the
        // module before the callback, so any text lands in the host's guarded buffer.
        e.text_buffer->reset();
        put(s->text, e.text_buffer->data());
        put(s->text_capacity, guarded_text::capacity);
        if (r.string.update_cb) call_module(reinterpret_cast<const void*>(r.string.update_cb), {word(s)}, true);
        // The overrun is checked only after the callback, once the module has had its chance to
        // write.
        if (e.text_buffer->overrun())
            fault("update of element #" + std::to_string(e.number) + " wrote past text_capacity (" +
                  std::to_string(guarded_text::capacity) + " bytes)");
        // The buffer is ours whatever the module did with the pointer.
        e.text.assign(e.text_buffer->data(), e.text_buffer->length());
        break;
    }
    default: break;
    }
    recheck();
    // A callback's own image flags count for this frame's drawing.
    e.image_flags = e.header->image_flags;
}

// The leading static images come from the base layer, drawn once per
// canvas size; their flags are those the last update left. Returns where
// the elements drawn over it begin.
std::size_t module_host::base_run() {
    // The list is rebuilt on every call. For elements static, static, needle, static, from is 2,
    // and the last static image is drawn with the others each frame.
    base_items_.clear();
    std::size_t from = 0;
    for (; from < elements_.size(); ++from) {
        const element_state& e = elements_[from];
        if (e.record.header.element_type != ELEMENT_TYPE_STATIC_IMAGE || !e.images[0]) break;
        const paint how = paint_for(e);
        // White stands for "no lighting" when paint_for gives no light.
        base_items_.push_back({e.images[0], e.record.header.position, how.transparency, how.smooth,
                               how.light ? how.light->colour() : lighting::white});
    }
    return from;
}

void module_host::draw_elements(canvas& c) {
    const std::size_t from = base_run();
    base_.restore(c, base_items_);
    for (std::size_t i = from; i < elements_.size(); ++i) draw_element(elements_[i], c);
    // The record is made only after the drawing, so it holds what the pixels now show.
    remember_drawing(c, from);
}

void module_host::remember_drawing(const canvas& c, std::size_t from) {
    for (std::size_t i = from; i < elements_.size(); ++i) {
        element_state& e = elements_[i];
        e.drawn = {e.value_x, e.value_y, e.image_flags, e.text};
        e.drawn_area = element_area(e, c.scale);
    }
    // The canvas is recognised by its pixel buffer's address together with its size and scale.
    drawn_pixels_ = c.pixels.data();
    drawn_width_ = c.width, drawn_height_ = c.height, drawn_scale_ = c.scale;
    drawn_light_ = light_.colour();
}

std::vector<PIXBOX> module_host::redraw(canvas& c) {
    const calling_into answering(this);
    service(PANEL_SERVICE_PRE_DRAW);
    const std::size_t from = base_run();
    std::vector<PIXBOX> areas;
    // Any change to the canvas, the light or the base items means a full repaint, reported as one
    // area covering the whole canvas.
    if (c.pixels.data() != drawn_pixels_ || c.width != drawn_width_ || c.height != drawn_height_ ||
        c.scale != drawn_scale_ || drawn_light_ != light_.colour() || !base_.matches(c, base_items_)) {
        draw_elements(c);
        areas.push_back({0, 0, c.width, c.height});
    } else {
        for (std::size_t i = from; i < elements_.size(); ++i) {
            const element_state& e = elements_[i];
            // An element showing the same values, flags and text as last time adds no area.
            if (e.drawn == element_state::shown{e.value_x, e.value_y, e.image_flags, e.text}) continue;
            const PIXBOX was = e.drawn_area, now = element_area(e, c.scale);
            // The union of the old and new areas is taken so the old pixels are cleared and the
            // new ones drawn. For example, was {10,10,20,20} and now {15,5,20,20} give
            // {10,5,25,25}.
            const int x0 = std::min(was.x, now.x), y0 = std::min(was.y, now.y);
            const int x1 = std::max(was.x + was.w, now.x + now.w), y1 = std::max(was.y + was.h, now.y + now.h);
            areas.push_back({x0, y0, x1 - x0, y1 - y0});
        }
        // Each area from the base up, every element drawn again within it:
        // the same pixels as drawing the whole picture.
        for (const PIXBOX& a : areas) {
            c.clip = a;
            base_.restore_area(c, a);
            // Every element from the base run onward is drawn inside the clip, not just the
            // changed one, because unchanged elements may overlap the area.
            for (std::size_t i = from; i < elements_.size(); ++i) draw_element(elements_[i], c);
        }
        // The default clip of a fresh canvas is put back so later full draws are not clipped.
        c.clip = canvas{}.clip;
        remember_drawing(c, from);
    }
    // POST_DRAW is sent on both paths. The areas may be empty when nothing changed.
    service(PANEL_SERVICE_POST_DRAW);
    return areas;
}

PIXBOX module_host::element_area(const element_state& e, int scale) const {
    const PIXPOINT at = e.record.header.position;
    // Positions and sizes are in gauge pixels and are scaled here to canvas pixels.
    const auto box = [&](int w, int h) { return PIXBOX{at.x * scale, at.y * scale, w * scale, h * scale}; };
    switch (e.record.header.element_type) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        return e.images[0] ? box(e.images[0]->width, e.images[0]->height) : PIXBOX{0, 0, 0, 0};
    case ELEMENT_TYPE_NEEDLE:
        return e.images[0] ? needle_area(scale, *e.images[0], at, e.record.header.offset,
                                         needle_angle(e.calibration, e.value_x))
                           : PIXBOX{0, 0, 0, 0};
    case ELEMENT_TYPE_ICON: {
        int w = 0, h = 0;
        // An icon's value may pick any of its images, so its area spans the widest and the tallest
        // of them.
        for (const image* img : e.images)
            if (img) w = std::max(w, img->width), h = std::max(h, img->height);
        return box(w, h);
    }
    case ELEMENT_TYPE_MOVING_IMAGE:
        // images[1] is the window that draw_element() passes to draw_strip, so its size bounds
        // what a moving image shows.
        return e.images.size() > 1 && e.images[1] ? box(e.images[1]->width, e.images[1]->height)
                                                  : PIXBOX{0, 0, 0, 0};
    case ELEMENT_TYPE_STRING: return box(e.record.string.box_width, e.record.string.box_height);
    default: return {0, 0, 0, 0};
    }
}

// From the flags the element's last update left, which its callbacks may
// have changed.
paint module_host::paint_for(const element_state& e) const {
    const FLAGS32 f = e.image_flags;
    // There is no light when the element asks for IMAGE_USE_BRIGHT or when the light is white.
    return {(f & IMAGE_USE_TRANSPARENCY) != 0, (f & IMAGE_BILINEAR_COLOR) != 0,
            (f & IMAGE_USE_BRIGHT) || light_.is_white() ? nullptr : &light_};
}

void module_host::draw_element(const element_state& e, canvas& c) {
    const element_record& r = e.record;
    const PIXPOINT position = r.header.position;
    const paint how = paint_for(e);
    switch (r.header.element_type) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        if (e.images[0]) draw_image(c, *e.images[0], position, how);
        break;
    case ELEMENT_TYPE_NEEDLE: {
        const double angle = needle_angle(e.calibration, e.value_x);
        if (e.images[0]) draw_needle(c, *e.images[0], position, r.header.offset, angle, how);
        break;
    }
    case ELEMENT_TYPE_ICON: {
        if (e.images.empty()) break;
        // icon_index turns the value into a slot among the images; an empty slot draws nothing.
        const image* img = e.images[icon_index(e.value_x, UINT32(e.images.size()))];
        if (img) draw_image(c, *img, position, how);
        break;
    }
    case ELEMENT_TYPE_MOVING_IMAGE: {
        const image *strip = e.images[0], *window = e.images[1];
        if (!strip || !window) break;
        const double ox = strip_offset(e.value_x, r.moving_image.x_range, strip->width, window->width);
        const double oy = strip_offset(e.value_y, r.moving_image.y_range, strip->height, window->height);
        draw_strip(c, *strip, *window, position, ox, oy, how);
        break;
    }
    case ELEMENT_TYPE_STRING: {
        const ELEMENT_STRING& s = r.string;
        const coverage_mask& mask = e.renderer->render(s, e.text, c.scale);
        const auto lit = [&](RGB32 colour) { return how.light ? (*how.light)(colour) : colour; };
        draw_text_box(c, mask, position, lit(s.fore_color), lit(s.back_color),
                      how.transparency && (s.back_color & 0xFFFFFF) == 0);
        break;
    }
    default: break;
    }
}

}  // namespace gauge_host
