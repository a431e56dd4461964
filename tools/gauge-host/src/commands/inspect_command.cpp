#include <ostream>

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
           "out, mouse list and bitmaps. A bitmap that cannot be found is listed as\n"
           "MISSING and makes the exit status 1.\n";
}

int run(const command_options& o, std::ostream& out, std::ostream& err) {
    if (o.positional.size() != 1) throw usage_error("expected MODULE");
    module_host host(o.positional[0], load_options{.require_bitmaps = false});
    print_inspection(host, out);
    int status = 0;
    for (const auto& b : host.bitmaps())
        if (!b.found) {
            err << "gauge-host: " << host.path() << ": bitmap " << hex(std::uint32_t(b.id)) << " (" << b.id << ", "
                << b.role << ") " << b.problem << "\n";
            status = 1;
        }
    return status;
}

}  // namespace

const command inspect_command = {"inspect", "inspect MODULE", "print the module's records", help, {}, run};

}  // namespace gauge_host
