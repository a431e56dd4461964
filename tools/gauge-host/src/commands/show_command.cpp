#include "show_command.h"

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "display.h"
#include "errors.h"
#include "flight_model.h"
#include "live_panel.h"
#include "numbers.h"
#include "panel_scene.h"
#include "script.h"
#include "session_record.h"
#include "show_keys.h"
#include "show_window.h"
#include "trace.h"

namespace gauge_host {

namespace {

struct show_options {
    std::vector<std::string> modules;
    std::optional<std::string> panel_cfg;
    int window = 0;
    panel_load_options panel;
    int scale = 1;
    double rate = 18;
    std::vector<std::pair<ID32, double>> sets;
    live_options live;
    std::optional<std::string> record, trace;
};

bool ends_with_cfg(const std::string& s) {
    if (s.size() < 4) return false;
    std::string end = s.substr(s.size() - 4);
    for (auto& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
    return end == ".cfg";
}

show_options parse(const std::vector<std::string>& args) {
    show_options o;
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
            o.sets.push_back(*set);
        } else if (a == "--scale") {
            const std::string s = value("S");
            const auto n = parse_integer(s, 1, 16);
            if (!n) throw usage_error("--scale " + s + ": expected a whole number from 1 to 16");
            o.scale = int(*n);
        } else if (a == "--rate") {
            const std::string s = value("FRAMES");
            const auto v = parse_value(s);
            if (!v || !(*v >= 1 && *v <= 100)) throw usage_error("--rate " + s + ": expected 1 to 100 frames a second");
            o.rate = *v;
        } else if (a == "--window") {
            const std::string s = value("N");
            const auto n = parse_integer(s, 0, 99);
            if (!n) throw usage_error("--window " + s + ": expected a window number from 0 to 99");
            o.window = int(*n);
        } else if (a == "--gauges") {
            o.panel.gauge_dirs.push_back(value("DIR"));
        } else if (a == "--model") {
            if (const auto problem = o.live.model.set(value("NAME=VALUE")))
                throw usage_error("--model " + *problem);
        } else if (a == "--no-aircraft") {
            o.live.aircraft = false;
        } else if (a == "--record") {
            o.record = value("FILE");
        } else if (a == "--trace") {
            o.trace = value("FILE");
        } else if (!a.empty() && a[0] == '-') {
            throw usage_error("unknown option " + a);
        } else if (ends_with_cfg(a)) {
            if (o.panel_cfg || !o.modules.empty())
                throw usage_error("a PANEL.cfg is shown alone; unexpected " + a);
            o.panel_cfg = a;
        } else {
            if (o.panel_cfg) throw usage_error("a PANEL.cfg is shown alone; unexpected " + a);
            o.modules.push_back(a);
        }
    }
    if (o.modules.empty() && !o.panel_cfg) throw usage_error("MODULE.gau or PANEL.cfg missing");
    if (o.record && (o.panel_cfg || o.modules.size() != 1))
        throw usage_error("--record writes a `run` script, which drives one module: show one MODULE.gau");
    return o;
}

}  // namespace

std::string show_help() {
    std::string s =
        "usage: gauge-host show MODULE.gau... | PANEL.cfg [--window N] [--gauges DIR ...]\n"
        "                       [--scale S] [--set TOKEN=VALUE ...] [--rate FRAMES]\n"
        "                       [--no-aircraft] [--model NAME=VALUE ...]\n"
        "                       [--record FILE] [--trace FILE]\n"
        "\n"
        "Opens a window with the gauges, live: updated every panel frame and drawn\n"
        "again when something changed, scaled with the window. Several modules stand\n"
        "side by side; a PANEL.cfg shows one of its windows. Beside the gauges, every\n"
        "token they read, with a slider and an edit box (Enter sets it).\n"
        "\n"
        "  --window N         the panel.cfg window to show (0 by default)\n"
        "  --gauges DIR       where to look for the panel's modules; repeatable\n"
        "  --scale S          window pixels per gauge pixel when it opens, 1 to 16\n"
        "  --set TOKEN=VALUE  a token's value when the window opens; repeatable\n"
        "  --rate FRAMES      panel frames a second (18 by default)\n"
        "  --no-aircraft      nothing answers events and nothing flies: tokens move\n"
        "                     only as you set them\n"
        "  --model NAME=VALUE a flight model setting (below)\n"
        "  --record FILE      write the session as a `run` script for the one module\n"
        "  --trace FILE       one line per thing the window did, led by milliseconds\n"
        "\n"
        "The mouse: each area's cursor, the gauge's tooltip after a short rest, the\n"
        "area's function on a press its flags ask for. Holding the left button on a\n"
        "repeating area calls it at the press, again after " +
        std::to_string(first_repeat_ms) + " ms, then every " + std::to_string(repeat_every_ms) +
        " ms.\n"
        "The interface names no wheel action: the wheel calls no area.\n"
        "\nKeys:\n";
    for (const auto& k : show_keys_help()) s += "  " + k + "\n";
    s += "\nThe flight model, beside the aircraft that answers the panel's events:\n";
    for (const auto& q : flight_model_help()) s += "  " + q + "\n";
    s += "\nA module file that changes on disk is reloaded, keeping the token values;\n"
         "the window loads private copies, so a build can overwrite the files.\n";
    return s;
}

int show_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    for (const auto& a : args)
        if (a == "--help" || a == "-h") return out << show_help(), 0;
    show_options o;
    try {
        o = parse(args);
    } catch (const usage_error& e) {
        err << "gauge-host show: " << e.what() << "\n(gauge-host show --help tells how)\n";
        return 2;
    }
    std::unique_ptr<trace_log> trace = o.trace ? std::make_unique<trace_log>(*o.trace) : std::make_unique<trace_log>();
    scene s;
    if (o.panel_cfg) {
        std::vector<std::string> warnings;
        o.panel.private_copy = true;
        s = load_panel_scene(*o.panel_cfg, o.window, false, o.panel, warnings);
        for (const auto& w : warnings) err << "gauge-host: " << w << "\n";
    } else {
        s = side_by_side_scene(o.modules);
    }
    for (const auto& [t, v] : o.sets) s.tokens[t] = v;
    std::unique_ptr<session_recorder> recorder;
    if (o.record) recorder = std::make_unique<session_recorder>(*o.record, o.modules.front(), o.live.aircraft);
    const std::string title = "gauge-host show: " + s.name;
    // Values given on the command line win over the flight model's start.
    live_panel panel(std::move(s), o.live, *trace, recorder.get());
    for (const auto& [t, v] : o.sets) panel.set_token(t, v, "command line");
    run_show_window(panel, {o.scale, o.rate, title});
    return 0;
}

}  // namespace gauge_host
