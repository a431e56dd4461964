/*
 * Drives a panel interactively. It owns the scene, a scene_runner over it and a compositor that
 * draws it at a scale factor, and turns window input (press, hold repeats, release, hover, wheel,
 * window open and close) into runner calls, writing each step to the trace log. It watches each
 * module file and reloads it once its stamp settles. Once edit() binds a panel_document, moves,
 * placements, previews, undo, redo, save and reload pass through the document, whose view rebuilds
 * the compositor. An optional session_recorder is fed token syncs, frames, events and actions so
 * the session can be replayed as a script. close() runs a last frame, logs texts, finishes the
 * recording and unloads the modules.
 */
#include "session/live_panel.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "panel/panel_cfg.h"
#include "scene/flight_model.h"
#include "script/script.h"
#include "support/ascii.h"
#include "support/display.h"
#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

std::string point_text(PIXPOINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::string hex_id(ID32 id) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(id));
    return buf;
}

// Up to ten significant digits, so 0.1 prints as 0.1 and 12345.678 keeps its decimals.
std::string value_text(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// The module file as the user named it: a private copy is named as what
// it is a copy of, not by its place in the temporary folder.
std::string loaded_from(const module_host& host) {
    // A private copy is detected by its loaded path differing from the file path. The message then
    // names the user's file.
    return (host.loaded_path() == host.file_path() ? "" : "a private copy of ") + host.path();
}

runner_options runner_options_of(const live_options& o) {
    // The flight model settings are passed only when the aircraft is on.
    return {.aircraft = o.aircraft, .model = o.aircraft ? std::optional<flight_settings>(o.model) : std::nullopt};
}

}  // namespace

long repeats_due(unsigned long held_ms) {
    // Worked through: held under first_repeat_ms gives 0. Exactly first_repeat_ms gives 1.
    // first_repeat_ms + repeat_every_ms gives 2.
    if (held_ms < first_repeat_ms) return 0;
    return 1 + long((held_ms - first_repeat_ms) / repeat_every_ms);
}

live_panel::live_panel(scene s, live_options options, trace_log& trace, session_recorder* recorder)
    : scene_(std::move(s)), runner_(scene_, runner_options_of(options)), options_(std::move(options)),
      trace_(trace), recorder_(recorder) {
    // Counts of events per gauge line, indexed like scene_.gauges.
    events_from_.assign(scene_.gauges.size(), 0);
    for (std::size_t i = 0; i < scene_.gauges.size(); ++i) {
        const auto& g = scene_.gauges[i];
        // A missing gauge is logged and gets no file watch.
        if (!g.host) {
            trace_.line("missing gauge " + std::to_string(i + 1) + " " + g.label + ": " + g.missing);
            continue;
        }
        trace_.line("load gauge " + std::to_string(i + 1) + " " + g.gauge_name + " from " + loaded_from(*g.host));
        // One watch per module file, however many lines place it.
        auto it = std::find_if(watched_.begin(), watched_.end(), [&](const watched& w) {
            return scene_.gauges[std::size_t(w.gauges[0])].host == g.host;
        });
        if (it == watched_.end()) {
            watched_.push_back({g.host->file_path(), {}, {}, {}});
            it = watched_.end() - 1;
            // Both stamps start at the file as loaded, so check_files sees no change until the
            // file is written again.
            it->loaded = it->seen = stamp_of(it->path);
        }
        it->gauges.push_back(int(i));
    }
    // emplace leaves tokens already in the scene as they are. Only the missing start values are
    // added.
    if (options_.aircraft)
        for (const auto& [t, v] : flight_start_tokens()) scene_.tokens.emplace(t, v);
    // Computed once the gauges are loaded, since it reads their element and mouse records.
    read_ = tokens_read();
    // No compositor exists yet, so this always builds the first one, at factor 1.
    set_factor(1);
    // The recording starts from the tokens the gauges read, as they stand after the start values.
    if (recorder_) recorder_->sync(recorded_tokens());
}

