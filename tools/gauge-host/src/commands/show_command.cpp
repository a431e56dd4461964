/*
 * Implements `show`, which opens the live window on gauge modules or a panel. window_of builds the
 * scene. Then --set values and the light are applied, and a recorder is created if --record asks
 * for one; its replay line comes from replay_command. The scene moves into a live_panel, a loaded
 * panel document is attached to it for editing, and run_show_window runs until the window closes.
 * The --set values are applied twice: once to the scene and once to the live_panel after it is
 * built.
 */
#include <memory>
#include <ostream>

#include "commands/command.h"
#include "edit/panel_document.h"
#include "scene/flight_model.h"
#include "script/session_record.h"
#include "session/live_panel.h"
#include "support/display.h"
#include "support/errors.h"
#include "system/trace.h"
#include "window/show_keys.h"
#include "window/show_window.h"

namespace gauge_host {

namespace {

std::string help() {
    std::string s =
        "Opens a window with the gauges, live: updated every panel frame and drawn\n"
        "again when something changed, scaled with the window. Several modules stand\n"
        "side by side; a PANEL.cfg shows its whole screen as the pilot sees it at\n"
        "start (--screen, 1280x1024 by default), or with --window one of its windows,\n"
        "as `panel render` draws them. Beside the gauges, every token they read,\n"
        "with a slider and an edit box (Enter sets it), and on a screen a check box\n"
        "for each window.\n"
        "\n"
        "The mouse: each area's cursor, the gauge's tooltip after a short rest, the\n"
        "area's function on a press its flags ask for. Holding the left button on a\n"
        "repeating area calls it at the press, again after " +
        std::to_string(first_repeat_ms) + " ms, then every " + std::to_string(repeat_every_ms) +
        " ms.\n"
        "The interface names no wheel action: the wheel calls no area; over the\n"
        "token panel it scrolls the rows.\n"
        "\nKeys (wherever the focus is in the window; an edit box keeps digits, minus,\n"
        "point and Enter for itself):\n";
    for (const auto& k : show_keys_help()) s += "  " + k + "\n";
    s += "\nThe flight model, beside the aircraft that answers the panel's events:\n";
    for (const auto& q : flight_model_help()) s += "  " + q + "\n";
    s += "\nA module file that changes on disk is reloaded, keeping the token values;\n"
         "the window loads private copies, so a build can overwrite the files.\n";
    return s;
}

// The command line that replays a recording of what is shown.
std::string replay_command(const command_options& o) {
    // Words as a shell and a script read them back: quoted where they
    // hold a space.
    auto word = [](const std::string& w) { return w.find(' ') == std::string::npos ? w : "\"" + w + "\""; };
    // A module is replayed with `run`; only the first positional is used, since --record accepts
    // one. For example "my gauge.gau" gives: gauge-host run "my gauge.gau" THIS-FILE.
    if (!names_panel_cfg(o.positional[0])) return "gauge-host run " + word(o.positional[0]) + " THIS-FILE";
    std::string line = "gauge-host panel run " + word(o.positional[0]) + " THIS-FILE";
    // Built from `shown`, so a panel opened without --window or --screen replays on the same
    // default screen it was shown on.
    if (o.screen) line += " --screen " + std::to_string(o.screen->x) + "x" + std::to_string(o.screen->y);
    // The number goes after --vc for a [VcockpitNN] window, otherwise after --window.
    if (o.window) line += (o.vc ? " --vc " : " --window ") + std::to_string(*o.window);
    for (const auto& d : o.gauge_dirs) line += " --gauges " + word(d);
    return line;
}

int run(const command_options& o, std::ostream&, std::ostream& err) {
    if (o.record && o.positional.size() != 1)
        throw usage_error("--record writes a script that drives one module or one panel: show one MODULE.gau or PANEL.cfg");
    std::vector<std::string> warnings;
    // Checked before anything is loaded or written.
    if (o.positional.empty()) throw usage_error("MODULE.gau or PANEL.cfg missing");
    // With --trace the log goes to that file; otherwise a default trace_log is made, so live_panel
    // always has one.
    std::unique_ptr<trace_log> trace = o.trace ? std::make_unique<trace_log>(*o.trace) : std::make_unique<trace_log>();
    // Without --window a panel is its whole screen, as the pilot sees it.
    command_options shown = o;
    // A copy, so `o` keeps what was typed while the scene, the recorder's replay line and the
    // editor all use the screen choice.
    if (names_panel_cfg(o.positional[0]) && !o.window && !o.screen) shown.screen = default_screen;
    std::unique_ptr<panel_document> document;
    scene s = window_of(shown, true, warnings, &document);
    print_warnings(warnings, err);
    for (const auto& [t, v] : o.sets) s.tokens[t] = v;
    light_scene(o, s);
    std::unique_ptr<session_recorder> recorder;
    if (o.record) recorder = std::make_unique<session_recorder>(*o.record, replay_command(shown), o.aircraft);
    const std::string title = s.title.empty() ? "gauge-host show: " + s.name : s.title + " - gauge-host show";
    live_panel panel(std::move(s), {.aircraft = o.aircraft, .model = o.model}, *trace, recorder.get());
    // The document is set only when a panel was loaded; modules get no editor.
    if (document) {
        const auto& windows = document->cfg().windows;
        // On a screen no single window is edited. Otherwise the window's index in cfg.windows is
        // its pointer difference, using the same default of window 0.
        panel.edit(*document, shown.screen ? std::nullopt
                                           : std::optional<std::size_t>(
                                                 document->cfg().find(o.window.value_or(0), o.vc) - windows.data()));
    }
    // Values given on the command line win over the flight model's start.
    for (const auto& [t, v] : o.sets) panel.set_token(t, v, "command line");
    run_show_window(panel, {o.scale, o.rate, title});
    return 0;
}

}  // namespace

const command show_command = {
    "show",
    "show MODULE.gau... | PANEL.cfg",
    "a live window: see, hover, click and hold the gauges",
    help,
    {"--window", "--screen", "--gauges", "--scale", "--set", "--light", "--night", "--rate", "--no-aircraft", "--model", "--record", "--trace"},
    run,
};

}  // namespace gauge_host
