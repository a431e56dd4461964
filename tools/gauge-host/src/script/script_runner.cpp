/*
 * Runs a parsed `run` script against a scene_runner and prints one result line per command, each
 * led by its script line number. run_script first resolves every gauge line and window that an
 * edit names, so a bad name stops the script before any command runs. It then runs one frame and
 * dispatches each command in order. A session object binds the runner, its shown scene and the
 * output, so hit reports, area reports and event reports share one format. edit applies move,
 * place, undo and save to the panel_document. Errors from the document, rendering or PNG writing
 * are rethrown with "name:line: " in front.
 */
#include "script/script_runner.h"

#include <cstdio>
#include <ostream>

#include "draw/png.h"
#include "support/ascii.h"
#include "support/display.h"
#include "support/errors.h"
#include "support/numbers.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// A gauge as the user wrote it, without its position:
// "gauge00=Aquilo!Aquilo", led by its window on a screen.
std::string gauge_title(const scene& s, const scene_gauge& g) {
    // Keeps the text before the first comma. For "gauge00=Aquilo!Aquilo, 10,20" that is
    // "gauge00=Aquilo!Aquilo". With no comma, find gives npos and the whole label is kept.
    std::string t = g.label.substr(0, g.label.find(','));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    // The window name is prefixed only when the gauge's window index is within the scene's
    // windows.
    if (g.window >= 0 && std::size_t(g.window) < s.windows.size()) t = s.windows[std::size_t(g.window)].name + "/" + t;
    return printable(t);
}

// The screen window a script names: its title in any letter case, its
// section name, or its number. -1 for none.
int find_window(const scene& s, const std::string& name) {
    // A name that parses as an integer in 0..999999 is matched only against window numbers. So a
    // window whose title is all digits can be reached only by its number.
    const auto number = parse_integer(name, 0, 999999);
    for (std::size_t i = 0; i < s.windows.size(); ++i) {
        const scene_window& w = s.windows[i];
        // Titles and section names are compared after ascii_lower on both sides, so "Radio"
        // matches "RADIO".
        if (number ? w.number == *number : ascii_lower(w.title) == ascii_lower(name) || ascii_lower(w.name) == ascii_lower(name))
            return int(i);
    }
    return -1;
}

// Shared by every command of one run. s_ is a reference to the runner's shown scene, so window and
// light changes made through r.shown() are what later hit tests see.
class session {
public:
    session(scene_runner& r, std::ostream& out) : r_(r), s_(r.shown()), out_(out) {}

    // take_events drains the runner's queue, so each event is printed once, under the line of the
    // command that raised it.
    void report_events(int line) {
        for (const scene_event& e : r_.take_events()) {
            char id[16];
            std::snprintf(id, sizeof id, "0x%X", unsigned(e.event.id));
            out_ << line << ": event " << e.event.id << " (" << id << ") value " << e.event.value;
            // The module file is named only when the runner names gauges and the event came from a
            // gauge. Events with gauge -1 print no source.
            if (r_.names_gauges() && e.gauge >= 0)
                out_ << " from " << printable(file_name_of(s_.gauges[std::size_t(e.gauge)].host->path()));
            out_ << "\n";
        }
    }

    // Where a point lands: prints "L: WHAT (x, y) BUTTON: " and the gauge
    // where the window names its gauges; the hit when a loaded gauge is
    // there, else says why nothing is called.
    scene_hit land(const char* what, const script_command& c) {
        out_ << c.line << ": " << what << " (" << c.point.x << ", " << c.point.y << ") " << button_name(c.button)
             << ": ";
        return aim(c.point, true, ", ");
    }

    // The gauge under the point, named where the window names its gauges
    // or the point is not its own gauge pixel.
    scene_hit aim(PIXPOINT point, bool calling, const char* then) {
        // locate picks the gauge under the window point and the pixel inside that gauge it maps
        // to.
        const scene_hit hit = locate(s_, point);
        if (hit.gauge < 0) {
            out_ << "no gauge\n";
            return hit;
        }
        const scene_gauge& g = s_.gauges[std::size_t(hit.gauge)];
        // Printed here once. The missing-gauge message below prints it only when this line did
        // not.
        if (r_.names_gauges()) out_ << gauge_title(s_, g);
        // A gauge line whose module did not load returns an empty hit instead of the located one,
        // so no press or hover is made on it.
        if (!g.host) {
            out_ << (r_.names_gauges() ? "" : gauge_title(s_, g)) << " is missing"
                 << (calling ? ", nothing called" : ": " + printable(g.missing)) << "\n";
            return {};
        }
        // With one unnamed gauge whose pixel equals the window pixel, the mapping is left out. A
        // point (30, 40) that maps to (15, 20) prints "at gauge pixel (15, 20)" followed by then.
        if (r_.names_gauges() || hit.gauge_point.x != point.x || hit.gauge_point.y != point.y)
            out_ << (r_.names_gauges() ? " " : "") << "at gauge pixel (" << hit.gauge_point.x << ", "
                 << hit.gauge_point.y << ")" << then;
        return hit;
    }

