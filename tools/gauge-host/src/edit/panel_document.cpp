/*
 * Keeps one panel.cfg as it was read, its bytes left untouched, and records the edits to gauge
 * boxes and window placement as an undo history over per-window copies of those values. take
 * parses the bytes, fills boxes_ and layouts_ from the parse and clears the history; move and
 * place record steps, and apply sets each value and tells view_. text rebuilds the file on every
 * call as byte replacements spliced into the bytes as read, so only changed numbers and added
 * fields or lines differ from the file. save writes that text only when the file on disk still
 * equals disk_, the text last read or written.
 */
#include "edit/panel_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "support/ascii.h"
#include "support/display.h"
#include "support/errors.h"
#include "support/numbers.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// Keys and section names compare without regard to ASCII case.
bool same_name(const std::string& a, const std::string& b) { return ascii_lower(a) == ascii_lower(b); }

// Three decimals, as designers write window_pos and window_size.
double to_written(double v) {
    // 0.12345 times 1000 rounds to 123, giving 0.123; -0.0004 rounds to -0.0, which the next line
    // turns into 0.
    const double r = std::round(v * 1000) / 1000;
    return r == 0 ? 0.0 : r;  // never "-0.000"
}

std::string fraction_text(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.3f", to_written(v));
    return buf;
}

std::vector<unsigned char> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::string section_of(const cfg_window& w) { return "[" + w.section + "]"; }

const char* const pos_key = "window_pos";
const char* const size_key = "window_size";

}  // namespace

panel_document::panel_document(const std::string& path, std::vector<std::string>& warnings) : path_(path) {
    // read_whole_file refuses files over max_panel_bytes; its host_error is not caught here.
    take(read_whole_file(path, max_panel_bytes), warnings);
}

void panel_document::take(std::string bytes, std::vector<std::string>& warnings) {
    // bytes_ stays the text as read until the next take, and every replacement offset refers to
    // it.
    bytes_ = std::move(bytes);
    // disk_ is what save checks the file against; it follows each save, while bytes_ does not.
    disk_ = bytes_;
    cfg_ = parse_panel_cfg(bytes_, path_, warnings);
    boxes_.clear();
    layouts_.clear();
    for (const cfg_window& w : cfg_.windows) {
        auto& boxes = boxes_.emplace_back();
        // boxes_ matches cfg_.windows[w].gauges index for index, so one gauge_ref indexes both.
        for (const cfg_gauge& g : w.gauges) boxes.push_back({g.x, g.y, g.width, g.height});
        // As the one reader takes them: the last line of each key.
        window_layout read;
        // Only pos_x decides whether there is a position; a missing Y reads as 0.
        if (w.pos_x) read.pos = screen_fractions{*w.pos_x, w.pos_y.value_or(0)};
        if (w.share_w && w.share_h) read.size = screen_fractions{*w.share_w, *w.share_h};
        layouts_.push_back(read);
    }
    // read_layouts_ is what layout_edits compares with to decide whether a window's lines are
    // touched at all.
    read_layouts_ = layouts_;
    // A new reading drops undo and redo, since their steps name windows and gauges of the old
    // parse.
    steps_.clear();
    done_ = 0;
}

void panel_document::reload(std::vector<std::string>& warnings) {
    take(read_whole_file(path_, max_panel_bytes), warnings);
}

// name is a key, or section/key to look in one window only; exactly one match is returned, and no
// match or several matches each throw a message saying which.
gauge_ref panel_document::find_gauge(const std::string& name) const {
    const std::size_t slash = name.find('/');
    const std::string key = slash == std::string::npos ? name : name.substr(slash + 1);
    std::vector<std::size_t> windows;
    if (slash != std::string::npos) {
        // find_window throws for an unknown section, so windows is never empty below.
        windows.push_back(find_window(name.substr(0, slash)));
    } else {
        for (std::size_t w = 0; w < cfg_.windows.size(); ++w) windows.push_back(w);
    }
    std::vector<gauge_ref> found;
    for (std::size_t w : windows)
        for (std::size_t g = 0; g < cfg_.windows[w].gauges.size(); ++g)
            if (same_name(cfg_.windows[w].gauges[g].key, key)) found.push_back({w, g});
    if (found.size() == 1) return found.front();
    if (found.empty()) {
        // A line the reader skipped is there, but holds no box to move.
        for (std::size_t w : windows)
            for (const cfg_line& l : cfg_.windows[w].lines)
                if (l.gauge && same_name(l.key, key))
                    throw host_error(printable(path_) + ":" + std::to_string(l.line) + ": " + printable(l.key) +
                                     " cannot be read, so it cannot be moved (see its warning)");
        throw host_error(printable(path_) + ": no gauge line " + printable(key) +
                         (slash == std::string::npos ? "" : " in " + section_of(cfg_.windows[windows[0]])));
    }
    std::string where;
    bool several_windows = false;
    for (const gauge_ref& f : found) {
        const cfg_window& w = cfg_.windows[f.window];
        several_windows = several_windows || f.window != found[0].window;
        where += (where.empty() ? "" : ", ") + section_of(w) + " line " + std::to_string(w.gauges[f.gauge].line);
    }
    // Matches in several windows can be told apart with section/key; several in one window cannot,
    // so that message asks for distinct keys instead.
    if (several_windows)
        throw host_error(printable(path_) + ": " + printable(key) + " is in more than one window (" + where +
                         "): name it with its section, e.g. " + cfg_.windows[found[0].window].section + "/" +
                         printable(key));
    throw host_error(printable(path_) + ": " + printable(key) + " is given more than once (" + where +
                     "): give each line a key of its own");
}

