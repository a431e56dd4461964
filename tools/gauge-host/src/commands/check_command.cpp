/*
 * Defines the check command: its help text, and a run function that checks each module against the
 * host interface's rules and reports the findings through report_checks. With one module, or with
 * --jobs 0, every module is checked in this process. Otherwise the modules go to child processes,
 * as many at once as --jobs or the processor count allows. A process started with --child-report
 * checks its single module and writes its report for the parent.
 */
#include <ostream>

#include "check/check.h"
#include "commands/command.h"
#include "support/errors.h"
#include "system/child_process.h"

namespace gauge_host {

namespace {

std::string help() {
    return "Loads each MODULE and applies every rule of the host interface, calling\n"
           "its callbacks with a sweep of values (0, +-1, fractions, huge, +-infinity,\n"
           "NaN) and every mouse flag. Prints one line per finding,\n"
           "  FILE: error|warning: RULE: detail\n"
           "then a summary; --json prints one JSON document instead. Exit status 0\n"
           "when no module has an error, 1 otherwise, 2 for a misused command line.\n"
           "Several modules are checked each in a process of its own, as many at once\n"
           "as the machine has processors: a module that crashes or hangs the host,\n"
           "in DllMain or anywhere, is that module's error, and the others are\n"
           "checked as usual.\n"
           "\n"
           "rules:\n" +
           check_rules_help() +
           "\nAn exit handler that module code registers at run time, outside a static\n"
           "constructor, cannot be seen in the file; static-init says so where it\n"
           "cannot tell at all.\n";
}

int run(const command_options& o, std::ostream& out, std::ostream& err) {
    if (o.positional.empty()) throw usage_error("MODULE missing");
    if (o.child_report) {
        // Child mode accepts exactly one module and refuses --json.
        if (o.positional.size() != 1 || o.json) throw usage_error("--child-report takes one MODULE and no --json");
        return check_module_for_parent(o.positional[0], out);
    }
    // One module in this process, as it always was; several each in a
    // process of its own, so that none takes the others down with it.
    std::vector<findings> results;
    // A jobs value of 0 forces in-process checking even for several modules; an unset jobs falls
    // back to the processor count.
    if (o.positional.size() == 1 || o.jobs == 0)
        for (const auto& m : o.positional) results.push_back(check_module(m));
    else
        results = check_in_processes(o.positional, o.jobs ? unsigned(*o.jobs) : processor_count(), err);
    // The exit status comes from report_checks over all the results.
    return report_checks(results, o.json, out);
}

}  // namespace

const command check_command = {
    "check", "check MODULE...", "report every departure from the host interface", help,
    {"--json", "--child-report", "--jobs"}, run,
};

}  // namespace gauge_host
