// panel.cfg as designers write it, read into plain data. The files are
// hand-edited, in Windows-1252 or UTF-8: comments, any letter case, stray
// spaces, empty and extra fields all occur. Every text is read into
// UTF-8. A line that cannot be understood is a warning naming the file
// and line, and is skipped; only a file that cannot be read at all is an
// error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gauges.h"

namespace gauge_host {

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
    std::vector<cfg_gauge> gauges;  // in line order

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

struct panel_cfg {
    std::string path;
    std::vector<cfg_window> windows;  // [WindowNN] and [VcockpitNN], in file order
    cfg_colors colors;

    // The window of that number, or null.
    const cfg_window* find(int number, bool vc) const;
};

// "R,G,B", each from 0 to 255, as 0x00BBGGRR; none where it is not one.
std::optional<RGB32> parse_rgb(const std::string& value);
// The same written back.
std::string rgb_text(RGB32 colour);

// Reads text as the panel.cfg at path; each warning is "path:line: why".
panel_cfg parse_panel_cfg(const std::string& text, const std::string& path,
                          std::vector<std::string>& warnings);

// The same from the file; throws host_error where it cannot be read.
panel_cfg read_panel_cfg(const std::string& path, std::vector<std::string>& warnings);

// "Window00" or "Vcockpit01", for messages and file names.
std::string window_name(int number, bool vc);

}  // namespace gauge_host
