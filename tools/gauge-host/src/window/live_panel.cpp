/*
 * Runs the live window's panel, keeping for each gauge a live_gauge record at the same index as
 * the scene's gauge. frame() copies the scene's tokens into every loaded host, updates it and
 * compares a fingerprint of its elements with the last one to decide whether to redraw; picture()
 * draws lazily at the scale asked for. Events each host raises are collected after every update or
 * mouse call and answered at the start of the next frame. A press opens hold_, which held() and
 * release() use to repeat and end it, and close() runs a last frame before unloading every gauge.
 */
#include "live_panel.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "aircraft.h"
#include "errors.h"
#include "file_access.h"

namespace gauge_host {

namespace {

// Pixels left between one gauge's box and the next in side_by_side_scene.
constexpr int side_by_side_gap = 8;

// Any button other than left or middle is named right.
const char* button_name(mouse_button b) {
    return b == mouse_button::left ? "left" : b == mouse_button::middle ? "middle" : "right";
}

std::string point_text(PIXPOINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::string hex_id(ID32 id) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(id));
    return buf;
}

// Ten significant digits keep trace lines short while holding most of a value's precision.
std::string value_text(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// The exact bit pattern of a value, so element prints compare bit for bit: a NaN equals its own
// last print, and 0.0 against -0.0 counts as a change, where == on doubles would judge both the
// other way.
std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The part after the last slash or backslash, or the whole path when it has neither.
std::string file_name_of(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Example: held 249 ms gives 0; 250 gives 1; 304 gives 1 + 54/55 = 1; 305 gives 2. The press
// itself is not counted here.
long repeats_due(unsigned long held_ms) {
    if (held_ms < first_repeat_ms) return 0;
    return 1 + long((held_ms - first_repeat_ms) / repeat_every_ms);
}

// The first box sits at x 0 and each later one at the width so far plus the gap. Example: modules
// 100 and 60 wide give boxes at x 0 and 108 and a scene 168 wide, as tall as the taller gauge. The
// scene's name joins the file names with spaces.
scene side_by_side_scene(const std::vector<std::string>& modules) {
    scene s;
    for (const auto& path : modules) {
        auto host = std::make_shared<module_host>(path, load_options{.private_copy = true});
        scene_gauge g;
        g.gauge_name = host->gauge_name();
        const PIXPOINT size = host->gauge_size();
        g.box = {s.width ? s.width + side_by_side_gap : 0, 0, size.x, size.y};
        g.label = path;
        g.host = std::move(host);
        s.width = g.box.x + g.box.w;
        s.height = std::max(s.height, g.box.h);
        s.name += (s.name.empty() ? "" : " ") + file_name_of(path);
        s.gauges.push_back(std::move(g));
    }
    return s;
}

// Each live_ entry starts with loaded and seen equal to the file's stamp now, so check_files
// reloads nothing until the file changes. emplace leaves any token the scene already sets, so
// flight start values only fill the rest. read_ is taken once here, and the recorder starts from
// those tokens' values.
live_panel::live_panel(scene s, live_options options, trace_log& trace, session_recorder* recorder)
    : scene_(std::move(s)), options_(std::move(options)), trace_(trace), recorder_(recorder) {
    live_.resize(scene_.gauges.size());
    for (std::size_t i = 0; i < scene_.gauges.size(); ++i) {
        const auto& g = scene_.gauges[i];
        if (g.host) {
            live_[i].path = g.host->file_path();
            live_[i].loaded = live_[i].seen = stamp_of(live_[i].path);
            trace_.line("load gauge " + std::to_string(i + 1) + " " + g.gauge_name + " from " +
                        g.host->path() + " as " + g.host->loaded_path());
        } else {
            trace_.line("missing gauge " + std::to_string(i + 1) + " " + g.label + ": " + g.missing);
        }
    }
    if (options_.aircraft)
        for (const auto& [t, v] : flight_start_tokens()) scene_.tokens.emplace(t, v);
    read_ = tokens_read();
    if (recorder_) recorder_->sync(recorded_tokens());
}

// Tokens the scene has never set are recorded as 0, as token() reads them.
std::map<ID32, double> live_panel::recorded_tokens() const {
    std::map<ID32, double> out;
    for (ID32 t : read_) out[t] = token(t);
    return out;
}

// close() does nothing when it has already run, so after the window's own close this only guards
// the error path.
live_panel::~live_panel() {
    // The window closes the panel itself and reports what fails; this is
    // for an error path, where a second message would hide the first.
    try {
        close();
    } catch (const std::exception&) {
    }
}

// A token the scene holds no value for reads as 0.
double live_panel::token(ID32 t) const {
    const auto it = scene_.tokens.find(t);
    return it == scene_.tokens.end() ? 0.0 : it->second;
}

// Adds or overwrites the value, then resyncs the recorder so the recording carries it from here
// on.
void live_panel::set_token(ID32 t, double value, const char* how) {
    scene_.tokens[t] = value;
    trace_.line("token " + std::to_string(t) + " = " + value_text(value) + " (" + how + ")");
    if (recorder_) recorder_->sync(recorded_tokens());
}

// The set keeps each id once and in rising order; an id of 0 is skipped. Tooltip arguments are
// walked until an entry has neither token nor format, and the walk also stops at the first entry
// whose memory cannot be read.
std::vector<ID32> live_panel::tokens_read() const {
    std::set<ID32> read;
    for (const auto& g : scene_.gauges) {
        if (!g.host) continue;
        for (const auto& e : g.host->elements()) {
            auto add = [&](const MODULE_VAR& v) {
                if (v.id) read.insert(v.id);
            };
            ELEMENT_HEADER* h = e.header;
            switch (h->element_type) {
            case ELEMENT_TYPE_NEEDLE: add(reinterpret_cast<ELEMENT_NEEDLE*>(h)->source_var); break;
            case ELEMENT_TYPE_ICON: add(reinterpret_cast<ELEMENT_ICON*>(h)->source_var); break;
            case ELEMENT_TYPE_MOVING_IMAGE:
                add(reinterpret_cast<ELEMENT_MOVING_IMAGE*>(h)->source_var_x);
                add(reinterpret_cast<ELEMENT_MOVING_IMAGE*>(h)->source_var_y);
                break;
            case ELEMENT_TYPE_STRING:
                for (const auto& v : reinterpret_cast<ELEMENT_STRING*>(h)->source_var) add(v);
                break;
            default: break;
            }
        }
        for (const auto& r : g.host->mouse_list())
            if (r.rect_type == MOUSE_RECT_USER && r.tooltip_args)
                for (const MOUSE_TOOLTIP_ARG* a = r.tooltip_args; readable(a, sizeof *a) && (a->token || a->format); ++a)
                    if (a->token) read.insert(a->token);
    }
    return {read.begin(), read.end()};
}

// events_seen counts how many of a host's raised events were already taken, so each is traced,
// queued in unanswered_ for the next frame and passed to the recorder once, however often this
// runs.
void live_panel::collect_events(const char* during) {
    for (std::size_t i = 0; i < scene_.gauges.size(); ++i) {
        const auto& host = scene_.gauges[i].host;
        if (!host) continue;
        auto& raised = host->events();
        for (auto& seen = live_[i].events_seen; seen < raised.size(); ++seen) {
            trace_.line("event " + std::to_string(raised[seen].id) + " (" + hex_id(raised[seen].id) +
                        ") value " + std::to_string(raised[seen].value) + " gauge " +
                        std::to_string(i + 1) + " " + during);
            unanswered_.push_back(raised[seen].id);
            if (recorder_) recorder_->event(raised[seen].id);
        }
    }
}

bool live_panel::frame(double seconds) {
    // Between frames the aircraft answers what was raised since, as under
    // `run`; the flight model then moves on by the time that passed.
    if (options_.aircraft) {
        for (ID32 id : unanswered_) answer_event(id, scene_.tokens);
        fly(scene_.tokens, options_.model, seconds);
    }
    // Cleared even without the aircraft, so events never pile up when nothing answers them.
    unanswered_.clear();
    ++frames_;
    // While a button is held, frames are counted instead of recorded; release() hands them to the
    // recorder after the click or hold.
    if (hold_.down)
        ++hold_.frames;
    else if (recorder_)
        recorder_->frame();
    bool changed = false;
    for (std::size_t i = 0; i < scene_.gauges.size(); ++i) {
        const auto& host = scene_.gauges[i].host;
        if (!host) continue;
        // Each host sees the scene's tokens as they stand after the flight model moved.
        host->tokens() = scene_.tokens;
        host->update();
        std::vector<element_print> print;
        print.reserve(host->elements().size());
        for (const auto& e : host->elements())
            print.push_back({bits_of(e.value_x), bits_of(e.value_y), e.image_flags, e.text});
        // An unchanged print means nothing shown moved: no redraw and no new version.
        if (print == live_[i].print) continue;
        auto& l = live_[i];
        l.print = std::move(print);
        if (!l.picture.width) {
            // Drawn when first asked for, at the scale asked for.
            l.dirty = true;
            // No changed areas makes changed_areas report the whole picture.
            l.changed.reset();
            ++l.version;
            changed = true;
            continue;
        }
        // Drawn again only where an element shows something new.
        std::vector<PIXBOX> areas = host->redraw(l.picture);
        l.dirty = false;
        // The print changed but the host redrew no area: the version stays and nothing is
        // reported.
        if (areas.empty()) continue;
        l.changed = std::move(areas);
        ++l.version;
        changed = true;
    }
    // Collected after every update, so events raised by it are answered in the next frame.
    collect_events("update");
    return changed;
}

// at() throws for a gauge number outside the scene before live_ is indexed. A new canvas is made
// when there is none yet or the scale differs, and every draw here covers the whole gauge, so
// changed areas go back to all of it.
const canvas* live_panel::picture(int gauge, int scale) {
    auto& g = scene_.gauges.at(std::size_t(gauge));
    auto& l = live_[std::size_t(gauge)];
    if (!g.host) return nullptr;
    if (l.dirty || l.picture.scale != scale || !l.picture.width) {
        if (l.picture.scale != scale || !l.picture.width) l.picture = g.host->make_canvas(scale);
        g.host->draw(l.picture);
        l.dirty = false;
        l.changed.reset();
    }
    return &l.picture;
}

std::vector<PIXBOX> live_panel::changed_areas(int gauge) const {
    const auto& l = live_.at(std::size_t(gauge));
    // With no areas kept the whole picture counts as changed; before the first picture() that box
    // is 0 by 0.
    return l.changed.value_or(std::vector<PIXBOX>{PIXBOX{0, 0, l.picture.width, l.picture.height}});
}


// Scene point relative to the box, scaled by gauge size over box size. Example: a box at x 50, 200
// wide, holding a gauge 100 wide: scene x 150 gives floor(100 * 100 / 200) = 50. A box of zero
// width leaves the offset as it is; an unloaded gauge uses its box size, a scale of 1.
PIXPOINT live_panel::gauge_point(int gauge, PIXPOINT p) const {
    const auto& g = scene_.gauges[std::size_t(gauge)];
    const PIXPOINT size = g.host ? g.host->gauge_size() : PIXPOINT{g.box.w, g.box.h};
    // The gauge is scaled into its box.
    const auto along = [](int offset, int box, int gauge_extent) {
        return box > 0 ? int(std::floor(double(offset) * gauge_extent / box)) : offset;
    };
    return {along(p.x - g.box.x, g.box.w, size.x), along(p.y - g.box.y, g.box.h, size.y)};
}

// Gauges later in the scene win where boxes overlap. With no hit, gauge and area stay -1; with a
// hit on an unloaded gauge only gauge and gauge_point are set.
live_panel::pointer live_panel::at(PIXPOINT p) const {
    pointer out;
    // The last drawn is on top.
    for (int i = int(scene_.gauges.size()) - 1; i >= 0; --i) {
        const PIXBOX& b = scene_.gauges[std::size_t(i)].box;
        if (p.x >= b.x && p.x < b.x + b.w && p.y >= b.y && p.y < b.y + b.h) {
            out.gauge = i;
            break;
        }
    }
    if (out.gauge < 0) return out;
    out.gauge_point = gauge_point(out.gauge, p);
    const auto& host = scene_.gauges[std::size_t(out.gauge)].host;
    if (!host) return out;
    host->tokens() = scene_.tokens;  // tooltip arguments read them
    const auto h = host->hover(out.gauge_point);
    out.area = h.area, out.cursor = h.cursor, out.has_tooltip = h.has_tooltip, out.tooltip = h.tooltip;
    return out;
}

// A press outside every loaded gauge is traced and opens no hold. Otherwise the recorder is synced
// first, so the recording holds the tokens as they were at the press, and hold_ starts afresh;
// only a left press on an area with MOUSE_DOWN_REPEAT repeats.
void live_panel::press(PIXPOINT p, mouse_button b, unsigned long now_ms) {
    if (hold_.down) return;  // one button at a time, as the areas know one
    const pointer where = at(p);
    const std::string what = std::string("press ") + button_name(b);
    if (where.gauge < 0 || !scene_.gauges[std::size_t(where.gauge)].host) {
        trace_.line(what + " at " + point_text(p) + ": no gauge");
        return;
    }
    auto& host = *scene_.gauges[std::size_t(where.gauge)].host;
    if (recorder_) recorder_->sync(recorded_tokens());
    hold_ = {};
    hold_.gauge = where.gauge, hold_.button = b, hold_.point = where.gauge_point;
    hold_.start_ms = now_ms, hold_.down = true;
    const auto r = host.press(where.gauge_point, b);
    hold_.repeating = r.area >= 0 && b == mouse_button::left &&
                      (host.mouse_list()[std::size_t(r.area)].mouse_flags & MOUSE_DOWN_REPEAT);
    trace_.line(what + " gauge " + std::to_string(where.gauge + 1) + " at " +
                point_text(where.gauge_point) +
                (r.area < 0 ? ": no area" : " record " + std::to_string(r.area + 1) + " calls " +
                                                std::to_string(r.calls)) +
                (hold_.repeating ? " repeating" : ""));
    collect_events("press");
}

// Catches up on every repeat due by now, one call each, so a late call makes several in a row.
// Example: down 400 ms with one repeat done gives due 1 + 150/55 = 3, so two more calls.
void live_panel::held(PIXPOINT p, unsigned long now_ms) {
    if (!hold_.down || !hold_.repeating) return;
    auto& host = scene_.gauges[std::size_t(hold_.gauge)].host;
    if (!host) return;
    const long due = repeats_due(now_ms - hold_.start_ms);
    // The pointer may have left the area: the repeat goes where it is now.
    const PIXPOINT point = gauge_point(hold_.gauge, p);
    while (hold_.repeats < due) {
        ++hold_.repeats;
        const auto r = host->repeat(point, hold_.button);
        trace_.line("repeat " + std::to_string(hold_.repeats) + " gauge " + std::to_string(hold_.gauge + 1) +
                    " at " + point_text(point) +
                    (r.area < 0 ? ": no area" : " record " + std::to_string(r.area + 1) + " calls " +
                                                    std::to_string(r.calls)));
        collect_events("repeat");
    }
}

// Example: a press at 1000 ms with no repeat done gives 1250; after one, 1305, the same instant at
// which repeats_due first counts two.
std::optional<unsigned long> live_panel::next_repeat_ms() const {
    if (!hold_.down || !hold_.repeating) return std::nullopt;
    return hold_.start_ms + first_repeat_ms + hold_.repeats * repeat_every_ms;
}

// A release of a button other than the held one is ignored. held() first runs the repeats due up
// to now. A repeating hold is recorded as one hold of 1 + repeats calls over the frames it lasted;
// any other as a click followed by the frames frame() held back. The recording is written before
// the host is checked.
void live_panel::release(PIXPOINT p, mouse_button b, unsigned long now_ms) {
    if (!hold_.down || hold_.button != b) return;
    held(p, now_ms);
    hold_.down = false;
    auto& host = scene_.gauges[std::size_t(hold_.gauge)].host;
    if (recorder_) {
        if (hold_.repeating)
            recorder_->hold(hold_.point, 1 + hold_.repeats, hold_.frames, b);
        else {
            recorder_->click(hold_.point, b);
            for (long k = 0; k < hold_.frames; ++k) recorder_->frame();
        }
    }
    if (!host) return;
    const PIXPOINT point = gauge_point(hold_.gauge, p);
    const auto r = host->release(point, b);
    trace_.line(std::string("release ") + button_name(b) + " gauge " + std::to_string(hold_.gauge + 1) +
                " at " + point_text(point) + " held " + std::to_string(now_ms - hold_.start_ms) +
                " ms repeats " + std::to_string(hold_.repeats) +
                (r.area < 0 ? "" : " record " + std::to_string(r.area + 1) + " calls " +
                                       std::to_string(r.calls)));
    collect_events("release");
}

void live_panel::wheel(PIXPOINT p, int clicks) {
    // The interface names no wheel action for an area to ask for.
    trace_.line("wheel " + std::to_string(clicks) + " at " + point_text(p) + ": no area asks for the wheel");
}

// Last write time and size, both 0 when the attributes cannot be read, so a missing file reads as
// size 0.
live_panel::file_stamp live_panel::stamp_of(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(full_path(path).c_str(), GetFileExInfoStandard, &data)) return {};
    return {(std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime,
            (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

// A reload needs two checks: one that sees a new stamp and a later one that sees the same stamp
// again. Example: loaded A; a check sees B and stores it in seen; the next check sees B again,
// reloads and sets loaded to B. loaded moves on even when the reload fails, so a broken file is
// not tried again until it changes.
bool live_panel::check_files() {
    bool any = false;
    for (std::size_t i = 0; i < live_.size(); ++i) {
        auto& l = live_[i];
        if (l.path.empty()) continue;
        const file_stamp now = stamp_of(l.path);
        // A file being written changes between checks: wait until it holds
        // still, and never load one that is not there.
        if (now == l.loaded || now.size == 0) {
            l.seen = now;
            continue;
        }
        if (!(now == l.seen)) {
            l.seen = now;
            continue;
        }
        reload(int(i));
        l.loaded = now;
        any = true;
    }
    return any;
}

// A hold on this gauge is dropped so its release never reaches the new module. Print, picture and
// event count belonged to the old host and start over, and the version moves on so the window
// repaints. On failure g.host stays null and missing says why; frames, pictures and the mouse then
// skip the gauge.
void live_panel::reload(int gauge) {
    auto& g = scene_.gauges[std::size_t(gauge)];
    auto& l = live_[std::size_t(gauge)];
    const std::string number = std::to_string(gauge + 1);
    trace_.line("reload gauge " + number + " " + l.path);
    if (hold_.down && hold_.gauge == gauge) hold_.down = false;
    // Kill, unload, load a fresh private copy, initialise; the tokens are
    // the scene's and stay as they are.
    // The same gauge of the module, from a fresh copy.
    load_options same = g.host ? g.host->options() : load_options{};
    same.private_copy = true;
    g.host.reset();
    l.print.clear();
    l.dirty = true;
    ++l.version;
    l.picture = canvas();
    l.events_seen = 0;
    try {
        g.host = std::make_shared<module_host>(l.path, same);
        g.gauge_name = g.host->gauge_name();
        g.missing.clear();
        trace_.line("load gauge " + number + " " + g.gauge_name + " from " + g.host->path() + " as " +
                    g.host->loaded_path());
    } catch (const host_error& e) {
        g.missing = e.what();
        trace_.line("reload failed gauge " + number + ": " + e.what());
    }
}

// closed_ makes any later call, such as the destructor's after the window's, do nothing. The
// recording is finished with the tokens as the last frame left them, and the gauges are then
// unloaded in scene order, each traced.
void live_panel::close() {
    if (closed_) return;
    closed_ = true;
    // A last frame, so that what was raised last is answered and shown.
    frame(0);
    for (std::size_t i = 0; i < scene_.gauges.size(); ++i) {
        const auto& host = scene_.gauges[i].host;
        if (!host) continue;
        for (const auto& e : host->elements())
            if (e.header->element_type == ELEMENT_TYPE_STRING)
                trace_.line("text gauge " + std::to_string(i + 1) + " element #" + std::to_string(e.number) +
                            " " + quoted(e.text));
    }
    if (recorder_) recorder_->finish(recorded_tokens());
    for (std::size_t i = 0; i < scene_.gauges.size(); ++i) {
        if (!scene_.gauges[i].host) continue;
        scene_.gauges[i].host.reset();
        trace_.line("unload gauge " + std::to_string(i + 1));
    }
}

}  // namespace gauge_host