    void report_area(const module_host::mouse_result& r) {
        // area is a zero-based index, printed one-based: area 0 reads "mouse record 1". A count of
        // 1 gets "call", any other count "calls".
        if (r.area < 0)
            out_ << "no area\n";
        else
            out_ << "mouse record " << r.area + 1 << ", " << r.calls << " call" << (r.calls == 1 ? "" : "s") << "\n";
    }

    scene_runner& r_;
    scene& s_;
    std::ostream& out_;
};

std::string fractions_text(const std::optional<screen_fractions>& f) {
    char buf[64];
    // An unset position or size is left as the panel.cfg has it. A set one prints with three
    // decimals, e.g. 0.25, 0.5 as "0.250,0.500".
    if (!f) return "as the file leaves it";
    std::snprintf(buf, sizeof buf, "%.3f,%.3f", f->x, f->y);
    return buf;
}

std::string layout_text(const panel_document& d, std::size_t window) {
    const window_layout l = d.layout(window);
    return printable(d.cfg().windows[window].section) + " window_pos " + fractions_text(l.pos) + ", window_size " +
           fractions_text(l.size);
}

// A change to the panel.cfg: printed as the line or the window now
// stands.
void edit(panel_document& d, const script_command& c, std::ostream& out) {
    out << c.line << ": ";
    switch (c.kind) {
    // Starts from the line's current box, so only x and y change unless the command also gave a
    // size.
    case script_command::move: {
        const gauge_ref g = d.find_gauge(c.name);
        line_box box = d.box(g);
        box.x = c.point.x, box.y = c.point.y;
        if (c.sized) box.width = c.width, box.height = c.height;
        d.move(g, box);
        out << "moved " << printable(d.line_text(g)) << "\n";
        break;
    }
    case script_command::place: {
        // find_window here is the document's, by section, not the screen lookup above.
        const std::size_t w = d.find_window(c.name);
        window_layout l = d.layout(w);
        // screen[0..1] are the position fractions, screen[2..3] the size. The size is kept as it
        // was unless the command is sized.
        l.pos = screen_fractions{c.screen[0], c.screen[1]};
        if (c.sized) l.size = screen_fractions{c.screen[2], c.screen[3]};
        d.place(w, l);
        out << "placed " << layout_text(d, w) << "\n";
        break;
    }
    case script_command::undo: {
        // undo yields the change it reversed: a gauge line when line is set, otherwise a window
        // placement.
        const auto undone = d.undo();
        if (!undone)
            out << "nothing to undo\n";
        else if (undone->line)
            out << "undone: " << printable(d.line_text(*undone->line)) << "\n";
        else
            out << "undone: " << layout_text(d, undone->window) << "\n";
        break;
    }
    case script_command::save:
        // A copy goes to the named file and leaves the document's own path and state as they are.
        if (!c.file.empty()) {
            d.save_as_copy(c.file);
            out << "saved a copy as " << printable(c.file) << "\n";
        } else if (d.save()) {
            out << "saved " << printable(d.path()) << ", the version before kept as " << printable(d.path() + ".bak")
                << "\n";
        } else {
            out << printable(d.path()) << " has no change to save\n";
        }
        break;
    // Only the four edit kinds are routed here by run_script.
    default: break;
    }
}

}  // namespace