live_panel::~live_panel() {
    // Detaches the view first, so the document never calls into the edit_view this object owns
    // after it is gone.
    if (document_) document_->set_view(nullptr);
    // The window closes the panel itself and reports what fails; this is
    // for an error path, where a second message would hide the first.
    try {
        // close() is a no-op after a successful earlier close, and its failure is swallowed here.
        close();
    } catch (const std::exception&) {
    }
}

void live_panel::set_factor(double factor) {
    // Rebuilding is skipped when the factor is unchanged.
    if (compositor_ && compositor_->placed().factor == factor) return;
    compose_at(factor);
}

void live_panel::compose_at(double factor) {
    // The compositor keeps a reference to the scene and the panel's pixels
    // lit and stretched for it: made anew whenever either changes.
    compositor_.reset();
    compositor_.emplace(scene_, factor);
}

void live_panel::set_night(bool night) {
    if (scene_.light.night == night) return;
    scene_.light.night = night;
    trace_.line(std::string("light ") + (night ? "night" : "day"));
    // The panel's own pixels are lit when the compositor is made.
    compose_at(placed().factor);
}

// Only the tokens some gauge reads are passed to the recorder, so tokens nothing shows never
// become `set` lines.
std::map<ID32, double> live_panel::recorded_tokens() const {
    std::map<ID32, double> out;
    for (ID32 t : read_) out[t] = token(t);
    return out;
}

void live_panel::set_token(ID32 t, double value, const char* how) {
    runner_.set_token(t, value);
    trace_.line("token " + std::to_string(t) + " = " + value_text(value) + " (" + how + ")");
    // The recorder compares these against its replay tokens and writes a `set` only for those that
    // differ.
    if (recorder_) recorder_->sync(recorded_tokens());
}

// Collects every non-zero token id read by needles, icons, moving images, strings and tooltip
// arguments. The set removes duplicates and returns them in ascending order.
std::vector<ID32> live_panel::tokens_read() const {
    std::set<ID32> read;
    for (const auto& g : scene_.gauges) {
        if (!g.host) continue;
        for (const auto& e : g.host->elements()) {
            auto add = [&](const MODULE_VAR& v) {
                if (v.id) read.insert(v.id);
            };
            const element_record& r = e.record;
            switch (r.header.element_type) {
            case ELEMENT_TYPE_NEEDLE: add(r.needle.source_var); break;
            case ELEMENT_TYPE_ICON: add(r.icon.source_var); break;
            case ELEMENT_TYPE_MOVING_IMAGE:
                add(r.moving_image.source_var_x);
                add(r.moving_image.source_var_y);
                break;
            case ELEMENT_TYPE_STRING:
                for (const auto& v : r.string.source_var) add(v);
                break;
            default: break;
            }
        }
        for (const auto& m : g.host->mouse_records())
            for (const auto& a : m.tooltip_args)
                if (a.token) read.insert(a.token);
    }
    return {read.begin(), read.end()};
}

void live_panel::tell_events(const char* during) {
    for (const scene_event& e : runner_.take_events()) {
        trace_.line("event " + std::to_string(e.event.id) + " (" + hex_id(e.event.id) + ") value " +
                    std::to_string(e.event.value) + " gauge " + std::to_string(e.gauge + 1) + " " + during);
        if (e.gauge >= 0) ++events_from_[std::size_t(e.gauge)];
        if (recorder_) recorder_->event(e.event.id);
    }
}

bool live_panel::frame(double seconds) {
    // Frames during a press are counted for the hold and are written by the recorder only at
    // release, after the click or hold line.
    if (hold_.down)
        ++hold_.frames;
    else if (recorder_)
        recorder_->frame();
    // The runner's own answer on whether anything was redrawn.
    const bool changed = runner_.frame(seconds);
    tell_events("update");
    return changed;
}

