#include <ostream>

#include "check/check.h"
#include "commands/command.h"
#include "support/errors.h"

namespace gauge_host {

namespace {

std::string help() {
    return "Loads each MODULE and applies every rule of the host interface, calling\n"
           "its callbacks with a sweep of values (0, +-1, fractions, huge, +-infinity,\n"
           "NaN) and every mouse flag. Prints one line per finding,\n"
           "  FILE: error|warning: RULE: detail\n"
           "then a summary; --json prints one JSON document instead. Exit status 0\n"
           "when no module has an error, 1 otherwise, 2 for a misused command line.\n"
           "\n"
           "rules:\n" +
           check_rules_help() +
           "\nAn exit handler that module code registers at run time, outside a static\n"
           "constructor, cannot be seen in the file; static-init says so where it\n"
           "cannot tell at all.\n";
}

int run(const command_options& o, std::ostream& out, std::ostream&) {
    if (o.positional.empty()) throw usage_error("MODULE missing");
    std::vector<findings> results;
    for (const auto& m : o.positional) results.push_back(check_module(m));
    return report_checks(results, o.json, out);
}

}  // namespace

const command check_command = {
    "check", "check MODULE...", "report every departure from the host interface", help, {"--json"}, run,
};

}  // namespace gauge_host
