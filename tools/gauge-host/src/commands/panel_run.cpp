#include <ostream>

#include "commands/command.h"
#include "edit/panel_document.h"
#include "edit/scene_view.h"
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
    // Read once: the scene shows what the script's moves change.
    panel_document document(o.positional[0], warnings);
    scene s = o.screen ? load_screen_scene(document.cfg(), o.screen->x, o.screen->y, {o.gauge_dirs}, warnings)
                       : load_panel_scene(document.cfg(), o.window.value_or(0), o.vc, {o.gauge_dirs}, warnings);
    light_scene(o, s);
    print_warnings(warnings, err);
    scene_runner runner(s);
    const auto& windows = document.cfg().windows;
    panel_scene_view view(runner.shown(), document.cfg(),
                          o.screen ? std::nullopt
                                   : std::optional<std::size_t>(document.cfg().find(o.window.value_or(0), o.vc) -
                                                                windows.data()));
    document.set_view(&view);
    run_script(runner, script.commands, script.name, out, &document);
    return 0;
}

}  // namespace

const command panel_run_command = {
    "run", "run PANEL.cfg SCRIPT [--window N | --vc N | --screen WxH] [--gauges DIR ...]",
    "drive a window from a script", help, {"--window", "--vc", "--screen", "--gauges", "--night"}, run,
};

}  // namespace gauge_host