void run_script(scene_runner& r, const std::vector<script_command>& commands, const std::string& name,
                std::ostream& out, panel_document* document) {
    // Every gauge line and window a script names is found before anything
    // runs, as every line is read before.
    for (const auto& c : commands) {
        // Only commands that change the panel.cfg are checked in this pass.
        if (!c.edits()) continue;
        if (!document)
            throw host_error(name + ":" + std::to_string(c.line) +
                             ": changes a panel.cfg, which `panel run` drives; there is none here");
        try {
            // The lookups run only for the host_error they throw on an unknown gauge line or a
            // window that cannot be placed. Their results are discarded.
            if (c.kind == script_command::move) document->find_gauge(c.name);
            if (c.kind == script_command::place) document->check_placeable(document->find_window(c.name));
        } catch (const host_error& e) {
            // Prefixes the script name and line, so the user sees which command named the bad line
            // or window.
            throw host_error(name + ":" + std::to_string(c.line) + ": " + e.what());
        }
    }
    session s(r, out);
    r.frame();
    s.report_events(0);
    // Taken once. texts lists gauges from this scene for the whole run.
    const scene& sc = r.shown();
    for (const auto& c : commands) {
        // What is printed so far reaches the user before any call into a
        // module, which may end the process.
        if (c.kind != script_command::set && c.kind != script_command::token && c.kind != script_command::texts &&
            c.kind != script_command::light)
            out.flush();
        switch (c.kind) {
        case script_command::set: r.set_token(c.token_id, c.value); break;
        // Only the scene's light flag changes. The next render or frame uses it.
        case script_command::light: r.shown().light.night = c.night; break;
        case script_command::click: {
            // A click is a press and a release at the same gauge pixel. Calls from both are
            // summed, and the area reported is the press's.
            if (const scene_hit hit = s.land("click", c); hit.gauge >= 0) {
                auto res = r.press(hit.gauge, hit.gauge_point, c.button);
                res.calls += r.release(hit.gauge, hit.gauge_point, c.button).calls;
                s.report_area(res);
            }
            // Events are reported even when the point hit no loaded gauge, so anything queued
            // still prints under this line.
            s.report_events(c.line);
            break;
        }
        case script_command::hold: {
            if (const scene_hit hit = s.land("hold", c); hit.gauge >= 0) {
                module_host::mouse_result total;
                // count presses in all: the first is a press, the rest are repeats, and a frame
                // follows each. With count 3: press, frame, repeat, frame, repeat, frame, then
                // release.
                for (long k = 0; k < c.count; ++k) {
                    const auto res = k == 0 ? r.press(hit.gauge, hit.gauge_point, c.button)
                                            : r.repeat(hit.gauge, hit.gauge_point, c.button);
                    // The area reported is the last call's. Calls accumulate over every press and
                    // repeat.
                    total.area = res.area, total.calls += res.calls;
                    r.frame();
                }
                // The release's calls join the total before it is reported.
                total.calls += r.release(hit.gauge, hit.gauge_point, c.button).calls;
                s.report_area(total);
            }
            s.report_events(c.line);
            break;
        }
        case script_command::frame:
            // Events from all count frames are reported together under this line.
            for (long k = 0; k < c.count; ++k) r.frame();
            s.report_events(c.line);
            break;
        case script_command::render: {
            canvas picture;
            try {
                picture = r.render(c.scale);
                // Events raised while drawing print before the rendered line. A failure in
                // rendering or writing the PNG is rethrown with the script line.
                s.report_events(c.line);
                write_png(picture, c.file);
            } catch (const host_error& e) {
                throw host_error(name + ":" + std::to_string(c.line) + ": " + e.what());
            }
            out << c.line << ": rendered " << printable(c.file) << " (" << picture.width << " x " << picture.height
                << ")\n";
            break;
        }
        case script_command::hover: {
            out << c.line << ": at (" << c.point.x << ", " << c.point.y << ") ";
            // calling is false, so a missing module prints its reason rather than "nothing
            // called".
            const scene_hit hit = s.aim(c.point, false, " ");
            // aim has already ended the output line when it found no gauge.
            if (hit.gauge < 0) break;
            const auto h = r.hover(hit.gauge, hit.gauge_point);
            out << "cursor " << cursor_name(h.cursor);
            // The area is printed one-based, as in report_area.
            if (h.area >= 0) out << ", mouse record " << h.area + 1;
            if (h.has_tooltip) out << ", tooltip \"" << printable(h.tooltip) << "\"";
            out << "\n";
            break;
        }
        case script_command::window: {
            scene& screen = r.shown();
            // Windows are opened and closed only on a whole screen. A lone window scene has none
            // to look up.
            if (screen.windows.empty())
                throw host_error(name + ":" + std::to_string(c.line) +
                                 ": window opens and closes the windows of the whole screen: give --screen WxH");
            const int w = find_window(screen, c.name);
            if (w < 0) {
                // The error lists every window as section name followed by its quoted title, so
                // the user can pick one.
                std::string known;
                for (const auto& win : screen.windows)
                    known += (known.empty() ? "" : ", ") + win.name + " \"" + win.title + "\"";
                throw host_error(name + ":" + std::to_string(c.line) + ": no window " + printable(c.name) +
                                 " on the screen (" + printable(known) + ")");
            }
            scene_window& win = screen.windows[std::size_t(w)];
            // The message compares the window's state before it is set, so a repeated open reads
            // "already open".
            out << c.line << ": " << printable(win.name) << " \"" << printable(win.title) << "\" "
                << (win.shown == c.open ? (c.open ? "already open" : "already closed") : c.open ? "opened" : "closed")
                << "\n";
            win.shown = c.open;
            break;
        }
        case script_command::token:
            out << c.line << ": token " << c.token_id << " = " << number(r.token(c.token_id)) << "\n";
            break;
        case script_command::move:
        case script_command::place:
        case script_command::undo:
        case script_command::save:
            try {
                // The first loop threw for any edit when document is null, so it is set here.
                edit(*document, c, out);
            } catch (const host_error& e) {
                throw host_error(name + ":" + std::to_string(c.line) + ": " + e.what());
            }
            break;
        case script_command::texts:
            // Only string elements of loaded modules are listed, each with its element number and
            // current text.
            for (const auto& g : sc.gauges) {
                if (!g.host) continue;
                for (const auto& e : g.host->elements())
                    if (e.record.header.element_type == ELEMENT_TYPE_STRING)
                        out << c.line << ": " << (r.names_gauges() ? gauge_title(sc, g) + " " : "") << "element #"
                            << e.number << " text \"" << printable(e.text) << "\"\n";
            }
            break;
        }
    }
}

}  // namespace gauge_host
