#include "command.h"

namespace gauge_host {

namespace {

std::string help() { return ""; }

int run(const command_options&, std::ostream&, std::ostream&) { return 2; }

}  // namespace

// Only its name, usage and summary serve: the command line hands `panel`
// its subcommands whole (see cli.cpp).
const command panel_command = {
    "panel", "panel list|render|run PANEL.cfg ...", "list, draw or drive the windows of an aircraft's panel", help, {},
    run,
};

std::string panel_lookup_help() {
    return "\nModules are looked up beside PANEL.cfg, then in each --gauges folder, by\n"
           "name as Windows finds files (any letter case, NAME.gau then NAME.dll).\n"
           "Problems with single lines are warnings naming the file and line.\n";
}

}  // namespace gauge_host