std::vector<PIXBOX> live_panel::changed_areas(int gauge) {
    const PIXBOX& box = placed().boxes.at(std::size_t(gauge));
    const int k = placed().scales[std::size_t(gauge)];
    const canvas* c = runner_.picture(gauge, k);
    // With no picture at factor k, the gauge's whole box is reported as changed.
    if (!c || !c->width || !c->height) return {box};
    std::vector<PIXBOX> out;
    for (const PIXBOX& a : runner_.changed_areas(gauge)) {
        // The gauge pixels the change touches in the picture drawn k times
        // finer, where they show in the window, and an output pixel more
        // each side for the fitting of the picture into the box.
        const int gx0 = a.x / k, gy0 = a.y / k, gx1 = (a.x + a.w + k - 1) / k, gy1 = (a.y + a.h + k - 1) / k;
        const PIXBOX o = output_area(scene_, placed(), gauge, {gx0, gy0, gx1 - gx0, gy1 - gy0});
        // Grown by one output pixel on each side.
        out.push_back({o.x - 1, o.y - 1, o.w + 2, o.h + 2});
    }
    return out;
}

PIXPOINT live_panel::gauge_point(int gauge, PIXPOINT p) const {
    return gauge_host::gauge_point(scene_, placed(), gauge, p);
}

live_panel::pointer live_panel::at(PIXPOINT p) {
    pointer out;
    const scene_hit hit = locate(scene_, placed(), p);
    out.gauge = hit.gauge;
    out.gauge_point = hit.gauge_point;
    // The gauge and gauge point are always filled. Hover details are fetched only outside editing
    // and over a loaded gauge.
    if (editing_ || hit.gauge < 0 || !scene_.gauges[std::size_t(hit.gauge)].host) return out;
    const auto h = runner_.hover(hit.gauge, hit.gauge_point);
    out.area = h.area, out.cursor = h.cursor, out.has_tooltip = h.has_tooltip, out.tooltip = h.tooltip;
    return out;
}

void live_panel::press(PIXPOINT p, mouse_button b, unsigned long now_ms) {
    // A second button pressed during a hold is ignored until the first is released.
    if (hold_.down) return;  // one button at a time, as the areas know one
    if (editing_) {
        trace_.line(std::string("press ") + button_name(b) + " at " + point_text(p) + ": editing, no module called");
        return;
    }
    const scene_hit where = locate(scene_, placed(), p);
    const std::string what = std::string("press ") + button_name(b);
    if (where.gauge < 0 || !scene_.gauges[std::size_t(where.gauge)].host) {
        trace_.line(what + " at " + point_text(p) + ": no gauge");
        return;
    }
    const module_host& host = *scene_.gauges[std::size_t(where.gauge)].host;
    // Tokens are synced before the press, so any `set` lines come before the click or hold that
    // depends on them.
    if (recorder_) recorder_->sync(recorded_tokens());
    // Resetting clears the repeat and frame counts left by the previous press.
    hold_ = {};
    hold_.gauge = where.gauge, hold_.button = b, hold_.point = where.gauge_point;
    hold_.start_ms = now_ms, hold_.down = true;
    const auto r = runner_.press(where.gauge, where.gauge_point, b);
    // Repeats are only for the left button, and only when the pressed area's flags include
    // MOUSE_DOWN_REPEAT.
    hold_.repeating = r.area >= 0 && b == mouse_button::left &&
                      (host.mouse_list()[std::size_t(r.area)].mouse_flags & MOUSE_DOWN_REPEAT);
    trace_.line(what + " gauge " + std::to_string(where.gauge + 1) + " at " + point_text(where.gauge_point) +
                (r.area < 0 ? ": no area"
                            : " record " + std::to_string(r.area + 1) + " calls " + std::to_string(r.calls)) +
                (hold_.repeating ? " repeating" : ""));
    tell_events("press");
}

