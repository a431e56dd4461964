/*
 * Implements `render MODULE...`, which draws one frame of one or more gauge modules, without a
 * panel, into a single PNG. --set values are written into the scene before the light is applied
 * and the frame is run. The size of the written picture is printed to out.
 */
#include <ostream>

#include "commands/command.h"
#include "draw/png.h"
#include "scene/scene_runner.h"
#include "support/display.h"
#include "support/errors.h"

namespace gauge_host {

namespace {

std::string help() {
    return "Loads each MODULE, gives each token its value (every other token reads 0),\n"
           "runs one frame and writes it as an RGBA PNG: what no element draws, and pure\n"
           "black under transparency, stays transparent. Several modules stand side by\n"
           "side, as `show` lays them out.\n";
}

int run(const command_options& o, std::ostream& out, std::ostream&) {
    if (o.positional.empty()) throw usage_error("MODULE missing");
    if (!o.output) throw usage_error("-o FILE.png missing");
    // Any argument naming a panel.cfg stops the command before any module is loaded.
    for (const auto& a : o.positional)
        if (names_panel_cfg(a)) throw usage_error(printable(a) + " is a panel: gauge-host panel render draws it");
    scene s = modules_scene(o.positional);
    for (const auto& [t, v] : o.sets) s.tokens[t] = v;
    light_scene(o, s);
    scene_runner runner(s);
    const canvas c = runner.render(o.scale);
    write_png(c, *o.output);
    out << printable(*o.output) << ": " << c.width << " x " << c.height << "\n";
    return 0;
}

}  // namespace

const command render_command = {
    "render", "render MODULE...", "draw one frame into a PNG", help,
    {"--set", "--scale", "--light", "--night", "-o"}, run,
};

}  // namespace gauge_host
