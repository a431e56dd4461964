/*
 * Implements `run MODULE... SCRIPT`. The last positional is the script and every one before it is
 * a module, drawn side by side. The scene loader ignores the warnings list it is given.
 */
#include <ostream>

#include "commands/command.h"
#include "scene/aircraft.h"
#include "script/script.h"
#include "support/errors.h"

namespace gauge_host {

namespace {

std::string help() {
    std::string s =
        "Loads each MODULE (several stand side by side), runs one frame and then the\n"
        "SCRIPT's commands (- reads standard input), one a line, printing what\n"
        "happens, each line led by its script line number:\n"
        "\n";
    s += script_help();
    return s + "\n" + aircraft_help();
}

int run(const command_options& o, std::ostream& out, std::ostream& err) {
    // At least one module plus the script, so two positionals at the least.
    if (o.positional.size() < 2) throw usage_error("expected MODULE SCRIPT");
    const std::vector<std::string> modules(o.positional.begin(), o.positional.end() - 1);
    return run_script_on(o, o.positional.back(), [&](std::vector<std::string>&) { return modules_scene(modules); },
                         out, err);
}

}  // namespace

const command run_command = {
    "run", "run MODULE... SCRIPT", "drive the gauges from a script (- reads standard input)", help,
    {"--light", "--night"}, run,
};

}  // namespace gauge_host
