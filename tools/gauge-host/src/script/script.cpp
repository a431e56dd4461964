/*
 * Parses `run` scripts. One table of verbs both checks lines and writes the help. load_script
 * reads a file or standard input. parse_script drops a UTF-8 byte-order mark, splits the text into
 * lines and trims carriage returns. parse_line splits a line into words and looks up the verb. It
 * derives the parameter list from the verb's argument text, checks the word count and the optional
 * groups, then turns each word into a script_command field chosen by its parameter name. Bad lines
 * are gathered rather than stopping at the first, so one run reports them together, up to a limit.
 */
#include "script/script.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "draw/png.h"
#include "panel/panel_cfg.h"
#include "scene/aircraft.h"
#include "support/display.h"
#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// The script's whole vocabulary: each command, its arguments as the help
// shows them (in brackets: optional), and what it does. The table checks
// each line's arguments and writes the help.
struct verb {
    // Which script_command kind a line of this verb produces.
    script_command::kind_t kind;
    const char* name;
    // Parsed by parameters_of into the parameter list, so this text decides both what a line must
    // give and what the help shows.
    const char* arguments;
    // script_help indents the text after each newline to column 24.
    const char* help;  // a second line after a newline
    // The range given to parse_integer for N: frame accepts 0 to 10000000, hold 1 to 1000000;
    // verbs without N keep 0, 0 unused.
    long n_min, n_max;  // N, where it takes one
};

// The order here is the order of the help and of the list in the unknown-command message.
const verb verbs[] = {
    {script_command::set, "set", "TOKEN VALUE", "give a token a value (also TOKEN=VALUE)", 0, 0},
    {script_command::click, "click", "X Y [BUTTON]", "press and release BUTTON at window pixel X, Y", 0, 0},
    {script_command::hold, "hold", "X Y N [BUTTON]",
     "keep BUTTON down at X, Y for N repeats, one frame each:\na repeating area is called every repeat, others once",
     1, 1000000},
    {script_command::frame, "frame", "[N]", "run N frames (1 by default)", 0, 10000000},
    {script_command::render, "render", "FILE [SCALE]", "run a frame and write it as PNG (scale 1 by default)", 0, 0},
    {script_command::hover, "hover", "X Y", "print the cursor and tooltip at X, Y", 0, 0},
    {script_command::token, "token", "TOKEN", "print a token's value", 0, 0},
    {script_command::texts, "texts", "",
     "print the text of every string element as the last\nframe left it: after set, run a frame first to see\nnew texts",
     0, 0},
    {script_command::light, "light", "day|night", "see the panel by day or by night from the next picture", 0, 0},
    {script_command::window, "window", "WINDOW open|close",
     "open or close a window of the whole screen\n(--screen): WINDOW is its [Window Titles] title,\nWindowNN or NN",
     0, 0},
    {script_command::move, "move", "KEY X Y [W H]",
     "move a gauge line's box to X, Y (and make it W x H),\nwhole numbers in its window's space; KEY as in\npanel.cfg, led by its section where several windows\nhave it: Window01/gauge03",
     0, 0},
    {script_command::place, "place", "WINDOW X Y [W H]",
     "put a window (its section, e.g. Window01) at X, Y\n(and make it W x H), fractions of the screen: its\nwindow_pos (and window_size)",
     0, 0},
    {script_command::undo, "undo", "", "undo the last move or place", 0, 0},
    {script_command::save, "save", "[FILE]",
     "write panel.cfg with the moves, or a copy of it to\nFILE; the version before stays beside it as .bak",
     0, 0},
};

// A verb's arguments as its help gives them: a word in brackets is
// optional, and the words of one pair of brackets go together.
struct parameter {
    std::string name;
    int group = -1;  // the optional group it belongs to; -1: required
};

// Example: "X Y [W H]" gives X and Y with group -1, then W and H with group 0. "[N]" opens and
// closes on one word, so N is group 0 alone. An empty string gives no parameters. Words read by >>
// are never empty, so front and back are safe.
std::vector<parameter> parameters_of(const char* arguments) {
    std::vector<parameter> out;
    int group = -1, groups = 0;
    std::istringstream in(arguments);
    for (std::string word; in >> word;) {
        if (word.front() == '[') group = groups++, word.erase(0, 1);
        const bool closes = word.back() == ']';
        if (closes) word.pop_back();
        out.push_back({word, group});
        if (closes) group = -1;
    }
    return out;
}

// The first row is the default button, and names_of marks index 0 as such.
const struct {
    const char* name;
    mouse_button button;
} buttons[] = {{"left", mouse_button::left}, {"middle", mouse_button::middle}, {"right", mouse_button::right}};

