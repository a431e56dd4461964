// From a panel.cfg window to a scene: each gauge line's module found on
// disk as Windows finds files, loaded once per panel however many lines
// name it, and each gauge's box worked out in the window's space.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel_cfg.h"
#include "panel/screen_layout.h"
#include "scene/scene.h"

namespace gauge_host {

struct panel_load_options {
    std::vector<std::string> gauge_dirs;  // looked in after the panel's own folder
    // Load each module from a copy of its own (a live window reloads it).
    bool private_copy = false;
};

// What one gauge line resolved to.
struct gauge_lookup {
    std::string file;     // the module file, full path as named on disk; empty if none
    std::string missing;  // why the gauge cannot be drawn; empty when it can
    std::shared_ptr<module_host> host;
};

// The modules of one panel. A module file is loaded the first time a
// line names it and kept until the panel goes; each gauge of it that
// lines name has a host of its own on that one load.
class panel_modules {
public:
    panel_modules(const std::string& panel_cfg_path, const panel_load_options& options);

    gauge_lookup find(const cfg_gauge& g);
    // A file named relative to the panel's folder (backgrounds), or none.
    std::optional<std::string> beside_panel(const std::string& name) const;
    // The panel's folder as typed: "" for the current folder.
    const std::string& panel_dir() const { return panel_dir_; }

private:
    struct loaded {
        std::shared_ptr<module_host> host;
        std::string error;
    };
    struct folder {
        std::string path;  // as typed; "" for the current folder
        char sep;          // what names found there are joined with
    };
    std::string panel_dir_;
    bool private_copy_ = false;
    std::vector<folder> dirs_;  // the panel's folder, then each --gauges folder
    std::map<std::string, loaded> modules_;  // by lower-case full path and gauge number
};

// The file at relative below dir ("" for the current folder), each part
// matched without regard to letter case (as Windows does), named as dir
// is typed and joined with sep, each part as on disk; none where some
// part is missing or the last part is a folder. '\' and '/' both
// separate parts.
std::optional<std::string> find_file_in(const std::string& dir, const std::string& relative, char sep);

// Where a gauge line puts its gauge in the window's space: without a
// height the gauge keeps its own aspect, without a width its own size; a
// placeholder (host null) has no size of its own and is square.
PIXBOX gauge_line_box(const cfg_gauge& line, const module_host* host);

// One window of a read panel as a scene, its modules taken from modules.
// Problems that leave the window drawable (a background that is not
// there) are warnings "file:line: ...".
scene make_window_scene(const panel_cfg& cfg, const cfg_window& window, panel_modules& modules,
                        std::vector<std::string>& warnings);

// The window's scene: section [WindowNN] (window >= 0) or [VcockpitNN]
// (vc true); modules loaded once each per panel; throws host_error for an
// unreadable file or a window the file does not have; warnings
// (file:line: ...) go to `warnings`.
scene load_panel_scene(const std::string& panel_cfg, int window, bool vc, const panel_load_options&,
                       std::vector<std::string>& warnings);
// The same from a panel already read.
scene load_panel_scene(const panel_cfg& cfg, int window, bool vc, const panel_load_options&,
                       std::vector<std::string>& warnings);

// The screen's windows laid out (see screen_layout.h), each window's space
// that of its scene as scene_of makes it; in stacking order.
std::vector<screen_window> lay_out_panel_screen(const panel_cfg& cfg,
                                                const std::function<const scene&(const cfg_window&)>& scene_of,
                                                std::vector<std::string>& warnings);

// The whole screen of a panel at width x height pixels: every window
// [Window Titles] makes, where the simulator puts it, in its stacking
// order, each open or closed as at start (see screen_layout.h).
scene make_screen_scene(const panel_cfg& cfg, int width, int height, panel_modules& modules,
                        std::vector<std::string>& warnings);
scene load_screen_scene(const std::string& panel_cfg, int width, int height, const panel_load_options&,
                        std::vector<std::string>& warnings);
scene load_screen_scene(const panel_cfg& cfg, int width, int height, const panel_load_options&,
                        std::vector<std::string>& warnings);
// What names a panel: its folder's name, as the aircraft's panel folder.
std::string panel_name(const std::string& panel_cfg_path);

// The size of a placeholder whose line gives no width.
inline constexpr int placeholder_size = 80;

}  // namespace gauge_host
