// gauge-host: a panel host of the project's own, for looking at gauges and
// driving them without the simulator.
#include <windows.h>

#include <iostream>

#include "call_guard.h"
#include "cli.h"
#include "file_access.h"

int main() {
    // A module that faults or hangs ends the run with one line naming the
    // call, not with a dialog box or a debugger waiting for someone (which
    // is what Wine does by default).
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    gauge_host::install_call_guard(gauge_host::default_callback_timeout_ms);
    // The arguments as typed, in UTF-8, whatever the console's code page.
    const std::vector<std::string> args = gauge_host::utf8_arguments();
    const int status = gauge_host::run_command_line(args, std::cout, gauge_host::host_stderr());
    std::cout.flush();
    gauge_host::flush_module_output();
    return status;
}
