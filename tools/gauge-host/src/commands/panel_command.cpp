/*
 * Declares panel as a command made only of subcommands, with no help or run of its own, and the
 * text telling how a panel's modules are looked up.
 */
#include "commands/command.h"

namespace gauge_host {

const command panel_command = {
    "panel",   "panel list|render|run PANEL.cfg ...", "list, draw or drive the windows of an aircraft's panel",
    nullptr,   {},
    nullptr,   {&panel_list_command, &panel_render_command, &panel_run_command},
};

std::string panel_lookup_help() {
    return "\nModules are looked up beside PANEL.cfg, then in each --gauges folder, by\n"
           "name as Windows finds files (any letter case, NAME.gau then NAME.dll).\n"
           "Problems with single lines are warnings naming the file and line.\n";
}

}  // namespace gauge_host
