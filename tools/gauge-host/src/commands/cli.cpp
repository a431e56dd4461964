/*
 * Top-level command line. Global options are parsed off the front, the command is looked up by
 * name in the commands table, and it runs through dispatch_command or, when it has subcommands,
 * through run_subcommand. Exceptions become exit status 1 with messages passed through printable,
 * while misused options give 2. The main help is built from the same table, so it lists the
 * commands in table order.
 */
#include "commands/cli.h"

#include <ostream>

#include "commands/command.h"
#include "support/display.h"
#include "support/errors.h"

namespace gauge_host {

namespace {

// This order is both the main help's order and the lookup order.
const command* const commands[] = {&render_command, &run_command,   &inspect_command, &check_command,
                                   &panel_command,  &show_command, &tokens_command};

std::string main_help() {
    std::string s =
        "usage: gauge-host [--callback-timeout MS] COMMAND ...\n"
        "\n"
        "Loads 2D panel gauge modules (.gau) as a panel host does, and draws or\n"
        "drives their gauges without the simulator.\n"
        "\n"
        "commands:\n";
    for (const command* c : commands) {
        // Only the first line of the wrapped usage appears in the main help.
        const std::string usage = wrapped(command_usage(*c), 2, 8);
        std::string line = "  " + usage.substr(0, usage.find('\n'));
        // A first line longer than 22 characters puts the summary on the next line at column 24. A
        // shorter one is padded to column 24, which leaves at least two spaces before the summary.
        if (line.size() + 2 > 24) line += "\n" + std::string(24, ' ');
        else line.resize(24, ' ');
        s += line + c->summary + "\n";
    }
    s += "\n"
         "for every command, before or after its name:\n" +
         global_options_help() +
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
    // Options for every command may stand before its name too.
    command_options global;
    std::size_t taken = 0;
    try {
        // taken counts the leading arguments used as global options, and the command name follows
        // them.
        taken = parse_global_options(given, global);
    } catch (const usage_error& e) {
        err << "gauge-host: " << printable(e.what(), 1000) << "\n(gauge-host --help tells how)\n";
        return 2;
    }
    // Global options take effect before any command is looked up or run.
    apply_global_options(global);
    const std::vector<std::string> args(given.begin() + std::ptrdiff_t(taken), given.end());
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
    } catch (const host_errors& e) {
        // host_errors carries several lines, and each is printed with its own prefix.
        for (const auto& line : e.lines) err << "gauge-host: " << printable(line, 1000) << "\n";
        return 1;
    } catch (const host_error& e) {
        err << "gauge-host: " << printable(e.what(), 1000) << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        // An out-of-memory error gets a fixed message instead of its what() text.
        err << "gauge-host: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        err << "gauge-host: " << printable(e.what(), 1000) << "\n";
        return 1;
    }
}

}  // namespace gauge_host