std::size_t panel_document::find_window(const std::string& name) const {
    for (std::size_t w = 0; w < cfg_.windows.size(); ++w) {
        const cfg_window& win = cfg_.windows[w];
        // A window is found by its section name or by window_name of its number and vc flag.
        if (same_name(win.section, name) || same_name(window_name(win.number, win.vc), name)) return w;
    }
    throw host_error(printable(path_) + ": no section [" + printable(name) + "]");
}

std::string panel_document::gauge_name(gauge_ref line) const {
    const cfg_window& w = cfg_.windows.at(line.window);
    const std::string& key = w.gauges.at(line.gauge).key;
    // The section is prefixed only when there are several windows, a form find_gauge accepts back.
    return cfg_.windows.size() > 1 ? w.section + "/" + key : key;
}

line_box panel_document::box(gauge_ref line) const { return boxes_.at(line.window).at(line.gauge); }

// A new step after undos drops the undone ones: steps_ keeps its first done_ steps, then the new
// step, which is applied at once.
void panel_document::record(step s) {
    steps_.resize(done_);
    steps_.push_back(std::move(s));
    apply(steps_.back(), true);
    ++done_;
}

bool panel_document::move(gauge_ref line, const line_box& now) {
    const line_box before = box(line);
    // An unchanged box records no step, so undo never walks through a step that changes nothing;
    // false tells the caller so.
    if (before == now) return false;
    step s;
    s.target.line = line;
    s.target.window = line.window;
    s.box_before = before;
    s.box_after = now;
    record(std::move(s));
    return true;
}

void panel_document::check_placeable(std::size_t window) const {
    const cfg_window& w = cfg_.windows.at(window);
    if (w.vc)
        throw host_error(printable(path_) + ": " + section_of(w) +
                         " is a texture of the 3D cockpit, not a window on the screen");
}

bool panel_document::place(std::size_t window, const window_layout& wanted) {
    // Throws for a 3D cockpit texture before anything is recorded.
    check_placeable(window);
    const window_layout before = layout(window);
    window_layout now = wanted;
    // What changes is kept as it will be written; a pair left as it
    // stands keeps every digit it was read with.
    if (now.pos && now.pos != before.pos) now.pos = screen_fractions{to_written(now.pos->x), to_written(now.pos->y)};
    if (now.size && now.size != before.size)
        now.size = screen_fractions{to_written(now.size->x), to_written(now.size->y)};
    // Compared after rounding: with window_pos read as 0.123 and x of 0.1231 wanted, x rounds back
    // to 0.123, and with y and size unchanged no step is recorded.
    if (before == now) return false;
    step s;
    s.target.window = window;
    s.before = before;
    s.after = now;
    record(std::move(s));
    return true;
}

// Forward sets the step's after values, backward its before values; view_, when set, hears of each
// one.
void panel_document::apply(const step& s, bool forward) {
    if (s.target.line) {
        const gauge_ref g = *s.target.line;
        boxes_[g.window][g.gauge] = forward ? s.box_after : s.box_before;
        if (view_) view_->gauge_moved(g, boxes_[g.window][g.gauge]);
    } else {
        layouts_[s.target.window] = forward ? s.after : s.before;
        if (view_) view_->window_placed(s.target.window, layouts_[s.target.window]);
    }
}

std::optional<panel_document::change> panel_document::undo() {
    // done_ counts the steps in force: undo takes back steps_[done_ - 1], redo reapplies
    // steps_[done_].
    if (!can_undo()) return std::nullopt;
    --done_;
    apply(steps_[done_], false);
    return steps_[done_].target;
}

