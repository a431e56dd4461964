// panel.cfg as designers write it, read into plain data. The files are
// hand-edited, in Windows-1252 or UTF-8: comments, any letter case, stray
// spaces, empty and extra fields all occur. Every text is read into
// UTF-8. A line that cannot be understood is a warning naming the file
// and line, and is skipped; only a file that cannot be read at all is an
// error.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gauges.h"

namespace gauge_host {

// Where a piece of the file lies: bytes from begin up to end, counted
// from the file's first byte.
struct cfg_span {
    std::size_t begin = 0, end = 0;
};

// A KEY=VALUE line of a window's section where it lies in the file, so
// that a value can be changed without touching any other byte.
struct cfg_line {
    int line = 0;
    std::string key;  // as written
    bool gauge = false;  // a gaugeNN= line
    cfg_span bytes;   // the whole line with its line end
    // Each comma-separated field of the value without the blanks around
    // it; an empty field is an empty span where its blanks end.
    std::vector<cfg_span> fields;
};

// One gaugeNN= line of a window.
struct cfg_gauge {
    int line = 0;
    std::string key;     // as written, e.g. "gauge00"
    std::string text;    // the line without its comment, for labels
    std::string module;  // before '!', as written: may hold '\' subfolders and dots
    std::string gauge;   // after '!'; empty where the line names the module only
    int x = 0, y = 0;
    std::optional<int> width, height;  // not given: the gauge's own size or aspect
    std::vector<std::string> extra;    // fields after the height, as written
};

// A background bitmap line: file= or one of its resolution variants.
struct cfg_file {
    int line = 0;
    std::string key;    // "file", "file_1024", ...
    std::string value;  // the bitmap's name beside the panel file
};

struct cfg_window {
    int line = 0;         // of the section header
    std::string section;  // as written, e.g. "Window00", "VCockpit01"
    bool vc = false;      // a [VcockpitNN] section
    int number = 0;       // NN
    std::string title;    // from [Window Titles]; empty where none is given
    std::optional<int> size_w, size_h;    // size_mm: one value or two
    std::optional<int> pixel_w, pixel_h;  // pixel_size
    std::vector<cfg_file> files;
    std::optional<RGB32> background_color;
    bool visible = true;  // shown at start unless visible=0
    std::string ident;
    // Where the window stands on the screen. Each is absent where the
    // section does not give it; key_line tells the line of any key read.
    std::optional<int> position;                        // position=0..8
    std::optional<double> pos_x, pos_y;                 // window_pos=X[,Y], fractions of the screen
    std::optional<double> share_w, share_h;             // window_size=W,H, fractions of the screen
    std::optional<double> size_ratio;                   // window_size_ratio / windowsize_ratio
    std::optional<int> zorder;
    std::map<std::string, int> key_lines;  // lower-case key: its (last) line
    int line_of(const std::string& lower_key) const {
        const auto it = key_lines.find(lower_key);
        return it == key_lines.end() ? line : it->second;
    }
    std::vector<cfg_gauge> gauges;  // in line order
    cfg_span header;                // the [section] line with its line end
    std::vector<cfg_line> lines;    // every KEY=VALUE line, read or not, in line order

    // The bitmap the window shows: file= where given, else the variant
    // made for the largest screen; null where there is none.
    const cfg_file* background_file() const;
};

// The [Color] section: the light the panel is seen in by day and by
// night, and the colour of luminous markings. Each is absent where the
// file does not give it.
struct cfg_colors {
    std::optional<RGB32> day, night, luminous;
};

// One entry of [Window Titles]: the simulator makes a screen window of
// each, from Window00 up to the first gap.
struct cfg_title {
    int line = 0;
    int number = 0;  // the NN of WindowNN
    std::string text;
};

struct panel_cfg {
    std::string path;
    std::vector<cfg_window> windows;  // [WindowNN] and [VcockpitNN], in file order
    cfg_colors colors;
    bool has_titles = false;        // a [Window Titles] section is there
    int titles_line = 0;
    std::vector<cfg_title> titles;  // in file order

    // The window of that number, or null.
    const cfg_window* find(int number, bool vc) const;
};

// "R,G,B", each from 0 to 255, as 0x00BBGGRR; none where it is not one.
std::optional<RGB32> parse_rgb(const std::string& value);
// The same written back.
std::string rgb_text(RGB32 colour);

// The largest window or gauge box side read: beyond it a line is a typing
// error, and a picture of it would not fit in memory.
inline constexpr int max_panel_side = 16384;

// Far more than any panel.cfg: a file this large is not one.
inline constexpr std::size_t max_panel_bytes = 16 << 20;

// Reads text as the panel.cfg at path; each warning is "path:line: why".
panel_cfg parse_panel_cfg(const std::string& text, const std::string& path,
                          std::vector<std::string>& warnings);

// The same from the file; throws host_error where it cannot be read.
panel_cfg read_panel_cfg(const std::string& path, std::vector<std::string>& warnings);

// "Window00" or "Vcockpit01", for messages and file names.
std::string window_name(int number, bool vc);

}  // namespace gauge_host