void live_panel::held(PIXPOINT p, unsigned long now_ms) {
    if (!hold_.down || !hold_.repeating || !scene_.gauges[std::size_t(hold_.gauge)].host) return;
    // The time held is measured from the press, so any repeats missed between calls are caught up
    // by the loop below.
    const long due = repeats_due(now_ms - hold_.start_ms);
    // The pointer may have left the area: the repeat goes where it is now.
    const PIXPOINT point = gauge_point(hold_.gauge, p);
    while (hold_.repeats < due) {
        ++hold_.repeats;
        const auto r = runner_.repeat(hold_.gauge, point, hold_.button);
        trace_.line("repeat " + std::to_string(hold_.repeats) + " gauge " + std::to_string(hold_.gauge + 1) +
                    " at " + point_text(point) +
                    (r.area < 0 ? ": no area"
                                : " record " + std::to_string(r.area + 1) + " calls " + std::to_string(r.calls)));
        tell_events("repeat");
    }
}

// The time the next repeat falls due. After 2 repeats it is start + first_repeat_ms + 2 *
// repeat_every_ms, the point where repeats_due reaches 3.
std::optional<unsigned long> live_panel::next_repeat_ms() const {
    if (!hold_.down || !hold_.repeating) return std::nullopt;
    return hold_.start_ms + first_repeat_ms + hold_.repeats * repeat_every_ms;
}

void live_panel::release(PIXPOINT p, mouse_button b, unsigned long now_ms) {
    // A release of a different button than the held one is ignored.
    if (!hold_.down || hold_.button != b) return;
    // Repeats due up to now run before the release, so none are lost when the release comes late.
    held(p, now_ms);
    hold_.down = false;
    if (recorder_) {
        // A script names window pixels: the one that lands where the press did.
        const PIXPOINT at = output_point(scene_, place_scene(scene_, 1), hold_.gauge, hold_.point);
        if (hold_.repeating)
            recorder_->hold(at, 1 + hold_.repeats, hold_.frames, b);
        else {
            recorder_->click(at, b);
            // A click replays with no frames inside it, so the frames that passed are written
            // after it.
            for (long k = 0; k < hold_.frames; ++k) recorder_->frame();
        }
    }
    if (!scene_.gauges[std::size_t(hold_.gauge)].host) return;
    const PIXPOINT point = gauge_point(hold_.gauge, p);
    // The release goes to where the pointer is now, which may differ from the press point.
    const auto r = runner_.release(hold_.gauge, point, b);
    trace_.line(std::string("release ") + button_name(b) + " gauge " + std::to_string(hold_.gauge + 1) + " at " +
                point_text(point) + " held " + std::to_string(now_ms - hold_.start_ms) + " ms repeats " +
                std::to_string(hold_.repeats) +
                (r.area < 0 ? "" : " record " + std::to_string(r.area + 1) + " calls " + std::to_string(r.calls)));
    tell_events("release");
}

void live_panel::set_window_open(int window, bool open) {
    scene_window& w = scene_.windows.at(std::size_t(window));
    if (w.shown == open) return;
    w.shown = open;
    trace_.line("window " + w.name + (open ? " open" : " closed"));
    if (recorder_) {
        // Tokens are synced first, so any `set` lines precede the window line.
        recorder_->sync(recorded_tokens());
        recorder_->window(w.title, w.number, open);
    }
}

void live_panel::wheel(PIXPOINT p, int clicks) {
    // The interface names no wheel action for an area to ask for.
    trace_.line("wheel " + std::to_string(clicks) + " at " + point_text(p) + ": no area asks for the wheel");
}