std::optional<panel_document::change> panel_document::redo() {
    if (!can_redo()) return std::nullopt;
    apply(steps_[done_], true);
    return steps_[done_++].target;
}

// A linear search by line number; null when no line has it.
const cfg_line* panel_document::line_of(const cfg_window& w, int line) const {
    for (const cfg_line& l : w.lines)
        if (l.line == line) return &l;
    return nullptr;
}

namespace {

// The text between a line's last two fields, comma and blanks: how this
// line separates its fields, for those added after them.
std::string separator(const std::string& bytes, const std::vector<cfg_span>& fields) {
    // With fewer than two fields there is no spacing to copy, so a bare comma is used.
    if (fields.size() < 2) return ",";
    // For fields "10" and "20" written "10, 20" this gives ", ".
    return bytes.substr(fields[fields.size() - 2].end, fields.back().begin - fields[fields.size() - 2].end);
}

}  // namespace

// Compares the box as read in cfg_ with boxes_, so each edit is relative to bytes_ and not to any
// saved text.
void panel_document::box_edits(std::size_t window, std::size_t gauge, std::vector<replacement>& out) const {
    const cfg_window& w = cfg_.windows[window];
    const cfg_gauge& g = w.gauges[gauge];
    const line_box& now = boxes_[window][gauge];
    const cfg_line* l = line_of(w, g.line);
    // A gauge whose line cannot be found gets no edits.
    if (!l) return;
    // Fields 1 to 4 of the value: X, Y, width, height. Only those whose
    // number changed are written; the rest keep their bytes.
    const std::optional<int> was[] = {g.x, g.y, g.width, g.height};
    const std::optional<int> is[] = {now.x, now.y, now.width, now.height};
    const auto text = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string(); };
    std::size_t last_added = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        if (was[k] == is[k]) continue;
        const std::size_t field = k + 1;
        // fields[0] comes before X, so field k + 1 exists only when fields.size() exceeds k + 1.
        if (field < l->fields.size())
            out.push_back({l->fields[field].begin, l->fields[field].end, text(is[k])});
        else
            last_added = field;
    }
    // last_added is the highest changed field the line lacks; 0 means every changed field was
    // there.
    if (!last_added) return;
    // Fields the line does not have yet go after its last, separated as
    // its own fields are.
    const std::string sep = separator(bytes_, l->fields);
    std::string added;
    // Every missing field up to last_added is written, unchanged ones too, to keep positions: a
    // line with name, X and Y whose height changes gets width and height appended, width as boxes_
    // holds it (empty where it has none).
    for (std::size_t field = l->fields.size(); field <= last_added; ++field) added += sep + text(is[field - 1]);
    const std::size_t at = l->fields.back().end;
    out.push_back({at, at, added});
}

std::string panel_document::line_end_after(const cfg_span& line) const {
    // Returns "\r\n" or "\n" as the span ends, or "" for a span with no line end, as a file's last
    // line may have.
    if (line.end > line.begin && bytes_[line.end - 1] == '\n')
        return line.end - line.begin >= 2 && bytes_[line.end - 2] == '\r' ? "\r\n" : "\n";
    return {};
}

void panel_document::layout_edits(std::size_t window, std::vector<replacement>& out) const {
    const cfg_window& w = cfg_.windows[window];
    const window_layout& now = layouts_[window];
    // A window whose layout equals the one read keeps its lines, even after steps that went away
    // and came back.
    if (now == read_layouts_[window]) return;
    std::vector<std::string> added;
    const std::pair<const char*, const std::optional<screen_fractions>*> keys[] = {{pos_key, &now.pos},
                                                                                  {size_key, &now.size}};
    for (const auto& [key, value] : keys) {
        // A pair with no value adds nothing and leaves any line for it as it stands.
        if (!*value) continue;
        const cfg_line* line = nullptr;
        for (const cfg_line& l : w.lines)
            if (same_name(l.key, key)) line = &l;
        const std::string xy[] = {fraction_text((*value)->x), fraction_text((*value)->y)};
        if (!line) {
            added.push_back(std::string(key) + "=" + xy[0] + "," + xy[1]);
            continue;
        }
        // The fields whose number changed, in the line's own spacing.
        std::string appended;
        for (std::size_t i = 0; i < 2; ++i) {
            const double v = i == 0 ? (*value)->x : (*value)->y;
            if (i < line->fields.size()) {
                const cfg_span f = line->fields[i];
                const auto was = parse_value(bytes_.substr(f.begin, f.end - f.begin));
                // A field is rewritten only when its number differs from the wanted one, so a line
                // reading 0.5 keeps "0.5" rather than becoming "0.500"; a field that does not
                // parse is rewritten.
                if (!was || *was != v) out.push_back({f.begin, f.end, xy[i]});
            } else {
                appended += separator(bytes_, line->fields) + xy[i];
            }
        }
        // Missing fields go after the line's last field, before its line end.
        if (!appended.empty()) out.push_back({line->fields.back().end, line->fields.back().end, appended});
    }
    if (added.empty()) return;
    // A new line goes after the section's last key before its gauge lines
    // (the header where there is none), ended as that line is.
    cfg_span anchor = w.header;
    // The anchor moves over the lines before the first gauge line; comments and other keys there
    // count.
    for (const cfg_line& l : w.lines) {
        if (l.gauge) break;
        anchor = l.bytes;
    }
    std::string eol = line_end_after(anchor);
    std::string text;
    if (!eol.empty()) {
        for (const auto& l : added) text += l + eol;
    } else {
        // The last line of a file without a final line end: the new lines
        // follow it, ended as the file's last ended line is.
        const std::size_t nl = anchor.begin ? bytes_.rfind('\n', anchor.begin - 1) : std::string::npos;
        // The line end before the anchor's line is copied; with none before it, "\r\n" is used.
        eol = nl == std::string::npos ? "\r\n" : nl > 0 && bytes_[nl - 1] == '\r' ? "\r\n" : "\n";
        for (const auto& l : added) text += eol + l;
    }
    out.push_back({anchor.end, anchor.end, text});
}

