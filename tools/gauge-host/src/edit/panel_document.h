// A panel.cfg as a designer edits it: the file's bytes read once and
// changed only where a gauge line's box or a window's place on the screen
// changed. Every other byte stays as it was: comments, blank lines, line
// ends (CR LF, LF or both), bytes in any code page, and the sections and
// keys this host does not read. The text is always the bytes as read with
// the changes standing now applied, so undoing every change gives back
// exactly the file as read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panel/panel_cfg.h"

namespace gauge_host {

// A gauge line's box as the line gives it, in its window's own space.
struct line_box {
    int x = 0, y = 0;
    std::optional<int> width, height;  // not given: the gauge's own measure
    bool operator==(const line_box&) const = default;
};

// Two fractions of the screen: a window_pos (x, y) or a window_size
// (x wide, y high).
struct screen_fractions {
    double x = 0, y = 0;
    bool operator==(const screen_fractions&) const = default;
};

// A window's window_pos and window_size; none where its section has no
// such line.
struct window_layout {
    std::optional<screen_fractions> pos, size;
    bool operator==(const window_layout&) const = default;
};

// A gauge line of the panel: cfg().windows[window].gauges[gauge].
struct gauge_ref {
    std::size_t window = 0, gauge = 0;
    bool operator==(const gauge_ref&) const = default;
};

// Whatever shows the document's panel, told of each change as it is made,
// undone or redone, so that the next picture shows it.
class layout_view {
public:
    virtual ~layout_view() = default;
    // The line now gives this box.
    virtual void gauge_moved(gauge_ref line, const line_box& now) = 0;
    // The window's section now gives this window_pos and window_size.
    virtual void window_placed(std::size_t window, const window_layout& now) = 0;
};

class panel_document {
public:
    // Reads the file whole; throws host_error "PATH: ..." where it cannot.
    // Lines the reader skips are warnings "PATH:LINE: why".
    panel_document(const std::string& path, std::vector<std::string>& warnings);

    const std::string& path() const { return path_; }
    // The panel as read: windows, gauge lines and where each lies.
    const panel_cfg& cfg() const { return cfg_; }
    // The file's bytes with the changes standing now.
    std::string text() const;
    // Whether text() is other than the file as last read or saved.
    bool unsaved() const { return text() != disk_; }

    // A gauge line by its key as in the file, in any letter case, led by
    // its section where more than one holds that key
    // ("Window01/gauge03"); a window by its section's name. Both throw
    // host_error saying why none is found.
    gauge_ref find_gauge(const std::string& name) const;
    std::size_t find_window(const std::string& name) const;
    // The line's name as find_gauge takes it: led by its section where the
    // panel has more than one.
    std::string gauge_name(gauge_ref line) const;

    line_box box(gauge_ref line) const;
    // The gauge line as it stands now, without its line end.
    std::string line_text(gauge_ref line) const;
    window_layout layout(std::size_t window) const { return layouts_.at(window); }

    // Each change is one step of undo, told to the view; false, and no
    // step, when it changes nothing.
    bool move(gauge_ref line, const line_box& box);
    // Fractions are kept to the three decimals written. A texture of the
    // 3D cockpit has no place on the screen: host_error, as from
    // check_placeable().
    bool place(std::size_t window, const window_layout& layout);
    void check_placeable(std::size_t window) const;

    // What an undo or redo changed: a gauge line or a window.
    struct change {
        std::optional<gauge_ref> line;
        std::size_t window = 0;
    };
    bool can_undo() const { return done_ > 0; }
    bool can_redo() const { return done_ < steps_.size(); }
    std::optional<change> undo();
    std::optional<change> redo();

    // Writes text() over the file, the version before kept beside it as
    // PATH.bak; false, writing nothing, when nothing changed. Throws
    // host_error, writing nothing, when the file changed on disk since it
    // was read or saved, or cannot be written.
    bool save();
    // Writes text() to another file (whose version before, if any, is kept
    // as FILE.bak), leaving the document's own file as it is; the
    // document's own file is saved as save() does.
    void save_as_copy(const std::string& file);
    // Whether the file on disk holds other than what was last read or
    // saved (or is gone).
    bool changed_on_disk() const;
    // Reads the file again, dropping every change and step; the view must
    // be made anew for it.
    void reload(std::vector<std::string>& warnings);

    void set_view(layout_view* view) { view_ = view; }

private:
    struct step {
        change target;
        line_box box_before, box_after;
        window_layout before, after;
    };
    struct replacement {
        std::size_t begin, end;
        std::string text;
    };

    void take(std::string bytes, std::vector<std::string>& warnings);
    void apply(const step& s, bool forward);
    void record(step s);
    const cfg_line* line_of(const cfg_window& w, int line) const;
    void box_edits(std::size_t window, std::size_t gauge, std::vector<replacement>& out) const;
    void layout_edits(std::size_t window, std::vector<replacement>& out) const;
    std::string line_end_after(const cfg_span& line) const;
    std::string applied(const std::vector<replacement>& edits, cfg_span within) const;

    std::string path_;
    std::string bytes_;  // as read
    std::string disk_;   // as last read or saved
    panel_cfg cfg_;
    std::vector<std::vector<line_box>> boxes_;  // per window, per gauge line: now
    std::vector<window_layout> layouts_, read_layouts_;
    std::vector<step> steps_;
    std::size_t done_ = 0;  // steps_ before it stand; after it, redo
    layout_view* view_ = nullptr;
};

}  // namespace gauge_host
