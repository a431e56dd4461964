#include "commands/cli.h"

#include <ostream>

#include "commands/command.h"
#include "guard/call_guard.h"
#include "support/display.h"
#include "support/errors.h"
#include "support/numbers.h"

namespace gauge_host {

namespace {

const command* const commands[] = {&render_command, &run_command,   &inspect_command,
                                   &check_command,  &panel_command, &show_command};

std::string main_help() {
    std::string s =
        "usage: gauge-host [--callback-timeout MS] COMMAND ...\n"
        "\n"
        "Loads 2D panel gauge modules (.gau) as a panel host does, and draws or\n"
        "drives their gauges without the simulator.\n"
        "\n"
        "commands:\n";
    for (const command* c : commands) {
        std::string usage = c->usage;
        usage = usage.substr(0, usage.find('\n'));
        std::string line = "  " + usage;
        if (line.size() + 2 > 24) line += "\n" + std::string(24, ' ');
        else line.resize(24, ' ');
        s += line + c->summary + "\n";
    }
    s += "\n"
         "for every command:\n"
         "  --callback-timeout MS a call into the module that has not returned after\n"
         "                        MS milliseconds counts as hung (2000 by default)\n"
         "\n"
         "exit status: 0 done; 1 a failure, named in its message; 2 a misused command\n"
         "line; 3 the module crashed, 4 the module hung (the message names the call).\n"
         "\n"
         "gauge-host COMMAND --help tells more.\n";
    return s;
}

int dispatch(const std::string& name, const std::vector<std::string>& rest, std::ostream& out, std::ostream& err) {
    for (const command* c : commands)
        if (name == c->name)
            return c->subcommands.empty() ? dispatch_command(*c, "gauge-host ", rest, out, err)
                                          : run_subcommand(*c, rest, out, err);
    err << "gauge-host: unknown command '" << printable(name) << "'\n\n" << main_help();
    return 2;
}

}  // namespace

int run_command_line(const std::vector<std::string>& given, std::ostream& out, std::ostream& err) {
    // Options for every command, wherever they stand.
    std::vector<std::string> args;
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i] != "--callback-timeout") {
            args.push_back(given[i]);
            continue;
        }
        const auto ms = i + 1 < given.size() ? parse_integer(given[i + 1], 1, 600000) : std::nullopt;
        if (!ms) {
            err << "gauge-host: --callback-timeout needs milliseconds from 1 to 600000\n";
            return 2;
        }
        set_callback_timeout(DWORD(*ms));
        ++i;
    }
    if (args.empty()) {
        err << main_help();
        return 2;
    }
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        out << main_help();
        return 0;
    }
    try {
        return dispatch(name, {args.begin() + 1, args.end()}, out, err);
    } catch (const host_error& e) {
        err << "gauge-host: " << printable(e.what(), 1000) << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        err << "gauge-host: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        err << "gauge-host: " << printable(e.what(), 1000) << "\n";
        return 1;
    }
}

}  // namespace gauge_host