// Edits must not overlap and must lie within the span; they are sorted by begin, equal begins
// keeping the order pushed, and the bytes between them are copied from bytes_.
std::string panel_document::applied(const std::vector<replacement>& unsorted, cfg_span within) const {
    std::vector<replacement> edits = unsorted;
    std::stable_sort(edits.begin(), edits.end(),
                     [](const replacement& a, const replacement& b) { return a.begin < b.begin; });
    std::string out;
    // Room for the span plus a guess of 64 bytes per edit.
    out.reserve(within.end - within.begin + 64 * edits.size());
    std::size_t at = within.begin;
    for (const replacement& e : edits) {
        out.append(bytes_, at, e.begin - at);
        out += e.text;
        at = e.end;
    }
    out.append(bytes_, at, within.end - at);
    return out;
}

// Built afresh from bytes_ and the current values on each call, so text after a save, or after
// undoing past one, still comes out right.
std::string panel_document::text() const {
    std::vector<replacement> edits;
    for (std::size_t w = 0; w < cfg_.windows.size(); ++w) {
        for (std::size_t g = 0; g < cfg_.windows[w].gauges.size(); ++g) box_edits(w, g, edits);
        layout_edits(w, edits);
    }
    return applied(edits, {0, bytes_.size()});
}

// The gauge line as it would be written, without its line end; window layout edits are not
// included.
std::string panel_document::line_text(gauge_ref line) const {
    const cfg_window& w = cfg_.windows.at(line.window);
    const cfg_line* l = line_of(w, w.gauges.at(line.gauge).line);
    if (!l) return {};
    std::vector<replacement> edits;
    box_edits(line.window, line.gauge, edits);
    const cfg_span without_end{l->bytes.begin, l->bytes.end - line_end_after(l->bytes).size()};
    return applied(edits, without_end);
}

bool panel_document::changed_on_disk() const {
    try {
        // A file that cannot be read counts as changed.
        return read_whole_file(path_, max_panel_bytes) != disk_;
    } catch (const host_error&) {
        return true;
    }
}

bool panel_document::save() {
    const std::string now = text();
    // When the text equals what was last read or written, nothing is written and false is
    // returned.
    if (now == disk_) return false;
    std::string there;
    try {
        there = read_whole_file(path_, max_panel_bytes);
    } catch (const host_error& e) {
        throw host_error(printable(path_) + ": nothing written, as it cannot be read again to see whether it "
                         "changed on disk: " + e.what());
    }
    // The file on disk must still equal disk_, so that changes made to it since then are not
    // overwritten.
    if (there != disk_)
        throw host_error(printable(path_) + ": nothing written: the file changed on disk since it was read");
    write_file_replacing(path_, bytes_of(now), path_ + ".bak");
    // The next save compares with the text just written.
    disk_ = now;
    return true;
}

void panel_document::save_as_copy(const std::string& file) {
    // A copy onto the document's own file is a save, with its on-disk check.
    if (same_file(file, path_)) {
        save();
        return;
    }
    // A copy leaves disk_ alone: the document stays tied to path_.
    write_file_replacing(file, bytes_of(text()), file + ".bak");
}

}  // namespace gauge_host
