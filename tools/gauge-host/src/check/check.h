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
// The same into f, which may listen; own_process: this process checks
// only this module for a parent, and a crash in its entry point ends it
// with the guard's report rather than being left to the loader.
findings check_module(findings f, const std::string& path, bool own_process);

// The rules check applies after rule, for the not-checked warning of a
// check that stopped there ("" when none follow).
std::string rules_after(const std::string& rule);

// check on one module for a parent process (check --child-report): each
// finding, stage and probed call written to out as a line the moment it
// is made, then an end line. Returns 0.
int check_module_for_parent(const std::string& path, std::ostream& out);

// Each module checked by this program started again for it, jobs at once
// (check uses the machine's processors), reported in the order given. A child that
// crashes, hangs past the callback timeout plus a margin, or ends without
// its end line is that module's error, named; what modules wrote to
// standard error goes to err, module by module.
std::vector<findings> check_in_processes(const std::vector<std::string>& paths, unsigned jobs, std::ostream& err);

// Prints "FILE: error|warning: RULE: detail" lines and a summary, or one
// JSON document; returns 0 when no module has an error, else 1.
int report_checks(const std::vector<findings>& results, bool json, std::ostream& out);

// For --help: the rules, one a line.
std::string check_rules_help();

}  // namespace gauge_host
