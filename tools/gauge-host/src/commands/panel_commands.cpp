/*
 * Runs the panel subcommands list, render and run from its own table. Each command_def row gives a
 * name, usage line, description, the option names it takes, its operand count and its function.
 * run_panel_command picks the row by the first word and answers --help from that row. Otherwise it
 * parses the rest with parse_args into panel_args and calls the row's function. usage_error
 * becomes status 2, and any other standard exception becomes status 1 with its message. Each
 * subcommand reads the PANEL.cfg itself, resolves modules through panel_modules and prints the
 * panel warnings it collected on err.
 */
#include "panel_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "aircraft.h"
#include "compose.h"
#include "display.h"
#include "errors.h"
#include "panel_cfg.h"
#include "numbers.h"
#include "panel_scene.h"
#include "panel_script.h"
#include "png.h"

namespace gauge_host {

namespace {

// The parsed line of one panel subcommand. An unset window means every window for render and
// [Window00] for run.
struct panel_args {
    std::vector<std::string> positional;
    std::optional<int> window;
    bool vc = false;
    std::vector<std::string> gauge_dirs;
    std::vector<std::pair<ID32, double>> sets;
    int scale = 1;
    std::optional<std::string> output;
};

// Every option of the panel commands, with its help; each command takes
// the ones its table row names.
struct option_def {
    const char* name;
    const char* help;
};
// Each help text is preformatted with its own indentation; command_help appends them in this
// table's order, whatever order a row lists them in.
const option_def options[] = {
    {"--window", "  --window N          the window of section [WindowNN] ([Window00] is 0)\n"},
    {"--vc", "  --vc N              the window of section [VcockpitNN] instead\n"},
    {"--gauges", "  --gauges DIR        also look for modules in DIR, after the panel's own\n"
                 "                      folder; repeatable, searched in order\n"},
    {"--set", "  --set TOKEN=VALUE   a token's value for every gauge; repeatable\n"},
    {"--scale", "  --scale S           output pixels per window pixel, 1 to 16 (1 by default)\n"},
    {"-o", "  -o FILE.png         where the picture goes; without --window or --vc every\n"
           "                      window goes to FILE-NN.png ([VcockpitNN] to FILE-vcNN.png)\n"},
};

// positional is the exact number of operands parse_args demands; takes lists option names as
// typed, with -o also standing for --output.
struct command_def {
    const char* name;
    const char* usage;
    const char* what;
    std::vector<std::string> takes;
    std::size_t positional;
    int (*run)(const panel_args&, std::ostream& out, std::ostream& err);
};

void print_warnings(const std::vector<std::string>& warnings, std::ostream& err) {
    for (const auto& w : warnings) err << "gauge-host: warning: " << w << "\n";
}

// Red is taken from the low byte: 0x00FF8040 prints as 64,128,255.
std::string rgb_text(RGB32 c) {
    return std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string((c >> 16) & 0xFF);
}

// Builds each window's scene to report real sizes and which gauges were found, reading s.gauges by
// the same index as w.gauges, one scene gauge per gauge line.
int list(const panel_args& a, std::ostream& out, std::ostream& err) {
    std::vector<std::string> warnings;
    const panel_cfg cfg = read_panel_cfg(a.positional[0], warnings);
    panel_modules modules(cfg.path, {a.gauge_dirs});
    out << cfg.path << ": " << cfg.windows.size() << " window" << (cfg.windows.size() == 1 ? "" : "s") << "\n";
    int found = 0, missing = 0;
    for (const cfg_window& w : cfg.windows) {
        const scene s = make_window_scene(cfg, w, modules, warnings);
        out << "[" << w.section << "] line " << w.line << ": ";
        out << (w.title.empty() ? std::string("no title") : "title \"" + w.title + "\"");
        out << ", " << s.width << " x " << s.height;
        if (!w.size_w) out << " (no size_mm)";
        if (w.pixel_w) out << ", pixel_size " << *w.pixel_w << (w.pixel_h ? " x " + std::to_string(*w.pixel_h) : "");
        // A background file that is named but left out of the scene is marked (not drawn).
        if (const cfg_file* f = w.background_file())
            out << ", background " << f->value << (s.background ? "" : " (not drawn)");
        else
            out << ", no background bitmap";
        if (w.background_color) out << ", background_color " << rgb_text(*w.background_color);
        out << (w.visible ? ", visible" : ", hidden") << " at start";
        if (!w.ident.empty()) out << ", ident " << w.ident;
        out << "\n";
        if (w.gauges.empty()) out << "  no gauges\n";
        for (std::size_t i = 0; i < w.gauges.size(); ++i) {
            const cfg_gauge& g = w.gauges[i];
            const scene_gauge& sg = s.gauges[i];
            out << "  line " << g.line << ": " << g.key << " " << g.module;
            if (!g.gauge.empty()) out << "!" << g.gauge;
            out << ", box " << sg.box.x << ", " << sg.box.y << ", " << sg.box.w << " x " << sg.box.h;
            for (const auto& e : g.extra) out << ", extra \"" << e << "\"";
            if (sg.host) {
                out << ": found " << sg.host->path() << "\n";
                ++found;
            } else {
                out << ": missing: " << sg.missing << "\n";
                ++missing;
            }
        }
    }
    // The status stays 0 however many gauges are missing.
    out << found << " gauge" << (found == 1 ? "" : "s") << " found, " << missing << " missing\n";
    print_warnings(warnings, err);
    return 0;
}

// Drops a trailing .png in any letter case and appends the window number at least two digits wide.
// 'out.PNG' for [Vcockpit03] gives 'out-vc03.png', and for [Window12] gives 'out-12.png'. A name
// of four characters or fewer keeps everything, so '.png' gives '.png-00.png'.
std::string numbered_output(const std::string& file, const cfg_window& w) {
    std::string base = file;
    if (base.size() > 4) {
        std::string end = base.substr(base.size() - 4);
        for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (end == ".png") base.resize(base.size() - 4);
    }
    char number[16];
    std::snprintf(number, sizeof number, "%s%02d", w.vc ? "vc" : "", w.number);
    return base + "-" + number + ".png";
}

int render(const panel_args& a, std::ostream& out, std::ostream& err) {
    // -o is required and checked before the cfg is read.
    if (!a.output) throw usage_error("-o FILE.png missing");
    std::vector<std::string> warnings;
    const panel_cfg cfg = read_panel_cfg(a.positional[0], warnings);
    std::vector<const cfg_window*> chosen;
    if (a.window) {
        // A named window must exist; without one every window is drawn, and a cfg with no windows
        // is an error rather than no output.
        const cfg_window* w = cfg.find(*a.window, a.vc);
        if (!w) throw host_error(cfg.path + ": has no [" + window_name(*a.window, a.vc) + "] section");
        chosen.push_back(w);
    } else {
        for (const auto& w : cfg.windows) chosen.push_back(&w);
        if (chosen.empty()) throw host_error(cfg.path + ": has no [WindowNN] or [VcockpitNN] section");
    }
    panel_modules modules(cfg.path, {a.gauge_dirs});
    for (const cfg_window* w : chosen) {
        scene s = make_window_scene(cfg, *w, modules, warnings);
        // --set values go into each window's scene before drawing, replacing any value it started
        // with.
        for (const auto& [t, v] : a.sets) s.tokens[t] = v;
        canvas picture;
        try {
            picture = compose_scene(s, a.scale);
        } catch (const host_error& e) {
            // The failure is rethrown with the panel's path in front and ends the command with
            // status 1; files already written for earlier windows stay.
            throw host_error(cfg.path + ": " + e.what());
        }
        // With --window or --vc the -o name is used as given; otherwise each window writes its own
        // numbered file.
        const std::string file = a.window ? *a.output : numbered_output(*a.output, *w);
        write_png(picture, file);
        int missing = 0;
        // A gauge with no host is missing; the bool converts to 1 for each.
        for (const auto& g : s.gauges) missing += !g.host;
        out << file << ": [" << w->section << "] " << picture.width << " x " << picture.height << ", "
            << s.gauges.size() << " gauge" << (s.gauges.size() == 1 ? "" : "s") << ", " << missing << " missing\n";
    }
    print_warnings(warnings, err);
    return 0;
}

int run(const panel_args& a, std::ostream& out, std::ostream& err) {
    const std::string& script = a.positional[1];
    std::string text;
    // '-' reads all of standard input; a file is read in binary, so its bytes reach the parser
    // unchanged.
    if (script == "-") {
        std::ostringstream all;
        all << std::cin.rdbuf();
        text = all.str();
    } else {
        std::ifstream in(script, std::ios::binary);
        if (!in) throw host_error(script + ": cannot be read");
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    const std::string name = script == "-" ? "(standard input)" : script;
    // The whole script is checked before any module is loaded.
    const auto commands = parse_script(text, name);
    std::vector<std::string> warnings;
    // Only one window is loaded: the one --window or --vc names, else number 0, which is
    // [Window00].
    scene s = load_panel_scene(a.positional[0], a.window.value_or(0), a.vc, {a.gauge_dirs}, warnings);
    print_warnings(warnings, err);
    run_panel_script(s, commands, name, out);
    return 0;
}

// A function-local static, built on first use and shared by every later call.
const std::vector<command_def>& commands() {
    static const std::vector<command_def> table = {
        {"list", "gauge-host panel list PANEL.cfg [--gauges DIR ...]",
         "Lists every window of the panel (section, title from [Window Titles], size,\n"
         "background, whether it shows at start) and every gauge line under it (key,\n"
         "module!gauge, box in window pixels, extra fields), each found (with the\n"
         "module file) or missing (with why). Missing gauges are normal in a panel\n"
         "with gauges from other makers: the exit status is still 0.\n",
         {"--gauges"}, 1, list},
        {"render",
         "gauge-host panel render PANEL.cfg [--window N | --vc N] [--gauges DIR ...]\n"
         "                        [--set TOKEN=VALUE ...] [--scale S] -o FILE.png",
         "Draws a window as the simulator shows it: its background bitmap stretched\n"
         "over the window (pure black left transparent) or its background colour,\n"
         "then every found gauge scaled into its box in line order, keeping its own\n"
         "transparency; a missing gauge is a hatched placeholder labelled with its\n"
         "line. One frame of each module is run; tokens not set read 0.\n",
         {"--window", "--vc", "--gauges", "--set", "--scale", "-o"}, 1, render},
        {"run", "gauge-host panel run PANEL.cfg SCRIPT [--window N | --vc N] [--gauges DIR ...]",
         "Loads one window ([Window00] unless told) and runs the SCRIPT's commands\n"
         "(- reads standard input), one a line, printing what happens, each line\n"
         "led by its script line number:\n\n",
         {"--window", "--vc", "--gauges"}, 2, run},
    };
    return table;
}

std::string command_help(const command_def& c) {
    std::string s = std::string("usage: ") + c.usage + "\n\n" + c.what;
    // Only run's help adds the script language and what the simulated aircraft answers.
    if (std::string(c.name) == "run") {
        s += panel_script_help();
        s += "\nBetween frames a simulated aircraft answers, whichever gauge raised them:\n";
        for (const auto& v : aircraft_vocabulary()) s += "  " + v + "\n";
        s += "Every token starts at 0.\n";
    }
    s += "\n";
    for (const auto& o : options)
        for (const auto& t : c.takes)
            if (t == o.name) s += o.help;
    s += "\nModules are looked up beside PANEL.cfg, then in each --gauges folder, by\n"
         "name as Windows finds files (any letter case, NAME.gau then NAME.dll).\n"
         "Problems with single lines are warnings naming the file and line.\n";
    return s;
}

std::string panel_help() {
    std::string s = "usage: gauge-host panel COMMAND PANEL.cfg ...\n\ncommands:\n";
    for (const auto& c : commands()) s += std::string("  ") + c.usage + "\n";
    s += "\ngauge-host panel COMMAND --help tells more.\n";
    return s;
}

// Every option here takes a value, so any word longer than '-' that starts with '-' consumes the
// next word. An option this row does not list is refused, and so is an operand count other than
// the row's; a lone '-' stays an operand for standard input.
panel_args parse_args(const command_def& c, const std::vector<std::string>& args) {
    panel_args a;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& o = args[i];
        if (o.size() > 1 && o[0] == '-') {
            const std::string key = o == "--output" ? std::string("-o") : o;
            if (std::find(c.takes.begin(), c.takes.end(), key) == c.takes.end())
                throw usage_error("unknown option " + o);
            if (i + 1 >= args.size()) throw usage_error(o + " needs a value");
            const std::string v = args[++i];
            if (o == "--window" || o == "--vc") {
                const auto n = parse_integer(v, 0, 999999);
                if (!n) throw usage_error(o + " " + v + ": expected a window number from 0");
                if (a.window) throw usage_error("one --window or --vc only");
                // Only one --window or --vc is allowed in all; vc records which of the two it was.
                a.window = int(*n), a.vc = o == "--vc";
            } else if (o == "--gauges") {
                a.gauge_dirs.push_back(v);
            } else if (o == "--set") {
                const auto set = parse_token_setting(v);
                if (!set) throw usage_error("--set " + printable(v) + ": expected TOKEN=VALUE, e.g. 107=90");
                a.sets.push_back(*set);
            } else if (o == "--scale") {
                const auto n = parse_integer(v, 1, 16);
                if (!n) throw usage_error("--scale " + v + ": expected a whole number from 1 to 16");
                a.scale = int(*n);
            } else {
                // Only -o or --output reaches here, since each row's takes list was checked above.
                a.output = v;
            }
        } else {
            a.positional.push_back(o);
        }
    }
    // The count must match exactly, so list and render take one operand and run takes two.
    if (a.positional.size() != c.positional)
        throw usage_error(c.positional == 1 ? "expected PANEL.cfg" : "expected PANEL.cfg SCRIPT");
    return a;
}

}  // namespace

int run_panel_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << panel_help();
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out << panel_help();
        return 0;
    }
    const command_def* c = nullptr;
    // args[0] must be a subcommand's name exactly; an option placed before it is an unknown
    // command.
    for (const auto& d : commands())
        if (args[0] == d.name) c = &d;
    if (!c) {
        err << "gauge-host panel: unknown command '" << args[0] << "'\n\n" << panel_help();
        return 2;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // --help anywhere after the subcommand's name shows that subcommand's help, even as an
    // option's value.
    for (const auto& a : rest)
        if (a == "--help" || a == "-h") return out << command_help(*c), 0;
    try {
        return c->run(parse_args(*c, rest), out, err);
    } catch (const usage_error& e) {
        err << "gauge-host panel " << c->name << ": " << e.what() << "\n(gauge-host panel " << c->name
            << " --help tells how)\n";
        return 2;
    } catch (const std::exception& e) {
        err << "gauge-host: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace gauge_host