live_panel::file_stamp live_panel::stamp_of(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A file that cannot be read returns an empty stamp. Otherwise the write time and the size
    // each form one 64-bit value.
    if (!GetFileAttributesExW(full_path(path).c_str(), GetFileExInfoStandard, &data)) return {};
    return {(std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime,
            (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

bool live_panel::check_files() {
    bool any = false;
    for (auto& w : watched_) {
        const file_stamp now = stamp_of(w.path);
        // A file being written changes between checks: wait until it holds
        // still, and never load one that is not there.
        if (now == w.loaded || now.size == 0) {
            w.seen = now;
            continue;
        }
        if (!(now == w.seen)) {
            w.seen = now;
            continue;
        }
        reload(w);
        // Loaded is updated even when the reload failed, so a broken build is tried again only
        // after the file changes once more.
        w.loaded = now;
        any = true;
    }
    return any;
}

void live_panel::reload(watched& w) {
    auto& first = scene_.gauges[std::size_t(w.gauges[0])];
    trace_.line("reload gauge " + std::to_string(w.gauges[0] + 1) + " " + w.path);
    // A hold on any line of this module is dropped without a release call, since the module it
    // pressed is replaced.
    for (int g : w.gauges)
        if (hold_.down && hold_.gauge == g) hold_.down = false;
    // A fresh private copy loaded and initialised first: a build that
    // fails to load leaves the window on the last good one. The tokens are
    // the scene's and stay as they are. Every line placing the module
    // shares the one fresh load.
    load_options same = first.host ? first.host->options() : load_options{};
    same.private_copy = true;
    std::shared_ptr<module_host> fresh;
    try {
        fresh = std::make_shared<module_host>(w.path, same);
    } catch (const host_error& e) {
        // The message names the file already, by the path as given.
        std::string why = e.what();
        const std::string named = printable(w.path) + ": ";
        // Strips a leading "path: " so the problem reads "file: reason" without the path twice.
        if (why.rfind(named, 0) == 0) why.erase(0, named.size());
        reload_problem_ = file_name_of(w.path) + ": " + why;
        trace_.line("reload failed gauge " + std::to_string(w.gauges[0] + 1) + ": " + e.what() +
                    (first.host ? "; the last good load stays" : ""));
        return;
    }
    reload_problem_.clear();
    // Every line drops the old host before any line takes the fresh one.
    for (int g : w.gauges) scene_.gauges[std::size_t(g)].host.reset();
    for (int g : w.gauges) {
        auto& line = scene_.gauges[std::size_t(g)];
        line.host = fresh;
        line.gauge_name = fresh->gauge_name();
        line.missing.clear();
        trace_.line("load gauge " + std::to_string(g + 1) + " " + line.gauge_name + " from " + loaded_from(*fresh));
    }
    // The runner is told the modules changed, and the compositor is rebuilt for the new pictures.
    runner_.modules_replaced();
    compose_at(placed().factor);
}

// The document's changes reach the scene through its view; the
// compositor keeps the boxes and places it was made with, so it is made
// anew.
class live_panel::edit_view : public layout_view {
public:
    edit_view(live_panel& panel, std::optional<std::size_t> window)
        : panel_(panel), view_(panel.scene_, panel.document_->cfg(), window) {}
    void gauge_moved(gauge_ref line, const line_box& now) override {
        view_.gauge_moved(line, now);
        panel_.compose_at(panel_.placed().factor);
    }
    void window_placed(std::size_t window, const window_layout& now) override {
        view_.window_placed(window, now);
        panel_.compose_at(panel_.placed().factor);
    }
    const panel_scene_view& view() const { return view_; }

private:
    live_panel& panel_;
    panel_scene_view view_;
};

void live_panel::set_editing(bool on) {
    // Never with a button held on a gauge: its release is the module's.
    if (on == editing_ || hold_.down) return;
    editing_ = on;
    trace_.line(std::string("edit ") + (on ? "on" : "off"));
}

void live_panel::preview_gauge(int gauge, const line_box& box) {
    const auto line = line_of(gauge);
    if (!line) return;
    // A preview moves the gauge in the scene only. The document is unchanged until move_gauge.
    edit_view_->gauge_moved(*line, box);
}

void live_panel::end_preview(int gauge) {
    const auto line = line_of(gauge);
    if (!line) return;
    // Puts the scene back to the box the document holds.
    edit_view_->gauge_moved(*line, document_->box(*line));
}

// Keeps a pointer to the document. The destructor detaches the view before this object goes.
void live_panel::edit(panel_document& document, std::optional<std::size_t> window) {
    document_ = &document;
    edit_view_ = std::make_unique<edit_view>(*this, window);
    document.set_view(edit_view_.get());
}

std::optional<gauge_ref> live_panel::line_of(int gauge) const {
    // No line before edit() has bound a document, or when the index is out of range.
    if (!edit_view_ || gauge < 0 || std::size_t(gauge) >= scene_.gauges.size()) return std::nullopt;
    return edit_view_->view().line_of(gauge);
}

namespace {

// "x,y" followed by width and height where set: {10, 20, 30, none} gives "10,20,30".
std::string box_text(const line_box& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + (b.width ? "," + std::to_string(*b.width) : "") +
           (b.height ? "," + std::to_string(*b.height) : "");
}

}  // namespace

bool live_panel::move_gauge(int gauge, const line_box& box) {
    const auto line = line_of(gauge);
    // A move the document rejects is neither traced nor recorded.
    if (!line || !document_->move(*line, box)) return false;
    trace_.line("move gauge " + std::to_string(gauge + 1) + " " + document_->gauge_name(*line) + " to " +
                box_text(box));
    if (recorder_) recorder_->moved(document_->gauge_name(*line), box);
    return true;
}

std::optional<std::size_t> live_panel::window_line_of(int shown_window) const {
    if (!edit_view_ || shown_window < 0 || std::size_t(shown_window) >= scene_.windows.size()) return std::nullopt;
    const std::size_t w = edit_view_->view().window_of(shown_window);
    // Shown windows with no line in the document's panel.cfg give no line.
    if (w >= document_->cfg().windows.size()) return std::nullopt;
    return w;
}

bool live_panel::place_window(int shown_window, const window_layout& layout) {
    const auto w = window_line_of(shown_window);
    if (!w || !document_->place(*w, layout)) return false;
    const std::string& section = document_->cfg().windows[*w].section;
    trace_.line("place window " + section);
    // The recorder gets the document's layout after placing. Its size is written only when the
    // request carried one.
    if (recorder_) recorder_->placed(section, document_->layout(*w), layout.size.has_value());
    return true;
}

void live_panel::preview_window(int shown_window, const window_layout& layout) {
    if (const auto w = window_line_of(shown_window)) edit_view_->window_placed(*w, layout);
}

void live_panel::end_window_preview(int shown_window) {
    if (const auto w = window_line_of(shown_window)) edit_view_->window_placed(*w, document_->layout(*w));
}

void live_panel::told(const panel_document::change& c, const char* what) {
    if (c.line) {
        const line_box box = document_->box(*c.line);
        trace_.line(std::string(what) + " " + document_->gauge_name(*c.line) + " " + box_text(box));
    } else {
        trace_.line(std::string(what) + " " + document_->cfg().windows[c.window].section);
    }
}

bool live_panel::undo() {
    if (!document_) return false;
    const auto c = document_->undo();
    if (!c) return false;
    // The change is logged with the box or section as it stands after the undo.
    told(*c, "undo");
    if (recorder_) recorder_->undone();
    return true;
}

bool live_panel::redo() {
    if (!document_) return false;
    const auto c = document_->redo();
    if (!c) return false;
    told(*c, "redo");
    // A script has no redo: the change is written again as it stands.
    if (recorder_) {
        if (c->line)
            recorder_->moved(document_->gauge_name(*c->line), document_->box(*c->line));
        else
            recorder_->placed(document_->cfg().windows[c->window].section, document_->layout(c->window), true);
    }
    return true;
}

bool live_panel::save() {
    if (!document_) return false;
    try {
        if (!document_->save()) {
            trace_.line("save: nothing changed");
            return false;
        }
    } catch (const host_error& e) {
        trace_.line(std::string("save failed: ") + e.what());
        // A failing save is traced and then passed on to the caller.
        throw;
    }
    trace_.line("save " + document_->path());
    if (recorder_) recorder_->saved_panel();
    return true;
}

bool live_panel::reload_document(std::vector<std::string>& warnings) {
    if (!document_) return false;
    // The file is read anew. Its warnings are added to the caller's list.
    panel_document fresh(document_->path(), warnings);
    // The scene's gauges are the lines as they were: only boxes and
    // places can follow.
    auto same_gauge = [](const cfg_gauge& a, const cfg_gauge& b) {
        return ascii_lower(a.module) == ascii_lower(b.module) && ascii_lower(a.gauge) == ascii_lower(b.gauge);
    };
    const panel_cfg& was = document_->cfg();
    std::optional<std::size_t> window;
    for (std::size_t i = 0; i < was.windows.size(); ++i) {
        // The windows compared are the one window the view shows, or every window the view maps to
        // the scene.
        const bool shown = edit_view_->view().window() ? *edit_view_->view().window() == i
                                                       : edit_view_->view().scene_window_of(i).has_value();
        if (!shown) continue;
        // The same window is found in the fresh file by its number and vc flag.
        const cfg_window* now = fresh.cfg().find(was.windows[i].number, was.windows[i].vc);
        // The count of gauge lines and each module and gauge name (in any case) must match, since
        // the loaded modules cannot follow other changes.
        if (!now || now->gauges.size() != was.windows[i].gauges.size() ||
            !std::equal(was.windows[i].gauges.begin(), was.windows[i].gauges.end(), now->gauges.begin(), same_gauge)) {
            trace_.line("reload " + document_->path() + ": its gauge lines changed, not shown");
            return false;
        }
        // The shown window's index in the fresh file, from the pointer's offset in its windows.
        if (edit_view_->view().window()) window = std::size_t(now - fresh.cfg().windows.data());
    }
    *document_ = std::move(fresh);
    // Rebinding makes a fresh view over the new document.
    edit(*document_, window);
    const panel_cfg& cfg = document_->cfg();
    for (std::size_t w = 0; w < cfg.windows.size(); ++w) {
        for (std::size_t i = 0; i < cfg.windows[w].gauges.size(); ++i) {
            const cfg_gauge& g = cfg.windows[w].gauges[i];
            // Every gauge box and every non-vc window placement from the fresh file is pushed to
            // the scene, each rebuilding the compositor.
            edit_view_->gauge_moved({w, i}, {g.x, g.y, g.width, g.height});
        }
        if (!cfg.windows[w].vc) edit_view_->window_placed(w, document_->layout(w));
    }
    trace_.line("reload " + document_->path());
    return true;
}

void live_panel::close() {
    // Only the first call does anything, so the destructor's call after an explicit close is
    // harmless.
    if (closed_) return;
    closed_ = true;
    // Whatever fails on the way, the modules are unloaded (their private
    // copies removed with them) and the first failure is told.
    std::exception_ptr failure;
    try {
        // A last frame, so that what was raised last is answered and shown.
        frame(0);
        std::vector<const module_host*> told;
        for (std::size_t i = 0; i < scene_.gauges.size(); ++i) {
            const auto& host = scene_.gauges[i].host;
            // A module placed by several lines logs its texts once, under the first line's number.
            if (!host || std::find(told.begin(), told.end(), host.get()) != told.end()) continue;
            told.push_back(host.get());
            for (const auto& e : host->elements())
                if (e.record.header.element_type == ELEMENT_TYPE_STRING)
                    trace_.line("text gauge " + std::to_string(i + 1) + " element #" + std::to_string(e.number) +
                                " " + quoted(e.text));
        }
        // A recording that cannot be written is taken as this close's failure.
        if (recorder_) recorder_->finish(recorded_tokens());
    } catch (...) {
        failure = std::current_exception();
    }
    // The modules are unloaded even after a failure above.
    for (std::size_t i = 0; i < scene_.gauges.size(); ++i) {
        if (!scene_.gauges[i].host) continue;
        scene_.gauges[i].host.reset();
        trace_.line("unload gauge " + std::to_string(i + 1));
    }
    runner_.modules_replaced();
    // The first failure is rethrown only after every module is unloaded.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace gauge_host
