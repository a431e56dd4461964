#include <ostream>

#include "commands/command.h"
#include "scene/aircraft.h"
#include "scene/panel_scene.h"
#include "script/script.h"
#include "script/script_runner.h"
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
    if (o.positional.size() != 2) throw usage_error("expected PANEL.cfg SCRIPT");
    // The whole script is checked before any module is loaded.
    const loaded_script script = load_script(o.positional[1]);
    std::vector<std::string> warnings;
    scene s = o.screen ? load_screen_scene(o.positional[0], o.screen->x, o.screen->y, {o.gauge_dirs}, warnings)
                       : load_panel_scene(o.positional[0], o.window.value_or(0), o.vc, {o.gauge_dirs}, warnings);
    light_scene(o, s);
    print_warnings(warnings, err);
    scene_runner runner(s);
    run_script(runner, script.commands, script.name, out);
    return 0;
}

}  // namespace

const command panel_run_command = {
    "run", "run PANEL.cfg SCRIPT [--window N | --vc N | --screen WxH] [--gauges DIR ...]",
    "drive a window from a script", help, {"--window", "--vc", "--screen", "--gauges", "--night"}, run,
};

}  // namespace gauge_host
