/*
 * Turns a panel configuration text into a panel_cfg. reader walks the text line by line, strips
 * comments, opens sections on [headers] and routes KEY=VALUE lines by the current section: window
 * and vcockpit sections collect settings, gauge lines and bitmap lines; [Window Titles] collects
 * titles that are applied to plain windows after the whole text is read; [Color] collects colours.
 * Bad lines and values become "path:line: why" warnings and are skipped, so reading never fails on
 * content. For each window line it also records where the line and each value field lie in the
 * file's bytes, even when the line was decoded from Windows-1252.
 */
#include "panel/panel_cfg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "support/ascii.h"
#include "support/display.h"
#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// A fixed ASCII set, so the result does not depend on the C locale the way isspace can.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a])) ++a;
    while (b > a && is_blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Where each comma-separated field of s lies without its blanks: an
// empty field where its blanks end.
std::vector<cfg_span> field_spans(const std::string& s) {
    std::vector<cfg_span> out;
    std::size_t start = 0;
    for (;;) {
        // find gives npos when no comma is left; min turns that into the end of s. For "a, ,b" the
        // spans are {0,1}, {3,3}, {4,5}. Even an empty s yields one span {0,0}, so callers may
        // always index field 0.
        const std::size_t comma = std::min(s.find(',', start), s.size());
        std::size_t a = start, b = comma;
        while (a < b && is_blank(s[a])) ++a;
        while (b > a && is_blank(s[b - 1])) --b;
        out.push_back({a, b});
        if (comma == s.size()) return out;
        start = comma + 1;
    }
}

std::vector<std::string> split_fields(const std::string& s) {
    std::vector<std::string> out;
    for (const cfg_span& f : field_spans(s)) out.push_back(s.substr(f.begin, f.end - f.begin));
    return out;
}

// Rejects empty text, trailing characters ("12x"), strtol overflow, and anything beyond
// ±1,000,000, so the int conversion cannot overflow. A leading '+' is accepted.
std::optional<int> whole_number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno || *end || v < -1000000 || v > 1000000) return std::nullopt;
    return int(v);
}

// A number as panel files write fractions and ratios: "0.25", "1", ".5".
std::optional<double> decimal(const std::string& s) {
    // Exponent forms such as "1e3" pass. "inf" and "nan" parse under strtod but are rejected by
    // isfinite.
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (errno || *end || !std::isfinite(v) || v < -1e6 || v > 1e6) return std::nullopt;
    return v;
}

// "prefix" followed by digits only, e.g. "gauge12" or "window00".
constexpr int max_side = max_panel_side;

