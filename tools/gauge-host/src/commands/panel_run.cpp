/*
 * Implements `panel run`, which runs a script against one panel window or, with --screen, against
 * the whole screen. run_script_on is given a loader. The loader reads the panel into a
 * panel_document held here and builds the scene from that document's cfg. The same document is
 * also handed to run_script_on through its address.
 */
#include <ostream>

#include "commands/command.h"
#include "edit/panel_document.h"
#include "panel/panel_scene.h"
#include "scene/aircraft.h"
#include "script/script.h"
#include "support/errors.h"

namespace gauge_host {

std::string panel_lookup_help();

namespace {

std::string help() {
    std::string s =
        "Loads one window ([Window00] unless told), or with --screen the whole\n"
        "panel on a screen of that size (points are then screen pixels), and runs\n"
        "the SCRIPT's commands\n"
        "(- reads standard input), one a line, printing what happens, each line\n"
        "led by its script line number, as `run` does:\n\n";
    s += script_help();
    return s + "\n" + aircraft_help() + panel_lookup_help();
}

int run(const command_options& o, std::ostream& out, std::ostream& err) {
    // Exactly two positionals: the panel file, then the script.
    if (o.positional.size() != 2) throw usage_error("expected PANEL.cfg SCRIPT");
    // Read once: the scene shows what the script's moves change.
    std::unique_ptr<panel_document> document;
    return run_script_on(o, o.positional[1], [&](std::vector<std::string>& warnings) {
        document = std::make_unique<panel_document>(o.positional[0], warnings);
        // Without --window the number is 0, which is [Window00], or [Vcockpit00] with --vc.
        return o.screen ? load_screen_scene(document->cfg(), o.screen->x, o.screen->y, {o.gauge_dirs}, warnings)
                        : load_panel_scene(document->cfg(), o.window.value_or(0), o.vc, {o.gauge_dirs}, warnings);
    }, out, err, &document);
}

}  // namespace

const command panel_run_command = {
    "run", "run PANEL.cfg SCRIPT", "drive a window from a script", help,
    {"--window", "--vc", "--screen", "--gauges", "--light", "--night"}, run,
};

}  // namespace gauge_host
