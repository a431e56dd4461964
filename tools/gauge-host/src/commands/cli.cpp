#include "cli.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "aircraft.h"
#include "call_guard.h"
#include "check.h"
#include "display.h"
#include "file_access.h"
#include "numbers.h"
#include "errors.h"
#include "host.h"
#include "inspect.h"
#include "panel_commands.h"
#include "png.h"
#include "script.h"
#include "show_command.h"
#include "text.h"

namespace gauge_host {

namespace {

const char* const main_help =
    "usage: gauge-host [--callback-timeout MS] COMMAND ...\n"
    "\n"
    "Loads a 2D panel gauge module (.gau) as a panel host does, and draws or\n"
    "drives its gauge without the simulator.\n"
    "\n"
    "commands:\n"
    "  render MODULE [--set TOKEN=VALUE ...] [--scale N] -o FILE.png\n"
    "                        draw one frame into a PNG\n"
    "  run MODULE SCRIPT     drive the gauge from a script (- reads standard input)\n"
    "  inspect MODULE        print the module's records\n"
    "  check [--json] MODULE...\n"
    "                        report every departure from the host interface\n"
    "  panel list|render|run PANEL.cfg ...\n"
    "                        list, draw or drive the windows of an aircraft's panel\n"
    "  show MODULE... | PANEL.cfg  a live window: see, hover, click and hold the gauges\n"
    "\n"
    "for every command:\n"
    "  --callback-timeout MS a call into the module that has not returned after\n"
    "                        MS milliseconds counts as hung (2000 by default)\n"
    "\n"
    "exit status: 0 done; 1 a failure, named in its message; 2 a misused command\n"
    "line; 3 the module crashed, 4 the module hung (the message names the call).\n"
    "\n"
    "gauge-host COMMAND --help tells more.\n";

const char* const render_help =
    "usage: gauge-host render MODULE [--set TOKEN=VALUE ...] [--scale N] -o FILE.png\n"
    "\n"
    "Loads MODULE, gives each token its value (every other token reads 0), runs\n"
    "one frame and writes it as an RGBA PNG: what no element draws, and pure\n"
    "black under transparency, stays transparent.\n"
    "\n"
    "  --set TOKEN=VALUE  a token's value; TOKEN in decimal or 0x hex; repeatable\n"
    "  --scale N          output pixels per gauge pixel, 1 to 16 (1 by default);\n"
    "                     needles, strips and text are drawn at that resolution\n"
    "  -o FILE.png        where the picture goes\n";

std::string run_help() {
    std::string s =
        "usage: gauge-host run MODULE SCRIPT\n"
        "\n"
        "Loads MODULE, runs one frame and then the SCRIPT's commands, one a line,\n"
        "printing what happens, each line led by its script line number:\n"
        "\n";
    s += script_help();
    s += "\nBetween frames a simulated aircraft answers these events:\n";
    for (const auto& v : aircraft_vocabulary()) s += "  " + v + "\n";
    s += "Every token starts at 0.\n";
    return s;
}

const char* const inspect_help =
    "usage: gauge-host inspect MODULE\n"
    "\n"
    "Loads MODULE and prints its linkage, import table, gauge header, element\n"
    "tree with every field, needle calibration with the degrees this host works\n"
    "out, mouse list and bitmaps. A bitmap that cannot be found is listed as\n"
    "MISSING and makes the exit status 1.\n";

std::string check_help() {
    return "usage: gauge-host check [--json] MODULE...\n"
           "\n"
           "Loads each MODULE and applies every rule of the host interface, calling\n"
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

bool wants_help(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

int render(const std::vector<std::string>& args, std::ostream& out) {
    std::optional<std::string> module, output;
    std::vector<std::pair<ID32, double>> sets;
    int scale = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= args.size()) throw usage_error(a + " needs " + what);
            return args[++i];
        };
        if (a == "--set") {
            const std::string s = value("TOKEN=VALUE");
            const auto set = parse_token_setting(s);
            if (!set) throw usage_error("--set " + printable(s) + ": expected TOKEN=VALUE, e.g. 107=90");
            sets.push_back(*set);
        } else if (a == "--scale") {
            const std::string s = value("N");
            const auto n = parse_integer(s, 1, 16);
            if (!n) throw usage_error("--scale " + printable(s) + ": expected a whole number from 1 to 16");
            scale = int(*n);
        } else if (a == "-o" || a == "--output") {
            output = value("FILE.png");
            if (output->empty()) throw usage_error(a + " needs a file name, not an empty one");
        } else if (!a.empty() && a[0] == '-') {
            throw usage_error("unknown option " + printable(a));
        } else if (!module) {
            module = a;
        } else {
            throw usage_error("one MODULE only; unexpected " + printable(a));
        }
    }
    if (!module) throw usage_error("MODULE missing");
    if (!output) throw usage_error("-o FILE.png missing");
    module_host host(*module);
    for (const auto& [t, v] : sets) host.set_token(t, v);
    canvas c = host.make_canvas(scale);
    host.frame(c);
    write_png(c, *output);
    out << printable(*output) << ": " << c.width << " x " << c.height << "\n";
    return 0;
}

int run(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 2) throw usage_error("expected MODULE SCRIPT");
    const std::string name = args[1] == "-" ? "(standard input)" : printable(args[1]);
    std::string text;
    if (args[1] == "-") {
        // Read a little past the limit, so that parse_script refuses it.
        std::vector<char> buf(max_script_bytes + 2);
        std::cin.read(buf.data(), std::streamsize(buf.size()));
        text.assign(buf.data(), std::size_t(std::cin.gcount()));
    } else {
        text = read_whole_file(args[1], max_script_bytes);
    }
    // The whole script is checked before the module is even loaded.
    const auto commands = parse_script(text, name);
    module_host host(args[0]);
    run_script(host, commands, name, out);
    return 0;
}

int inspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) throw usage_error("expected MODULE");
    module_host host(args[0], load_options{.require_bitmaps = false});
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

int check(const std::vector<std::string>& args, std::ostream& out) {
    bool json = false;
    std::vector<std::string> modules;
    for (const auto& a : args) {
        if (a == "--json") json = true;
        else if (!a.empty() && a[0] == '-') throw usage_error("unknown option " + printable(a));
        else modules.push_back(a);
    }
    if (modules.empty()) throw usage_error("MODULE missing");
    std::vector<findings> results;
    for (const auto& m : modules) results.push_back(check_module(m));
    return report_checks(results, json, out);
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
        err << main_help;
        return 2;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        out << main_help;
        return 0;
    }
    try {
        if (command == "render") {
            if (wants_help(rest)) return out << render_help, 0;
            return render(rest, out);
        }
        if (command == "run") {
            if (wants_help(rest)) return out << run_help(), 0;
            return run(rest, out);
        }
        if (command == "panel") return run_panel_command(rest, out, err);
        if (command == "show") return show_command(rest, out, err);
        if (command == "inspect") {
            if (wants_help(rest)) return out << inspect_help, 0;
            return inspect(rest, out, err);
        }
        if (command == "check") {
            if (wants_help(rest)) return out << check_help(), 0;
            return check(rest, out);
        }
        err << "gauge-host: unknown command '" << printable(command) << "'\n\n" << main_help;
        return 2;
    } catch (const usage_error& e) {
        err << "gauge-host " << printable(command) << ": " << printable(e.what(), 1000) << "\n(gauge-host " << command
            << " --help tells how)\n";
        return 2;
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
