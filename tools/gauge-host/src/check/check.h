// `gauge-host check`: every rule of the host interface applied to each
// module, every finding listed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "interface/findings.h"

namespace gauge_host {

// The findings for one module: its file, its records, its behaviour;
// each probed call may run for the --callback-timeout limit.
findings check_module(const std::string& path);

// Prints "FILE: error|warning: RULE: detail" lines and a summary, or one
// JSON document; returns 0 when no module has an error, else 1.
int report_checks(const std::vector<findings>& results, bool json, std::ostream& out);

// For --help: the rules, one a line.
std::string check_rules_help();

}  // namespace gauge_host
