#include <ostream>

#include "commands/command.h"
#include "scene/panel_scene.h"
#include "scene/scene_runner.h"
#include "script/script.h"
#include "script/script_runner.h"
#include "support/ascii.h"
#include "support/display.h"
#include "support/errors.h"

namespace gauge_host {

bool names_panel_cfg(const std::string& arg) { return ends_with_ignoring_case(arg, ".cfg"); }

scene window_of(const command_options& o, bool private_copy, std::vector<std::string>& warnings) {
    if (o.positional.empty()) throw usage_error("MODULE.gau or PANEL.cfg missing");
    const bool panel = names_panel_cfg(o.positional[0]);
    for (const auto& a : o.positional)
        if (a != o.positional[0] && (panel || names_panel_cfg(a)))
            throw usage_error("a PANEL.cfg is shown alone; unexpected " + printable(a));
    if (!panel) {
        if (o.window || !o.gauge_dirs.empty())
            throw usage_error(std::string(o.window ? (o.vc ? "--vc" : "--window") : "--gauges") +
                              " is for a PANEL.cfg");
        return modules_scene(o.positional, private_copy);
    }
    return load_panel_scene(o.positional[0], o.window.value_or(0), o.vc, {o.gauge_dirs, private_copy}, warnings);
}

void light_scene(const command_options& o, scene& s) {
    s.light.night = o.night;
    if (o.night_colour) s.light.night_colour = *o.night_colour;
}

void print_warnings(const std::vector<std::string>& warnings, std::ostream& err) {
    for (const auto& w : warnings) err << "gauge-host: warning: " << printable(w, 1000) << "\n";
}

int run_script_on(const command_options& o, const std::string& script_path,
                  const std::function<scene(std::vector<std::string>& warnings)>& make, std::ostream& out,
                  std::ostream& err) {
    // A typing error in the script costs nothing but its message.
    const loaded_script script = load_script(script_path);
    std::vector<std::string> warnings;
    scene s = make(warnings);
    light_scene(o, s);
    print_warnings(warnings, err);
    scene_runner runner(s);
    run_script(runner, script.commands, script.name, out);
    return 0;
}

}  // namespace gauge_host
