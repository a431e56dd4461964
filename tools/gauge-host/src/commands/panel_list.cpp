/*
 * Implements `panel list`. It reads a panel.cfg and builds a scene for each window, which gives
 * the window's size, whether its background was drawn and whether each gauge line found its
 * module. It then prints the panel's colours, each window and each of its gauge lines, and finally
 * the found and missing counts. With --screen it also lays the windows out on that screen and
 * prints each window's place and the stacking order. Warnings from reading, building and laying
 * out are held until the listing on out is done, then go to err.
 */
#include <map>
#include <ostream>

#include "commands/command.h"
#include "panel/panel_cfg.h"
#include "panel/panel_scene.h"
#include "panel/screen_layout.h"
#include "support/display.h"
#include "support/errors.h"

namespace gauge_host {

std::string panel_lookup_help();

namespace {

std::string help() {
    return "Lists every window of the panel (section, title from [Window Titles], size,\n"
           "background, whether it shows at start) and every gauge line under it (key,\n"
           "module!gauge, box in window pixels, extra fields), each found (with the\n"
           "module file) or missing (with why). Missing gauges are normal in a panel\n"
           "with gauges from other makers: the exit status is still 0. With --screen,\n"
           "where each window stands on a screen of that size (left, top, width x\n"
           "height in its pixels), whether it is open at start, and the stacking.\n" +
           panel_lookup_help();
}

int run(const command_options& o, std::ostream& out, std::ostream& err) {
    if (o.positional.size() != 1) throw usage_error("expected PANEL.cfg");
    std::vector<std::string> warnings;
    const panel_cfg cfg = read_panel_cfg(o.positional[0], warnings);
    // Not a panel file (a bitmap given by a slip, say): one line, not a
    // warning for every line of it.
    if (cfg.windows.empty()) throw host_error(printable(cfg.path) + ": has no [WindowNN] or [VcockpitNN] section");
    panel_modules modules(cfg.path, {o.gauge_dirs});
    out << printable(cfg.path) << ": " << cfg.windows.size() << " window" << (cfg.windows.size() == 1 ? "" : "s")
        << "\n";
    // The panel's light, as a designer checks it by day and by night.
    const cfg_colors& c = cfg.colors;
    // No [Color] value at all: one line names both defaults instead of three "none"s.
    if (!c.day && !c.night && !c.luminous) {
        out << "[Color]: none; day is white, night " << rgb_text(default_night_light) << " (this host's own)\n";
    } else {
        out << "[Color]: Day=" << (c.day ? rgb_text(*c.day) : "none (white)")
            << ", Night=" << (c.night ? rgb_text(*c.night) : "none (" + rgb_text(default_night_light) + ")");
        // Luminous is printed so a designer sees it was read, but nothing in the drawing uses it.
        if (c.luminous) out << ", Luminous=" << rgb_text(*c.luminous) << " (listed only: no image flag asks for it)";
        out << "\n";
    }
    std::vector<scene> scenes;
    // One scene per window, in the order of cfg.windows, so a window's scene is found by its
    // index, the pointer difference from cfg.windows.data(): the third window, at index 2, reads
    // scenes[2].
    for (const cfg_window& w : cfg.windows) scenes.push_back(make_window_scene(cfg, w, modules, warnings));
    // Where each window stands on the screen, by section.
    std::map<const cfg_window*, screen_window> on_screen;
    if (o.screen) {
        // The layout reaches each window's scene by that same index. It returns only the windows
        // it places, in stacking order from the bottom.
        const std::vector<screen_window> stacked = lay_out_panel_screen(
            cfg, [&](const cfg_window& w) -> const scene& { return scenes[std::size_t(&w - cfg.windows.data())]; },
            warnings);
        // Keyed by the window's address, so the per-window loop below can look itself up; a window
        // with no entry prints "not on the screen".
        for (const screen_window& l : stacked) on_screen[l.window] = l;
        out << "the screen, " << o.screen->x << " x " << o.screen->y << ": " << on_screen.size() << " window"
            << (on_screen.size() == 1 ? "" : "s") << ", stacked from the bottom: ";
        for (std::size_t i = 0; i < stacked.size(); ++i) out << (i ? ", " : "") << printable(stacked[i].window->section);
        out << (stacked.empty() ? "none (the outside view alone)" : "") << "\n";
    }
    int found = 0, missing = 0;
    for (const cfg_window& w : cfg.windows) {
        const scene& s = scenes[std::size_t(&w - cfg.windows.data())];
        out << "[" << printable(w.section) << "] line " << w.line << ": ";
        out << (w.title.empty() ? std::string("no title") : "title \"" + printable(w.title) + "\"");
        out << ", " << s.width << " x " << s.height;
        // Without size_mm the size printed is still the scene's, so it is flagged as not coming
        // from the file.
        if (!w.size_w) out << " (no size_mm)";
        if (w.pixel_w) out << ", pixel_size " << *w.pixel_w << (w.pixel_h ? " x " + std::to_string(*w.pixel_h) : "");
        // A background bitmap named in the file but absent from the scene was not drawn, which is
        // marked rather than hidden.
        if (const cfg_file* f = w.background_file())
            out << ", background " << printable(f->value) << (s.background ? "" : " (not drawn)");
        else
            out << ", no background bitmap";
        if (w.background_color) out << ", background_color " << rgb_text(*w.background_color);
        out << (w.visible ? ", visible" : ", hidden") << " at start";
        if (!w.ident.empty()) out << ", ident " << printable(w.ident);
        out << "\n";
        if (o.screen) {
            if (const auto at = on_screen.find(&w); at != on_screen.end()) {
                const PIXBOX r = screen_pixels(at->second.box, o.screen->x, o.screen->y);
                out << "  on the screen: " << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ", "
                    << (at->second.shown ? "open" : "closed") << " at start";
                // Only toggles 0 to 8 have a key, printed one-based: toggle 0 prints Shift+1,
                // toggle 8 Shift+9, and toggle 9 or more prints nothing.
                if (at->second.toggle < 9) out << ", Shift+" << at->second.toggle + 1 << " toggles it";
                out << "\n";
            } else {
                out << "  not on the screen" << (w.vc ? ": a texture of the 3D cockpit" : "") << "\n";
            }
        }
        if (w.gauges.empty()) out << "  no gauges\n";
        for (std::size_t i = 0; i < w.gauges.size(); ++i) {
            const cfg_gauge& g = w.gauges[i];
            // The scene's gauges are read at the same index as the file's gauge lines, one per
            // line in the same order.
            const scene_gauge& sg = s.gauges[i];
            out << "  line " << g.line << ": " << printable(g.key) << " " << printable(g.module);
            if (!g.gauge.empty()) out << "!" << printable(g.gauge);
            out << ", box " << sg.box.x << ", " << sg.box.y << ", " << sg.box.w << " x " << sg.box.h;
            for (const auto& e : g.extra) out << ", extra \"" << printable(e) << "\"";
            if (sg.host) {
                out << ": found " << sg.host->path() << "\n";
                ++found;
            } else {
                out << ": missing: " << printable(sg.missing, 1000) << "\n";
                ++missing;
            }
        }
    }
    // The totals cover every window; missing gauges do not change the status returned below.
    out << found << " gauge" << (found == 1 ? "" : "s") << " found, " << missing << " missing\n";
    print_warnings(warnings, err);
    return 0;
}

}  // namespace

// Only --screen and --gauges are accepted after `panel list`.
const command panel_list_command = {
    "list", "list PANEL.cfg", "list the windows and gauge lines", help, {"--screen", "--gauges"}, run,
};

}  // namespace gauge_host