// lowered must already be lower case. At least one digit is required and at most six, so atoi
// cannot overflow: "gauge00" gives 0, while "window" and "gauge1a" give nothing.
std::optional<int> numbered(const std::string& lowered, const std::string& prefix) {
    if (lowered.size() <= prefix.size() || lowered.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = lowered.substr(prefix.size());
    if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::atoi(digits.c_str());
}

// The text before a // or ; comment.
std::string without_comment(const std::string& line) {
    // The earlier of the two markers wins. Any ';' or "//" cuts the line, including one inside a
    // value.
    std::size_t cut = line.find("//");
    cut = std::min(cut, line.find(';'));
    return cut == std::string::npos ? line : line.substr(0, cut);
}

// Keeps per-line state (line_, line_bytes_, raw_at_, value_at_) that read sets before calling
// take, and section state (kind_, window_) that open_section sets for the lines after it.
class reader {
public:
    reader(const std::string& path, std::vector<std::string>& warnings) : path_(path), warnings_(warnings) {}

    panel_cfg read(const std::string& text) {
        panel_cfg cfg;
        cfg.path = path_;
        // rfind from position 0 is a prefix test, so the mark is skipped only at the very start of
        // the text.
        std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // a UTF-8 byte-order mark
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++line_;
            // Includes the '\n' except on a last line without one: for "a\nb" the spans are {0,2}
            // and {2,3}.
            line_bytes_ = {start, std::min(end + 1, text.size())};
            // Saved in Windows-1252 by most editors of the simulator's
            // day, in UTF-8 by newer ones: each line read as what it is,
            // its fields still found at their bytes in the file.
            const std::string raw = text.substr(start, end - start);
            const std::string line = utf8_text(raw);
            raw_at_.clear();
            if (line != raw) {
                // Each raw byte is decoded alone and its index repeated once for each byte it
                // becomes: a raw byte at index 2 that decodes to two bytes adds 2, 2. The final
                // entry maps the end of the line.
                for (std::size_t i = 0; i < raw.size(); ++i) raw_at_.insert(raw_at_.end(), utf8_text(raw.substr(i, 1)).size(), i);
                raw_at_.push_back(raw.size());
            }
            take(cfg, line);
            start = end + 1;
        }
        // Applied after the whole text, so [Window Titles] may come before or after its windows.
        // Vcockpit sections never take a title.
        for (auto& w : cfg.windows)
            if (!w.vc)
                if (const auto t = titles_.find(w.number); t != titles_.end()) w.title = t->second;
        return cfg;
    }

private:
    enum class section_kind { none, window, titles, colors, other };

    void warn(const std::string& why) { warnings_.push_back(path_ + ":" + std::to_string(line_) + ": " + why); }

    // raw here is the decoded line with its comment still attached.
    void take(panel_cfg& cfg, const std::string& raw) {
        const std::string line = trim(without_comment(raw));
        if (line.empty()) return;
        if (line.front() == '[') {
            open_section(cfg, line);
            return;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return warn("not KEY=VALUE, skipped: " + line);
        const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        // Where the value lies in the file: from the first byte after '='
        // that is not blank.
        std::size_t at = 0;
        while (is_blank(raw[at])) ++at;
        // Leading blanks were trimmed before eq was found, so they are added back. For "  k = 5",
        // at becomes 2 + 3 = 5 and then 6, the '5'.
        at += eq + 1;
        while (!value.empty() && is_blank(raw[at])) ++at;
        value_at_ = at;
        if (key.empty()) return warn("no key before '=', skipped: " + line);
        switch (kind_) {
        case section_kind::none: return warn("outside any section, skipped: " + line);
        case section_kind::titles:
            // Keys other than windowN are ignored silently. For a repeated number, emplace keeps
            // the first title, while cfg.titles lists every line.
            if (const auto n = numbered(ascii_lower(key), "window")) {
                titles_.emplace(*n, value);
                cfg.titles.push_back({line_, *n, value});
            }
            return;
        // kind_ is window only after open_section has set window_ to a valid index.
        case section_kind::window: return window_key(cfg.windows[window_], key, value, line);
        case section_kind::colors: return color_key(cfg.colors, key, value);
        case section_kind::other: return;
        }
    }

    void open_section(panel_cfg& cfg, const std::string& line) {
        // Such a header makes the lines after it count as an unknown section, so they are skipped
        // until the next header.
        if (line.back() != ']') {
            kind_ = section_kind::other;
            return warn("section header without ']', its lines are skipped: " + line);
        }
        const std::string name = trim(line.substr(1, line.size() - 2));
        const std::string key = ascii_lower(name);
        if (key == "window titles") {
            kind_ = section_kind::titles;
            if (!cfg.has_titles) cfg.titles_line = line_;
            cfg.has_titles = true;
            return;
        }
        if (key == "color") {
            kind_ = section_kind::colors;
            return;
        }
        // vc is fixed by the first test: a windowN name makes a plain window, and only when that
        // fails is vcockpitN tried. Any other section name is ignored without a warning.
        std::optional<int> number = numbered(key, "window");
        const bool vc = !number;
        if (!number) number = numbered(key, "vcockpit");
        if (!number) {
            kind_ = section_kind::other;
            return;
        }
        kind_ = section_kind::window;
        // A repeated section reuses the first window, so its line, header span and section name
        // stay those of the first.
        for (std::size_t i = 0; i < cfg.windows.size(); ++i)
            if (cfg.windows[i].vc == vc && cfg.windows[i].number == *number) {
                window_ = i;
                return warn("[" + name + "] again: its lines join those of line " +
                            std::to_string(cfg.windows[i].line));
            }
        cfg_window& w = cfg.windows.emplace_back();
        w.line = line_;
        w.header = line_bytes_;
        w.section = name;
        w.vc = vc;
        w.number = *number;
        window_ = cfg.windows.size() - 1;
    }

    // One or two positive whole numbers, e.g. size_mm and pixel_size.
    bool size_pair(const std::string& key, const std::string& value, std::optional<int>& a,
                   std::optional<int>& b) {
        // split_fields always yields at least one field, so f[0] exists. On failure a and b are
        // left as they were. A single number clears b: "800" gives a = 800 with no second value.
        const auto f = split_fields(value);
        std::optional<int> first = whole_number(f[0]), second;
        if (f.size() >= 2) second = whole_number(f[1]);
        auto fits = [](const std::optional<int>& v) { return v && *v > 0 && *v <= max_side; };
        if (f.size() > 2 || !fits(first) || (f.size() == 2 && !fits(second))) {
            warn(key + " wants one or two whole numbers from 1 to " + std::to_string(max_side) + ", skipped: " + value);
            return false;
        }
        a = first, b = second;
        return true;
    }

    // Fractions of the screen: one or two numbers, as window_pos and
    // window_size take them.
    bool fractions(const std::string& key, const std::string& value, std::size_t wanted, std::optional<double>& a,
                   std::optional<double>& b) {
        const auto f = split_fields(value);
        std::optional<double> first = decimal(f[0]), second;
        if (f.size() >= 2) second = decimal(f[1]);
        // With wanted 2, exactly two numbers are required; with 1, either count is accepted. No
        // range beyond decimal's ±1e6 is applied.
        if (f.size() > 2 || !first || (f.size() == 2 && !second) || (wanted == 2 && f.size() != 2)) {
            warn(key + " wants " + (wanted == 2 ? "two numbers" : "one or two numbers") +
                 ", fractions of the screen, skipped: " + value);
            return false;
        }
        a = first, b = second;
        return true;
    }

    void window_key(cfg_window& w, const std::string& key, const std::string& value, const std::string& line) {
        const std::string k = ascii_lower(key);
        // Every window line is recorded, with its fields' file byte spans, before its value is
        // checked, so lines skipped with a warning are recorded too.
        cfg_line& at = w.lines.emplace_back();
        at.line = line_, at.key = key, at.gauge = numbered(k, "gauge").has_value(), at.bytes = line_bytes_;
        for (const cfg_span& f : field_spans(value)) at.fields.push_back({file_at(value_at_ + f.begin), file_at(value_at_ + f.end)});
        if (at.gauge) return gauge_line(w, key, value, line);
        // A later line with the same lower-case key overwrites, so the last line is kept. Gauge
        // lines return before this and are never recorded here.
        w.key_lines[k] = line_;
        if (k == "position") {
            const auto p = whole_number(value);
            if (!p || *p < 0 || *p > 8) return warn(key + " wants 0 to 8, skipped: " + value);
            w.position = p;
            return;
        }
        if (k == "window_pos") return void(fractions(key, value, 1, w.pos_x, w.pos_y));
        if (k == "window_size") return void(fractions(key, value, 2, w.share_w, w.share_h));
        if (k == "window_size_ratio" || k == "windowsize_ratio") {
            const auto r = decimal(value);
            // Written as !(>0) so both zero and negatives are rejected.
            if (!r || !(*r > 0)) return warn(key + " wants a number above 0, skipped: " + value);
            w.size_ratio = r;
            return;
        }
        if (k == "zorder") {
            const auto z = whole_number(value);
            if (!z) return warn(key + " wants a whole number, skipped: " + value);
            w.zorder = z;
            return;
        }
        if (k == "size_mm") {
            size_pair(key, value, w.size_w, w.size_h);
        } else if (k == "pixel_size") {
            size_pair(key, value, w.pixel_w, w.pixel_h);
        } else if (k == "file" || numbered(k, "file_")) {
            if (value.empty()) return warn(key + " names no bitmap, skipped");
            w.files.push_back({line_, key, value});
        } else if (k == "background_color") {
            colour(key, value, w.background_color);
        } else if (k == "visible") {
            // Only the exact text "0" or "1"; values such as "01" or "true" are rejected.
            if (value != "0" && value != "1") return warn(key + " wants 0 or 1, skipped: " + value);
            w.visible = value == "1";
        } else if (k == "ident") {
            w.ident = value;
        }
        // Every other key (texture, nomenu, sizeable, ...) is the
        // simulator's alone.
    }

    // R,G,B, each from 0 to 255; out is left as it was where the value is bad.
    void colour(const std::string& key, const std::string& value, std::optional<RGB32>& out) {
        const auto c = parse_rgb(value);
        if (!c) return warn(key + " wants R,G,B from 0 to 255, skipped: " + value);
        out = c;
    }

    void color_key(cfg_colors& c, const std::string& key, const std::string& value) {
        const std::string k = ascii_lower(key);
        if (k == "day") colour(key, value, c.day);
        else if (k == "night") colour(key, value, c.night);
        else if (k == "luminous") colour(key, value, c.luminous);
    }

    // Reads "module!gauge, X, Y[, width, height, extra...]". For "mod!asi, 10, 20, , 80" the
    // module is "mod", the gauge "asi", x 10 and y 20, width is not given, and height is 80. Any
    // error drops the whole line.
    void gauge_line(cfg_window& w, const std::string& key, const std::string& value, const std::string& line) {
        const auto f = split_fields(value);
        cfg_gauge g;
        g.line = line_;
        g.key = key;
        g.text = line;
        // Only the first '!' separates. Without one, the whole field is the module and the gauge
        // name is left unset.
        const std::size_t bang = f[0].find('!');
        g.module = trim(f[0].substr(0, bang));
        if (bang != std::string::npos) g.gauge = trim(f[0].substr(bang + 1));
        if (g.module.empty()) return warn(key + " names no module, skipped: " + value);
        if (f.size() < 3) return warn(key + " needs X and Y after the gauge name, skipped: " + value);
        // An empty field is one not given: 0 for a position, the gauge's
        // own measure for a size.
        auto number = [&](std::size_t i, const char* what, bool size, std::optional<int>& out) {
            if (f[i].empty()) return true;
            const auto v = whole_number(f[i]);
            if (!v || (size && (*v <= 0 || *v > max_side))) {
                warn(key + ": " + what + " '" + f[i] + "' is not a whole number" +
                     (size ? " from 1 to " + std::to_string(max_side) : std::string()) + ", skipped");
                return false;
            }
            out = v;
            return true;
        };
        std::optional<int> x, y;
        if (!number(1, "X", false, x) || !number(2, "Y", false, y)) return;
        if (f.size() > 3 && !number(3, "width", true, g.width)) return;
        if (f.size() > 4 && !number(4, "height", true, g.height)) return;
        g.x = x.value_or(0), g.y = y.value_or(0);
        // Fields after the fifth are kept as written. min keeps the start within range when there
        // are fewer than five.
        g.extra.assign(f.begin() + std::min<std::size_t>(5, f.size()), f.end());
        w.gauges.push_back(std::move(g));
    }

    std::string path_;
    std::vector<std::string>& warnings_;
    int line_ = 0;
    cfg_span line_bytes_;       // of the line being read, with its line end
    std::size_t value_at_ = 0;  // where its value starts in the line as read
    // Where each byte of the line as read stands in the file's line, where
    // it was read from Windows-1252; empty: byte for byte.
    std::vector<std::size_t> raw_at_;
    // Indexes at or past the end of raw_at_ clamp to its last entry, which is the end of the raw
    // line.
    std::size_t file_at(std::size_t in_line) const {
        return line_bytes_.begin + (raw_at_.empty() ? in_line : raw_at_[std::min(in_line, raw_at_.size() - 1)]);
    }
    section_kind kind_ = section_kind::none;
    std::size_t window_ = 0;
    std::map<int, std::string> titles_;
};

}  // namespace

