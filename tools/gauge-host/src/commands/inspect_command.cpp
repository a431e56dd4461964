/*
 * Implements the inspect command: it checks the module file, then loads it while collecting
 * findings rather than stopping at the first one, and prints the inspection. Each error is then
 * repeated as one line on err. The exit status is 1 if any error was found, else 0.
 */
#include <ostream>

#include "check/check_file_rules.h"
#include "check/inspect.h"
#include "commands/command.h"
#include "module/host.h"
#include "support/display.h"
#include "support/errors.h"
#include "support/numbers.h"

namespace gauge_host {

namespace {

std::string help() {
    return "Loads MODULE and prints its linkage, import table, gauge header, element\n"
           "tree with every field, needle calibration with the degrees this host works\n"
           "out, mouse list and bitmaps. It reads on past what check calls errors, and\n"
           "marks each problem (!!) under the record, calibration entry or bitmap it\n"
           "concerns; a bitmap that cannot be found is listed as MISSING. Each error is\n"
           "also one line on standard error, and any error makes the exit status 1.\n";
}

int run(const command_options& o, std::ostream& out, std::ostream& err) {
    if (o.positional.size() != 1) throw usage_error("expected MODULE");
    const std::string& path = o.positional[0];
    findings found(printable(path), true);
    check_file_rules(path, found);
    try {
        module_host host(path, load_options{.require_bitmaps = true, .collect = &found});
        // A module read without errors is bound and started as a host
        // would; one with errors is only read, never called.
        if (found.error_count() == 0) host.start();
        print_inspection(host, found, out);
    } catch (const checking_stopped&) {
        // Nothing more can be read: the errors say why.
    }
    // This covers errors from check_file_rules and from loading, including those gathered before a
    // checking_stopped ended the reading.
    for (const finding& f : found.all())
        if (f.level == severity::error) err << "gauge-host: " << found.path() << ": " << printable(f.detail, 1000) << "\n";
    return found.error_count() ? 1 : 0;
}

}  // namespace

const command inspect_command = {"inspect", "inspect MODULE", "print the module's records", help, {}, run};

}  // namespace gauge_host
