/*
 * Holds the one option table shared by every command, and the parsing, usage lines and help
 * written from it. Each row gives an option's value name, its help and a take function that checks
 * the value and stores it in command_options. A command lists by name the rows it accepts.
 * take_option drives parsing both after a command's name and, for global rows, before it.
 * command_usage, wrapped and option_line turn the same rows into text. dispatch_command and
 * run_subcommand tie these together, turning usage_error into status 2 with a pointer to --help.
 */
#include <algorithm>
#include <cstring>
#include <ostream>

#include "commands/command.h"
#include "guard/call_guard.h"
#include "panel/panel_cfg.h"
#include "support/ascii.h"
#include "support/display.h"
#include "support/errors.h"
#include "support/numbers.h"

namespace gauge_host {

namespace {

// How an option stands in a command's usage line.
enum class usage_form {
    optional,    // [--scale S]
    repeatable,  // [--set TOKEN=VALUE ...]
    required,    // -o FILE.png
    // An instead row joins the bracket of the row listed just before it in a command's options, so
    // the order of names in command.options matters.
    instead,     // [--window N | --vc N]: the other way to say the option before it
};

// Every option of every command, once: its value's name, its help, how
// it is taken and how usage lines show it. A command lists the ones it
// takes by name; its usage line and help are written from these rows.
struct option_def {
    const char* name;
    const char* value;  // nullptr: a flag
    // A null help hides the option from usage lines and help, as for --child-report and --jobs,
    // though it is still parsed.
    const char* help;
    void (*take)(command_options&, const std::string& option, const std::string& value);
    usage_form form = usage_form::optional;
    // takes() accepts global rows for any command and even when no command is known yet; only
    // these rows appear in global_options_help.
    bool global = false;  // taken by every command, before its name too
};

// Parses v as an integer within lo to hi inclusive, or throws a usage_error naming the option, the
// value and what was wanted.
int whole(const std::string& option, const std::string& v, long lo, long hi, const char* what) {
    const auto n = parse_integer(v, lo, hi);
    if (!n) throw usage_error(option + " " + printable(v) + ": expected " + what);
    return int(*n);
}

// Global rows are listed in this order by global_options_help; a command's own options follow the
// order of its list, not this table.
const option_def option_table[] = {
    {"--set", "TOKEN=VALUE", "a token's value, TOKEN in decimal or 0x hex; repeatable",
     [](command_options& o, const std::string& opt, const std::string& v) {
         const auto set = parse_token_setting(v);
         if (!set) throw usage_error(opt + " " + printable(v) + ": expected TOKEN=VALUE, e.g. 107=90");
         // Each --set appends, so a token set twice keeps both pairs in the order given.
         o.sets.push_back(*set);
     },
     usage_form::repeatable},
    {"--scale", "S", "output pixels per window pixel, 1 to 16 (1 by default);\nneedles, strips and text are drawn at that resolution",
     [](command_options& o, const std::string& opt, const std::string& v) {
         o.scale = whole(opt, v, 1, 16, "a whole number from 1 to 16");
     }},
    {"-o", "FILE.png", "where the picture goes",
     [](command_options& o, const std::string& opt, const std::string& v) {
         // The empty name is checked first so that it gets its own message rather than the
         // PNG-name one.
         if (v.empty()) throw usage_error(opt + " needs a file name, not an empty one");
         // The picture is a PNG whatever the name says: a name that says
         // otherwise would mislead whoever opens it.
         if (!ends_with_ignoring_case(v, ".png")) throw usage_error(opt + " " + printable(v) + ": the picture is a PNG; name it FILE.png");
         o.output = v;
     },
     usage_form::required},
    {"--window", "N", "the window of section [WindowNN] ([Window00] is 0)",
     [](command_options& o, const std::string& opt, const std::string& v) {
         // --window and --vc share o.window, so giving either twice, or both, is refused; --screen
         // conflicts in either order because each side checks for the other.
         if (o.window) throw usage_error("one --window or --vc only");
         if (o.screen) throw usage_error("--screen shows every window: leave out --window and --vc");
         o.window = whole(opt, v, 0, 999999, "a window number from 0");
     }},
    {"--vc", "N", "the window of section [VcockpitNN] instead",
     [](command_options& o, const std::string& opt, const std::string& v) {
         if (o.window) throw usage_error("one --window or --vc only");
         if (o.screen) throw usage_error("--screen shows every window: leave out --window and --vc");
         o.window = whole(opt, v, 0, 999999, "a window number from 0");
         // o.window holds the number for both options; vc marks it as a [VcockpitNN] index.
         o.vc = true;
     },
     usage_form::instead},
    {"--screen", "WxH", "the whole panel as the simulator shows it on a screen of\nW x H pixels (16 to 8192 each, e.g. 1280x1024): every\nwindow at its place, open or closed as at start",
     [](command_options& o, const std::string& opt, const std::string& v) {
         if (o.window) throw usage_error("--screen shows every window: leave out --window and --vc");
         // "x", "X" or the multiplication sign, as people write sizes.
         std::string text = v;
         // Every listed sign becomes a lower-case x before the split, so 1280X1024 turns into
         // 1280x1024; the text is then split at the first x, and 1280 and 1024 must each lie in 16
         // to 8192.
         for (const char* sign : {"\xC3\x97", "X"})
             for (std::size_t at; (at = text.find(sign)) != std::string::npos;) text.replace(at, std::strlen(sign), "x");
         const std::size_t x = text.find('x');
         // Without an x, both sides stay empty and the usage error below follows.
         const auto w = x == std::string::npos ? std::nullopt : parse_integer(text.substr(0, x), 16, 8192);
         const auto h = x == std::string::npos ? std::nullopt : parse_integer(text.substr(x + 1), 16, 8192);
         if (!w || !h) throw usage_error(opt + " " + printable(v) + ": expected WxH, e.g. 1280x1024, 16 to 8192 each");
         o.screen = PIXPOINT{SINT32(*w), SINT32(*h)};
     },
     usage_form::instead},
    {"--gauges", "DIR", "also look for a panel's modules in DIR, after the panel's own\nfolder; repeatable, searched in order",
     [](command_options& o, const std::string&, const std::string& v) { o.gauge_dirs.push_back(v); },
     usage_form::repeatable},
    {"--rate", "FRAMES", "panel frames a second (18 by default)",
     [](command_options& o, const std::string& opt, const std::string& v) {
         const auto r = parse_value(v);
         // The negated range test also refuses NaN, which fails every comparison.
         if (!r || !(*r >= 1 && *r <= 100)) throw usage_error(opt + " " + printable(v) + ": expected 1 to 100 frames a second");
         o.rate = *r;
     }},
    {"--no-aircraft", nullptr, "nothing answers events and nothing flies: tokens move only\nas you set them",
     [](command_options& o, const std::string&, const std::string&) { o.aircraft = false; }},
    {"--model", "NAME=VALUE", "a flight model setting (below)",
     [](command_options& o, const std::string& opt, const std::string& v) {
         // set returns a problem text when it refuses the setting and nothing when it takes it;
         // the option's name leads the message.
         if (const auto problem = o.model.set(v)) throw usage_error(opt + " " + *problem);
     },
     usage_form::repeatable},
    {"--record", "FILE", "write the session as a `run` script for the one module",
     [](command_options& o, const std::string&, const std::string& v) { o.record = v; }},
    {"--trace", "FILE", "one line per thing the window did, led by milliseconds",
     [](command_options& o, const std::string&, const std::string& v) { o.trace = v; }},
    {"--light", "day|night", "the light the panel is seen in (day by default); by night\nwhat is not drawn bright is darkened by the night colour",
     [](command_options& o, const std::string& opt, const std::string& v) {
         if (v != "day" && v != "night") throw usage_error(opt + " " + printable(v) + ": expected day or night");
         // --light day sets night back to false, so the last --light given wins.
         o.night = v == "night";
     }},
    {"--night", "R,G,B", "the night colour, over the panel's own Night= (by default\n130,90,60)",
     [](command_options& o, const std::string& opt, const std::string& v) {
         // The parse result is stored before the check, so a failed parse leaves the colour empty
         // and then throws.
         o.night_colour = parse_rgb(v);
         if (!o.night_colour) throw usage_error(opt + " " + printable(v) + ": expected R,G,B, each from 0 to 255");
     }},
    {"--json", nullptr, "one JSON document instead of lines, for tools",
     [](command_options& o, const std::string&, const std::string&) { o.json = true; }},
    // Not for users, so without help: check starts the program again
    // with it, once for each module, and reads the lines it writes.
    {"--child-report", nullptr, nullptr,
     [](command_options& o, const std::string&, const std::string&) { o.child_report = true; }},
    // For the benchmark: how many module processes check runs at once,
    // 0 for every module in this one process, one after another.
    {"--jobs", "N", nullptr,
     [](command_options& o, const std::string& opt, const std::string& v) {
         o.jobs = whole(opt, v, 0, 64, "a number of processes from 0 to 64");
     }},
    {"--callback-timeout", "MS", "a call into the module that has not returned after\nMS milliseconds counts as hung (2000 by default)",
     [](command_options& o, const std::string& opt, const std::string& v) {
         // This is the only row marked global, so it is the only option accepted before a
         // command's name and the only one global_options_help prints.
         o.callback_timeout_ms = whole(opt, v, 1, 600000, "milliseconds from 1 to 600000");
     },
     usage_form::optional, true},
};

const option_def* find_option(const std::string& name) {
    // --output is mapped to -o before the lookup, so both share one row.
    const std::string key = name == "--output" ? "-o" : name;
    for (const auto& d : option_table)
        if (key == d.name) return &d;
    return nullptr;
}

// With no command (c null, as in parse_global_options), only global rows are taken.
bool takes(const command* c, const option_def& d) {
    return d.global || (c && std::any_of(c->options.begin(), c->options.end(),
                                         [&](const char* o) { return std::strcmp(o, d.name) == 0; }));
}

// Takes the option at args[i] and its value; false where args[i] is no
// option at all.
bool take_option(const command* c, const std::vector<std::string>& args, std::size_t& i, command_options& o) {
    const std::string& a = args[i];
    // A lone '-' and any word not starting with '-' are operands, such as '-' for standard input.
    // Any other word starting with '-' must be a known option taken by c, so a negative number
    // cannot be an operand.
    if (a.size() < 2 || a[0] != '-') return false;
    const option_def* d = find_option(a);
    if (!d || !takes(c, *d)) throw usage_error("unknown option " + printable(a));
    std::string value;
    if (d->value) {
        // The value is always the next word, even if it starts with '-'; i is moved onto it so the
        // caller's loop steps past it.
        if (i + 1 >= args.size()) throw usage_error(a + " needs " + d->value);
        value = args[++i];
    }
    // Flags get an empty value.
    d->take(o, a, value);
    return true;
}

std::string option_line(const option_def& d) {
    std::string head = std::string("  ") + d.name + (d.value ? std::string(" ") + d.value : "");
    // Help starts at column 22. A head longer than 20 characters would leave fewer than two
    // spaces, so the help moves to the next line, indented 22; "  --callback-timeout MS" is 23
    // characters and moves.
    if (head.size() + 2 > 22) head += "\n" + std::string(22, ' ');
    else head.resize(22, ' ');
    std::string help = d.help;
    // Each newline in the help gets a 22-space indent after it, so continuation lines align; the
    // search resumes inside the inserted spaces.
    for (std::size_t nl = help.find('\n'); nl != std::string::npos; nl = help.find('\n', nl + 1))
        help.insert(nl + 1, std::string(22, ' '));
    return head + help + "\n";
}

}  // namespace

command_options parse_command_options(const command& c, const std::vector<std::string>& args) {
    command_options o;
    // Options and operands may be mixed in any order; any word take_option does not treat as an
    // option is an operand.
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!take_option(&c, args, i, o)) o.positional.push_back(args[i]);
    return o;
}

