/*
 * Implements `panel render`, which draws a panel.cfg into PNG files. With --screen one scene holds
 * the whole screen: it gets the --set token values and the light, is run for one frame, and is
 * written to the -o file. Otherwise each chosen window gets its own scene, built from one shared
 * set of modules, and its own file. When several windows are drawn, numbered_output inserts each
 * window's number into the -o name. A summary line per file goes to out, and the warnings go to
 * err after all files are written.
 */
#include <cctype>
#include <cstdio>
#include <ostream>

#include "commands/command.h"
#include "draw/png.h"
#include "panel/panel_cfg.h"
#include "panel/panel_scene.h"
#include "scene/scene_runner.h"
#include "support/display.h"
#include "support/errors.h"

namespace gauge_host {

std::string panel_lookup_help();

namespace {

std::string help() {
    return "Draws a window as the simulator shows it: its background bitmap stretched\n"
           "over the window (pure black left transparent) or its background colour,\n"
           "then every found gauge scaled into its box in line order, keeping its own\n"
           "transparency; a missing gauge is a hatched placeholder labelled with its\n"
           "line. One frame of each module is run; tokens not set read 0. Without\n"
           "--window or --vc a panel of several windows goes to FILE-NN.png, a window\n"
           "each ([VcockpitNN] to FILE-vcNN.png); a panel of one window to FILE.png.\n"
           "With --screen the whole panel goes to FILE.png, every window open at start\n"
           "where the simulator puts it, over the outside view.\n" +
           panel_lookup_help();
}

// Drops the last four characters, taken to be ".png", and inserts the window number padded to two
// digits: "cockpit.png" with [Window03] gives "cockpit-03.png", and with [Vcockpit12]
// "cockpit-vc12.png".
std::string numbered_output(const std::string& file, const cfg_window& w) {
    std::string base = file.substr(0, file.size() - 4);  // -o names a .png
    // Sixteen bytes hold "vc", every digit of an int and the terminating null.
    char number[16];
    std::snprintf(number, sizeof number, "%s%02d", w.vc ? "vc" : "", w.number);
    return base + "-" + number + ".png";
}

int run(const command_options& o, std::ostream& out, std::ostream& err) {
    if (o.positional.size() != 1) throw usage_error("expected PANEL.cfg");
    if (!o.output) throw usage_error("-o FILE.png missing");
    std::vector<std::string> warnings;
    const panel_cfg cfg = read_panel_cfg(o.positional[0], warnings);
    if (o.screen) {
        panel_modules modules(cfg.path, {o.gauge_dirs});
        scene s = make_screen_scene(cfg, o.screen->x, o.screen->y, modules, warnings);
        // --set values replace the scene's token values before the frame is run, so that frame
        // reads them.
        for (const auto& [t, v] : o.sets) s.tokens[t] = v;
        light_scene(o, s);
        const canvas picture = scene_runner(s).render(o.scale);
        write_png(picture, *o.output);
        int shown = 0, missing = 0;
        // Each open window adds one; a gauge with no host counts as missing.
        for (const auto& w : s.windows) shown += w.shown;
        for (const auto& g : s.gauges) missing += !g.host;
        out << printable(*o.output) << ": the screen, " << picture.width << " x " << picture.height << ", "
            << s.windows.size() << " window" << (s.windows.size() == 1 ? "" : "s") << " (" << shown << " open), "
            << s.gauges.size() << " gauge" << (s.gauges.size() == 1 ? "" : "s") << ", " << missing << " missing\n";
        print_warnings(warnings, err);
        return 0;
    }
    std::vector<const cfg_window*> chosen;
    if (o.window) {
        // The window is found by its number and by whether --vc asked for a [VcockpitNN] section.
        const cfg_window* w = cfg.find(*o.window, o.vc);
        if (!w) throw host_error(cfg.path + ": has no [" + window_name(*o.window, o.vc) + "] section");
        chosen.push_back(w);
    } else {
        for (const auto& w : cfg.windows) chosen.push_back(&w);
        // A panel with no window sections is an error rather than a run that writes nothing.
        if (chosen.empty()) throw host_error(cfg.path + ": has no [WindowNN] or [VcockpitNN] section");
    }
    panel_modules modules(cfg.path, {o.gauge_dirs});
    for (const cfg_window* w : chosen) {
        scene s = make_window_scene(cfg, *w, modules, warnings);
        for (const auto& [t, v] : o.sets) s.tokens[t] = v;
        light_scene(o, s);
        scene_runner runner(s);
        canvas picture;
        // A drawing failure is rethrown with the panel path in front, so the message names the
        // panel; other exceptions pass unchanged.
        try {
            picture = runner.render(o.scale);
        } catch (const host_error& e) {
            throw host_error(cfg.path + ": " + e.what());
        }
        // One chosen window, whether picked with --window or the only one in the panel, writes to
        // -o exactly; several get numbered names.
        const std::string file = chosen.size() == 1 ? *o.output : numbered_output(*o.output, *w);
        write_png(picture, file);
        int missing = 0;
        for (const auto& g : s.gauges) missing += !g.host;
        out << printable(file) << ": [" << printable(w->section) << "] " << picture.width << " x " << picture.height
            << ", " << s.gauges.size() << " gauge" << (s.gauges.size() == 1 ? "" : "s") << ", " << missing
            << " missing\n";
    }
    print_warnings(warnings, err);
    return 0;
}

}  // namespace

const command panel_render_command = {
    "render",
    "render PANEL.cfg",
    "draw windows into PNGs",
    help,
    {"--window", "--vc", "--screen", "--gauges", "--set", "--scale", "--light", "--night", "-o"},
    run,
};

}  // namespace gauge_host
