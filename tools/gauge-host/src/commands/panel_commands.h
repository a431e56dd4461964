// `gauge-host panel ...`: whole panels from a panel.cfg, listed, drawn
// and driven.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace gauge_host {

// args after "panel". Exit status as the rest of the command line: 0
// done (missing gauges included), 1 a failure with its message on err, 2
// a misused command line.
int run_panel_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace gauge_host