std::size_t parse_global_options(const std::vector<std::string>& args, command_options& o) {
    std::size_t i = 0;
    // Stops at --help or -h, or at the first word that is not an option, leaving it for the
    // caller; i counts the words taken, value words included.
    for (; i < args.size() && args[i] != "--help" && args[i] != "-h"; ++i)
        if (!take_option(nullptr, args, i, o)) break;
    return std::min(i, args.size());
}

void apply_global_options(const command_options& o) {
    // Only the callback timeout is global; it is set before the command runs, so it governs the
    // calls made during it.
    if (o.callback_timeout_ms) set_callback_timeout(DWORD(*o.callback_timeout_ms));
}

std::string command_usage(const command& c) {
    std::string s = c.usage;
    // For options {--window, --vc, --gauges} this builds " [--window N | --vc N] [--gauges DIR
    // ...]": --window opens a bracket because --vc is instead, --vc closes it, and --gauges gets
    // its own.
    bool open = false;  // a bracket left open for an option said instead
    for (std::size_t i = 0; i < c.options.size(); ++i) {
        // Every name a command lists must be in the table, since find_option's result is used
        // without a check.
        const option_def& d = *find_option(c.options[i]);
        if (!d.help) continue;  // the program's own, not the user's
        const std::string word = std::string(d.name) + (d.value ? std::string(" ") + d.value : "");
        const bool next_instead =
            i + 1 < c.options.size() && find_option(c.options[i + 1])->form == usage_form::instead;
        if (d.form == usage_form::instead && open) s += " | " + word;
        else if (d.form == usage_form::required) s += " " + word;
        else s += " [" + word + (d.form == usage_form::repeatable ? " ..." : "");
        open = d.form != usage_form::required && next_instead;
        if (d.form != usage_form::required && !open) s += "]";
    }
    return s;
}

