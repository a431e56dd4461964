/*
 * Runs a scene frame by frame through one state per distinct module host, however many gauge lines
 * share that host. A frame first lets the aircraft answer the events queued since the last frame
 * and the flight model move. It then gives each module the scene's tokens and light, updates it
 * and takes in what it raised. Each module's elements are fingerprinted after the update, and only
 * a changed fingerprint redraws and raises the version number that callers compare. Pictures are
 * drawn lazily, at the scale picture() asks for.
 */
#include "scene/scene_runner.h"

#include <algorithm>
#include <cstring>

#include "scene/aircraft.h"

namespace gauge_host {

namespace {

// Elements are compared by their exact bits, not with ==: the same NaN then compares equal to
// itself and does not redraw every frame, while 0.0 and -0.0 count as different.
std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace

scene_runner::scene_runner(scene& s, runner_options options) : scene_(s), options_(std::move(options)) {
    index_modules();
}

// Gauge lines sharing one host share one state, keyed by the host pointer, with first_gauge the
// lowest such line. For example, lines [A, placeholder, A, B] give states [A, B] and the index [0,
// -1, 0, 1].
void scene_runner::index_modules() {
    modules_.clear();
    module_index_.assign(scene_.gauges.size(), -1);
    for (std::size_t i = 0; i < scene_.gauges.size(); ++i) {
        module_host* h = scene_.gauges[i].host.get();
        if (!h) continue;
        auto it = std::find_if(modules_.begin(), modules_.end(), [&](const module_state& m) { return m.host == h; });
        if (it == modules_.end()) {
            modules_.push_back({});
            modules_.back().host = h;
            modules_.back().first_gauge = int(i);
            modules_.back().version = ++versions_;
            it = modules_.end() - 1;
        }
        module_index_[i] = int(it - modules_.begin());
    }
}

void scene_runner::modules_replaced() {
    // Reloads are rare: every picture starts afresh, with a version no
    // picture had before.
    index_modules();
}

// Out-of-range lines and placeholders (-1) both give null, so every public call on such a line
// returns an empty result.
scene_runner::module_state* scene_runner::module_of(int gauge) {
    if (gauge < 0 || std::size_t(gauge) >= module_index_.size() || module_index_[std::size_t(gauge)] < 0)
        return nullptr;
    return &modules_[std::size_t(module_index_[std::size_t(gauge)])];
}

const scene_runner::module_state* scene_runner::module_of(int gauge) const {
    // Shares the one lookup; the non-const overload changes nothing.
    return const_cast<scene_runner*>(this)->module_of(gauge);
}

// Setting the light only when it differs keeps a steady light from redrawing every frame.
void scene_runner::light(module_state& m) {
    const RGB32 colour = scene_.light.colour();
    if (m.host->light() == colour) return;
    m.host->set_light(colour);
    // Drawn whole in the new light.
    m.dirty = true;
    m.changed.reset();
    m.version = ++versions_;
}

// An unknown token reads as 0 and is not added to the scene.
double scene_runner::token(ID32 t) const {
    const auto it = scene_.tokens.find(t);
    return it == scene_.tokens.end() ? 0.0 : it->second;
}

// Each event is queued twice: once for the aircraft to answer at the next frame, and once, with
// its gauge line, for take_events().
void scene_runner::collect(module_state& m, int gauge) {
    auto& raised = m.host->events();
    for (const raised_event& e : raised) {
        unanswered_.push_back(e);
        untold_.push_back({e, gauge});
    }
    // Taken in once: a long session keeps none of them.
    raised.clear();
}

// The swap hands over every untold event and leaves the queue empty, so each event is reported
// once.
std::vector<scene_event> scene_runner::take_events() {
    std::vector<scene_event> out;
    out.swap(untold_);
    return out;
}

bool scene_runner::frame(double seconds) {
    // Between frames the aircraft answers what was raised since; the
    // flight model then moves on by the time that passed.
    if (options_.aircraft) {
        // Events are answered before the flight model moves, so a toggle switched on since the
        // last frame already steers in this frame.
        for (const raised_event& e : unanswered_) answer_event(e.id, scene_.tokens);
        if (options_.model) fly(scene_.tokens, *options_.model, seconds);
    }
    // This is cleared even without an aircraft, so events do not pile up when nothing answers
    // them.
    unanswered_.clear();
    ++frames_;
    bool changed = false;
    for (auto& m : modules_) {
        // The tokens are copied in before update(), so the module sees what the aircraft and the
        // flight model just set.
        share_tokens(*m.host);
        light(m);
        m.host->update();
        // Events raised by an update are credited to the module's first gauge line.
        collect(m, m.first_gauge);
        std::vector<module_state::print> shown;
        shown.reserve(m.host->elements().size());
        for (const auto& e : m.host->elements())
            shown.push_back({bits_of(e.value_x), bits_of(e.value_y), e.image_flags, e.text});
        // When nothing changed, the version and the last changed areas are both kept.
        if (shown == m.shown) continue;
        m.shown = std::move(shown);
        if (!m.picture.width) {
            // Drawn when first asked for, at the scale asked for.
            m.dirty = true;
            m.changed.reset();
            m.version = ++versions_;
            changed = true;
            continue;
        }
        // Drawn again only where an element shows something new.
        std::vector<PIXBOX> areas = m.host->redraw(m.picture);
        m.dirty = false;
        // An empty area list means nothing visible changed, so the version stays and callers need
        // not recompose.
        if (areas.empty()) continue;
        m.changed = std::move(areas);
        m.version = ++versions_;
        changed = true;
    }
    return changed;
}

module_host::mouse_result scene_runner::mouse(int gauge, PIXPOINT p, mouse_button b,
                                              module_host::mouse_result (module_host::*action)(PIXPOINT, mouse_button)) {
    module_state* m = module_of(gauge);
    if (!m) return {};
    share_tokens(*m->host);
    const auto r = (m->host->*action)(p, b);
    collect(*m, gauge);
    return r;
}

module_host::mouse_result scene_runner::press(int gauge, PIXPOINT p, mouse_button b) {
    return mouse(gauge, p, b, &module_host::press);
}

module_host::mouse_result scene_runner::repeat(int gauge, PIXPOINT p, mouse_button b) {
    return mouse(gauge, p, b, &module_host::repeat);
}

module_host::mouse_result scene_runner::release(int gauge, PIXPOINT p, mouse_button b) {
    return mouse(gauge, p, b, &module_host::release);
}

module_host::hover_result scene_runner::hover(int gauge, PIXPOINT p) {
    module_state* m = module_of(gauge);
    if (!m) return {};
    share_tokens(*m->host);  // tooltip arguments read them
    return m->host->hover(p);
}

const canvas* scene_runner::picture(int gauge, int scale) {
    module_state* m = module_of(gauge);
    if (!m) return nullptr;
    light(*m);
    // The picture is drawn whole when dirty, at a new scale or not yet made. A new canvas is made
    // only for the last two cases, and changed is reset so that changed_areas() reports the whole
    // picture.
    if (m->dirty || m->picture.scale != scale || !m->picture.width) {
        if (m->picture.scale != scale || !m->picture.width) m->picture = m->host->make_canvas(scale);
        m->host->draw(m->picture);
        m->dirty = false;
        m->changed.reset();
    }
    return &m->picture;
}

unsigned long scene_runner::picture_version(int gauge) const {
    const module_state* m = module_of(gauge);
    return m ? m->version : 0;
}

std::vector<PIXBOX> scene_runner::changed_areas(int gauge) const {
    const module_state* m = module_of(gauge);
    if (!m) return {};
    // With no recorded areas, the whole picture, from (0, 0) at its width and height, counts as
    // changed.
    return m->changed.value_or(std::vector<PIXBOX>{PIXBOX{0, 0, m->picture.width, m->picture.height}});
}

canvas scene_runner::render(double factor) {
    // Checked before the frame: a window too large to draw costs nothing.
    compositor c(scene_, factor);
    frame();
    return c.draw(pictures());
}

canvas compose_scene(scene& s, int scale) {
    // With no aircraft and no model, raised events stay unanswered and no token moves; the integer
    // scale is passed as the factor.
    scene_runner runner(s, {.aircraft = false});
    return runner.render(scale);
}

}  // namespace gauge_host