// A script line's words up to its comment. A word may stand in double
// quotes, as a file name with spaces does ("C:\My panels\a.png"): it
// runs to the next quote, backslashes and # included. Null where a quote
// has no end.
std::optional<std::vector<std::string>> line_words(const std::string& line) {
    // `render "my pic.png" 2 # x` gives render, my pic.png and 2. A quote pair with nothing
    // between gives an empty word. A quote inside an unquoted word stays part of that word.
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return std::nullopt;
            w.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // find_first_of gives npos at the end of the line, hence the min; # also ends a word,
            // so "a#b" yields a and then stops.
            const std::size_t end = std::min(line.find_first_of(" \t#", i), line.size());
            w.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return w;
}

// "a, b or c", each name as the table has it.
template <class Row>
std::string names_of(const Row* rows, std::size_t n, std::size_t first_default = std::size_t(-1)) {
    // Three rows with default 0 give "left (default), middle or right"; one row gives just its
    // name; the default argument marks none.
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += std::string(i == 0 ? "" : i + 1 == n ? " or " : ", ") + rows[i].name + (i == first_default ? " (default)" : "");
    return s;
}

// A bad line: why, told with the script's name and the line's number.
struct bad_line {
    std::string why;
};

std::string button_names() { return names_of(buttons, std::size(buttons), 0); }

// One line of a script into out; throws bad_line.
void parse_line(const std::string& line, int number, std::vector<script_command>& out) {
    // Overlong lines are refused before splitting, so later steps never see more than
    // max_script_line bytes.
    if (line.size() > max_script_line)
        throw bad_line{"a line of " + std::to_string(line.size()) + " bytes, more than " +
                       std::to_string(max_script_line) + ": " + printable(line)};
    // fail always throws, so code after each fail call runs only for good input.
    auto fail = [&](const std::string& why) -> void { throw bad_line{printable(why) + ": " + printable(line)}; };
    const auto words = line_words(line);
    if (!words) fail("a double quote without its end");
    // A copy, so the set rewrite below can replace the words.
    std::vector<std::string> w = *words;
    if (w.empty()) return;
    // "set 107=5" reads as "set 107 5".
    if (w[0] == "set" && w.size() == 2 && w[1].find('=') != std::string::npos) {
        const auto eq = w[1].find('=');
        w = {"set", w[1].substr(0, eq), w[1].substr(eq + 1)};
    }
    script_command c;
    c.line = number;
    const std::string& name = w[0];
    const verb* v = std::find_if(std::begin(verbs), std::end(verbs),
                                 [&](const verb& v) { return name == v.name; });
    if (v == std::end(verbs))
        fail("unknown command '" + name + "' (" + names_of(verbs, std::size(verbs)) + ")");
    c.kind = v->kind;
    const std::vector<parameter> params = parameters_of(v->arguments);
    const std::size_t given = w.size() - 1;
    const std::size_t required = std::size_t(
        std::count_if(params.begin(), params.end(), [](const parameter& p) { return p.group < 0; }));
    // An optional group is given whole or not at all.
    const bool splits_group = given > 0 && given < params.size() && params[given].group >= 0 &&
                              params[given].group == params[given - 1].group;
    if (given < required || given > params.size() || splits_group)
        fail(std::string(v->name) + (params.empty() ? " takes nothing" : " takes " + std::string(v->arguments)));
    bool have_x = false, have_w = false;
    // i indexes params; the count check above guarantees at most params.size() words follow the
    // verb.
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        const std::string& param = params[i].name;
        const std::string& word = w[i + 1];
        if (param == "TOKEN") {
            const auto t = parse_token(word);
            if (!t) fail("'" + word + "' is not a token (a number from 1)");
            c.token_id = *t;
        } else if (param == "VALUE") {
            const auto value = parse_value(word);
            if (!value) fail("'" + word + "' is not a number");
            c.value = *value;
        } else if (c.kind == script_command::place && param != "WINDOW") {
            // Fractions of the screen: a window may stand partly off it,
            // never have no size.
            const bool size = param == "W" || param == "H";
            const auto v = parse_value(word);
            // The size test refuses values whose thousandths round to 0: 0.0004 rounds to 0 and
            // fails, 0.0005 rounds to 1 and passes. NaN and infinity fail through isfinite.
            if (!v || !std::isfinite(*v) || (size ? !(std::round(*v * 1000) > 0) || *v > 10 : std::fabs(*v) > 10))
                fail(size ? "W and H must be fractions of the screen above 0 (0.001 at least) up to 10"
                          : "X and Y must be fractions of the screen from -10 to 10");
            // WINDOW is word 0, so X, Y, W and H at i = 1 to 4 land in screen[0] to screen[3].
            c.screen[i - 1] = *v;
            c.sized = c.sized || size;
        } else if (param == "KEY" || param == "WINDOW") {
            c.name = word;
        } else if (param == "W" || param == "H") {
            const auto n = parse_integer(word, 1, max_panel_side);
            if (!n) fail("W and H must be whole numbers from 1 to " + std::to_string(max_panel_side));
            (have_w ? c.height : c.width) = int(*n);
            have_w = c.sized = true;
        } else if (param == "X" || param == "Y") {
            const auto n = parse_integer(word, -100000, 100000);
            if (!n) fail("X and Y must be whole numbers");
            (have_x ? c.point.y : c.point.x) = SINT32(*n);
            have_x = true;
        } else if (param == "N") {
            // v here is the verb again, since the place branch's v is local to that branch; the
            // bounds are the verb's N range.
            const auto n = parse_integer(word, v->n_min, v->n_max);
            if (!n) fail("N must be a whole number from " + std::to_string(v->n_min));
            c.count = *n;
        } else if (param == "BUTTON") {
            const auto* b = std::find_if(std::begin(buttons), std::end(buttons),
                                         [&](const auto& b) { return word == b.name; });
            if (b == std::end(buttons)) fail("unknown button '" + word + "' (" + button_names() + ")");
            c.button = b->button;
        } else if (param == "FILE") {
            c.file = word;
        } else if (param == "day|night") {
            if (word != "day" && word != "night") fail("light is day or night, not '" + word + "'");
            c.night = word == "night";
        } else if (param == "open|close") {
            if (word != "open" && word != "close") fail("a window is open or close, not '" + word + "'");
            c.open = word == "open";
        } else if (param == "SCALE") {
            const auto n = parse_integer(word, 1, 16);
            if (!n) fail("SCALE must be a whole number from 1 to 16");
            c.scale = int(*n);
        }
    }
    out.push_back(c);
}

}  // namespace