// Cuts text into pieces before each " [" or " -" unless the character before the space is '|', so
// " | --vc N" stays with the option before it. For example, "render MODULE [--set TOKEN=VALUE ...]
// -o FILE.png" becomes "render MODULE", " [--set TOKEN=VALUE ...]" and " -o FILE.png". A piece
// that would pass column 79 starts a new line at indent without its leading space; the first piece
// is never moved.
std::string wrapped(const std::string& text, std::size_t first_column, std::size_t indent) {
    constexpr std::size_t width = 79;
    std::string out;
    std::size_t column = first_column;
    // Break only between options: at a space before '[' or '-', or after '|'.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start + 1;
        while (end < text.size() && !(text[end] == ' ' && end + 1 < text.size() &&
                                      (text[end + 1] == '[' || text[end + 1] == '-') && text[end - 1] != '|'))
            ++end;
        const std::string piece = text.substr(start, end - start);  // led by its space but the first
        if (start > 0 && column + piece.size() > width) {
            out += "\n" + std::string(indent, ' ') + piece.substr(1);
            // The piece's length includes the dropped space, hence the minus one.
            column = indent + piece.size() - 1;
        } else {
            out += piece;
            column += piece.size();
        }
        start = end;
    }
    return out;
}

std::string command_help(const command& c, const char* prefix) {
    const std::string head = std::string("usage: ") + prefix;
    // Continuation lines are indented to the first operand: past "usage: " and the prefix, the
    // command's name and one space.
    std::string s = head + wrapped(command_usage(c), head.size(), head.size() + std::strlen(c.name) + 1) + "\n\n" +
                    c.help();
    // A blank line separates the description from the option lines only when there are options;
    // hidden options are left out.
    if (!c.options.empty()) s += "\n";
    for (const char* name : c.options)
        if (find_option(name)->help) s += option_line(*find_option(name));
    return s;
}

