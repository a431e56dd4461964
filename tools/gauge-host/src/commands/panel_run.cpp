#include <ostream>

#include "commands/command.h"
#include "scene/aircraft.h"
#include "scene/panel_scene.h"
#include "script/script.h"
#include "support/errors.h"

namespace gauge_host {

std::string panel_lookup_help();

namespace {

std::string help() {
    std::string s =
        "Loads one window ([Window00] unless told) and runs the SCRIPT's commands\n"
        "(- reads standard input), one a line, printing what happens, each line\n"
        "led by its script line number, as `run` does:\n\n";
    s += script_help();
    return s + "\n" + aircraft_help() + panel_lookup_help();
}

int run(const command_options& o, std::ostream& out, std::ostream& err) {
    if (o.positional.size() != 2) throw usage_error("expected PANEL.cfg SCRIPT");
    return run_script_on(o, o.positional[1], [&](std::vector<std::string>& warnings) {
        return load_panel_scene(o.positional[0], o.window.value_or(0), o.vc, {o.gauge_dirs}, warnings);
    }, out, err);
}

}  // namespace

const command panel_run_command = {
    "run", "run PANEL.cfg SCRIPT", "drive a window from a script", help,
    {"--window", "--vc", "--gauges", "--light", "--night"}, run,
};

}  // namespace gauge_host