const char* button_name(mouse_button b) {
    for (const auto& button : buttons)
        if (button.button == b) return button.name;
    // Reached only for a value no row holds.
    return "left";
}

std::string script_help() {
    std::string s;
    for (const verb& v : verbs) {
        std::string head = std::string("  ") + v.name + (*v.arguments ? " " : "") + v.arguments;
        // The head is padded to 24 columns, always leaving at least two spaces. "  frame [N]" (11)
        // grows to 24, while "  window WINDOW open|close" (26) grows to 28 and pushes its help
        // right.
        head.resize(std::max<std::size_t>(head.size() + 2, 24), ' ');
        std::string help = v.help;
        for (std::size_t nl = help.find('\n'); nl != std::string::npos; nl = help.find('\n', nl + 1))
            help.insert(nl + 1, std::string(24, ' '));
        s += head + help + "\n";
    }
    return s + "  BUTTON is " + button_names() + ". # starts a comment.\n"
               "  A FILE holding spaces stands in double quotes.\n"
               "  A window of one module is its gauge at its own size: its window pixels are\n"
               "  its gauge pixels. A click or hold goes to the gauge drawn last under the\n"
               "  point, at the gauge pixel the point maps to; tokens are the window's,\n"
               "  shared by all its gauges; where the window holds several gauges, each\n"
               "  line names the gauge it concerns.\n"
               "  move, place, undo and save change the PANEL.cfg of `panel run`; a save\n"
               "  changes only the numbers moved, every other byte of the file stays.\n";
}

std::vector<script_command> parse_script(const std::string& text, const std::string& name) {
    std::vector<script_command> out;
    // The size limit is checked before any splitting, so oversized input costs nothing more.
    if (text.size() > max_script_bytes)
        throw host_error(name + ": " + std::to_string(text.size()) + " bytes, more than a script may hold (" +
                         std::to_string(max_script_bytes) + ")");
    // rfind from position 0 is a starts-with test; line numbers count from after the mark.
    const std::size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    std::istringstream lines(text.substr(bom));
    std::string line;
    int number = 0;
    // Every bad line is told at once, so that one run shows all there is
    // to mend.
    std::vector<std::string> bad;
    std::size_t more = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Too many lines stops at once, and the bad lines gathered so far are not reported.
        if (number > max_script_lines)
            throw host_error(name + ": more than " + std::to_string(max_script_lines) + " lines");
        // Trims the carriage return of CRLF files so it doesn't end up in the last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            parse_line(line, number, out);
        } catch (const bad_line& b) {
            if (bad.size() < max_bad_lines)
                bad.push_back(name + ":" + std::to_string(number) + ": " + b.why);
            else
                ++more;
        }
    }
    // Lines past max_bad_lines are only counted, and reported as one closing entry.
    if (more) bad.push_back(name + ": and " + std::to_string(more) + " more bad line" + (more == 1 ? "" : "s"));
    if (!bad.empty()) throw host_errors(bad);
    return out;
}


loaded_script load_script(const std::string& path) {
    loaded_script out;
    out.name = path == "-" ? "(standard input)" : printable(path);
    std::string text;
    if (path == "-") {
        // Read a little past the limit, so that parse_script refuses it.
        std::vector<char> buf(max_script_bytes + 2);
        std::cin.read(buf.data(), std::streamsize(buf.size()));
        text.assign(buf.data(), std::size_t(std::cin.gcount()));
    } else {
        text = read_whole_file(path, max_script_bytes);
    }
    out.commands = parse_script(text, out.name);
    return out;
}

}  // namespace gauge_host