std::string global_options_help() {
    std::string s;
    for (const option_def& d : option_table)
        if (d.global) s += option_line(d);
    return s;
}

int dispatch_command(const command& c, const std::string& prefix, const std::vector<std::string>& args,
                std::ostream& out, std::ostream& err) {
    // --help or -h anywhere in args wins, even where it would be an option's value, and prints on
    // out with status 0.
    for (const auto& a : args)
        if (a == "--help" || a == "-h") return out << command_help(c, prefix.c_str()), 0;
    try {
        const command_options o = parse_command_options(c, args);
        // Global options are applied only once the whole line has parsed, so a usage error changes
        // nothing.
        apply_global_options(o);
        // Only usage_error is caught here; any other exception passes out to the caller.
        return c.run(o, out, err);
    } catch (const usage_error& e) {
        err << prefix << c.name << ": " << printable(e.what(), 1000) << "\n(" << prefix << c.name
            << " --help tells how)\n";
        return 2;
    }
}

int run_subcommand(const command& parent, const std::vector<std::string>& given, std::ostream& out,
                   std::ostream& err) {
    const std::string name = parent.name;
    // Options for every command may stand before the subcommand's name.
    command_options global;
    std::size_t taken = 0;
    try {
        // parse_global_options stops at --help, so "panel --callback-timeout 5 --help" still shows
        // the panel help.
        taken = parse_global_options(given, global);
    } catch (const usage_error& e) {
        err << "gauge-host " << name << ": " << printable(e.what(), 1000) << "\n(gauge-host " << name
            << " --help tells how)\n";
        return 2;
    }
    apply_global_options(global);
    const std::vector<std::string> args(given.begin() + std::ptrdiff_t(taken), given.end());
    // The help is built first because the no-command and unknown-command cases print it on err as
    // well.
    std::string help = "usage: gauge-host " + name + " COMMAND ...\n\ncommands:\n";
    for (const command* c : parent.subcommands) {
        const std::string head = "  gauge-host " + name + " ";
        help += head + wrapped(command_usage(*c), head.size(), head.size() + std::strlen(c->name) + 1) + "\n";
    }
    help += "\ngauge-host " + name + " COMMAND --help tells more.\n";
    // A missing subcommand is a misuse, so the help goes to err with status 2; asking for help
    // prints it on out with status 0.
    if (args.empty()) return err << help, 2;
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") return out << help, 0;
    for (const command* c : parent.subcommands)
        if (args[0] == c->name) return dispatch_command(*c, "gauge-host " + name + " ", {args.begin() + 1, args.end()}, out, err);
    err << "gauge-host " << name << ": unknown command '" << printable(args[0]) << "'\n\n" << help;
    return 2;
}

}  // namespace gauge_host
