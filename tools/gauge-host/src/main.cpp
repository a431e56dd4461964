// gauge-host: a panel host of the project's own, for looking at gauges and
// driving them without the simulator.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "commands/cli.h"
#include "guard/call_guard.h"
#include "system/file_access.h"
#include "system/terminal.h"
#include "system/wine.h"

int main() {
    // A module that faults or hangs ends the run with one line naming the
    // call, not with a dialog box or a debugger waiting for someone (which
    // is what Wine does by default).
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Under Wine the output goes to a Unix terminal, pipe or file, where a
    // line ends in LF alone: a CR before it breaks grep, diff and every
    // tool downstream. On Windows lines end as Windows programs end them.
    if (gauge_host::running_under_wine()) _setmode(_fileno(stdout), _O_BINARY);
    // Written in blocks, not a line at a time: a script's hundred thousand
    // lines would otherwise take longer to print than to run. The script
    // runner flushes before every call into a module, which may end the
    // process, and the command line at its end.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    gauge_host::install_call_guard(gauge_host::default_callback_timeout_ms);
    // The arguments as typed, in UTF-8, whatever the console's code page.
    const std::vector<std::string> args = gauge_host::utf8_arguments();
    const int status = gauge_host::run_command_line(args, std::cout, gauge_host::host_stderr());
    std::cout.flush();
    std::fflush(stdout);
    gauge_host::flush_module_output();
    return status;
}