// file= gets 1 << 30, above any file_N (numbered allows at most six digits). Since >= is used, the
// later line wins a tie, so of two file= lines the second is chosen. Returns null when there are
// no bitmap lines.
const cfg_file* cfg_window::background_file() const {
    const cfg_file* best = nullptr;
    int best_size = -1;
    for (const auto& f : files) {
        const std::string k = ascii_lower(f.key);
        // file= outranks every variant; among variants the largest screen.
        const int size = k == "file" ? 1 << 30 : numbered(k, "file_").value_or(0);
        if (size >= best_size) best = &f, best_size = size;
    }
    return best;
}

// Returns the first window whose kind and number match, or null.
const cfg_window* panel_cfg::find(int number, bool vc) const {
    for (const auto& w : windows)
        if (w.vc == vc && w.number == number) return &w;
    return nullptr;
}

std::string window_name(int number, bool vc) {
    char buf[32];
    // %02d pads to at least two digits: 1 gives "Window01", and 123 is written in full.
    std::snprintf(buf, sizeof buf, "%s%02d", vc ? "Vcockpit" : "Window", number);
    return buf;
}

std::optional<RGB32> parse_rgb(const std::string& value) {
    const auto f = split_fields(value);
    int rgb[3] = {};
    if (f.size() != 3) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto v = whole_number(f[i]);
        if (!v || *v < 0 || *v > 255) return std::nullopt;
        rgb[i] = *v;
    }
    // Red goes in the low byte, then green, then blue: 255,128,0 packs to 0x0080FF. rgb_text
    // unpacks in the same order.
    return RGB32(rgb[0] | rgb[1] << 8 | rgb[2] << 16);
}

std::string rgb_text(RGB32 c) {
    return std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string((c >> 16) & 0xFF);
}

panel_cfg parse_panel_cfg(const std::string& text, const std::string& path, std::vector<std::string>& warnings) {
    return reader(path, warnings).read(text);
}

panel_cfg read_panel_cfg(const std::string& path, std::vector<std::string>& warnings) {
    // max_panel_bytes is passed to read_whole_file as its size limit, and the file's path is used
    // as the prefix of every warning.
    return parse_panel_cfg(read_whole_file(path, max_panel_bytes), path, warnings);
}

}  // namespace gauge_host
