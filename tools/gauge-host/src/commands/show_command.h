// `gauge-host show`: the command line of the live window and its help.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace gauge_host {

std::string show_help();

// Exit status as the other commands: 0 closed, 1 a failure with its
// message on err, 2 a misused command line.
int show_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace gauge_host
