/*
 * Turns a read panel.cfg into scenes that can be drawn. For one window, each gauge line goes
 * through panel_modules, which finds its module on disk and loads it once per file and gauge
 * index; the window's space is then worked out from size_mm, pixel_size, the background or the
 * gauges. For the whole screen, each window that screen_windows lists gets its scene made once, is
 * placed by lay_out_screen, and has its gauges moved into one scene, each tagged with its window's
 * index. Problems that still leave something drawable go to warnings; only a missing window
 * section throws.
 */
#include "panel/panel_scene.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <new>

#include "draw/bitmap_file.h"
#include "panel/screen_layout.h"
#include "support/ascii.h"
#include "support/display.h"
#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// Each name is quoted and the names are joined with ", ", so {"a","b"} gives "\"a\", \"b\"". An
// empty list gives "none" so the message still reads.
std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + ("\"" + n + "\"");
    return s.empty() ? "none" : s;
}

// A name that runs on into a number ("Cisterna_L 200") is most likely
// the line's next field with its comma left out: say so, since the
// message alone would send the user looking for a gauge.
std::string comma_hint(const std::string& name) {
    // The loop stops one short of the end so that name[i + 1] is always valid. A space followed by
    // a digit or '-' counts as the place where the missing comma would be.
    for (std::size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == ' ' && ((name[i + 1] >= '0' && name[i + 1] <= '9') || name[i + 1] == '-')) {
            // For "Foo  12", the space at index 3 is skipped because a space follows it. The space
            // at index 4 matches, and the trailing blank is trimmed, leaving "Foo".
            std::string before = name.substr(0, i);
            while (!before.empty() && before.back() == ' ') before.pop_back();
            return "; a comma seems to be missing after \"" + before + "\"";
        }
    return "";
}

}  // namespace

// Trailing separators are stripped from dir, but a lone separator is kept so that a root stays a
// root.
std::optional<std::string> find_file_in(const std::string& dir, const std::string& relative, char sep) {
    std::string at = dir;
    while (at.size() > 1 && (at.back() == '\\' || at.back() == '/')) at.pop_back();
    std::size_t start = 0;
    bool last_is_file = false;
    // The <= lets the part after the last separator be read: end is the size when no separator
    // remains, and start = end + 1 then ends the loop. Empty parts from doubled or trailing
    // separators are skipped.
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find_first_of("\\/", start), relative.size());
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = joined_path(at, "..", sep);
            continue;
        }
        // A name, never a pattern.
        if (part.find_first_of("*?") != std::string::npos) return std::nullopt;
        WIN32_FIND_DATAW found;
        // FindFirstFileW with an exact name returns the entry's spelling as stored on disk. The
        // query is joined with '\\', while the result is joined with the user's sep.
        HANDLE h = FindFirstFileW(full_path(joined_path(at, part, '\\')).c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return std::nullopt;
        FindClose(h);
        at = joined_path(at, narrow(found.cFileName), sep);
        // Only the last part that was looked up decides whether the result is a file or a folder.
        last_is_file = !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    if (!last_is_file) return std::nullopt;
    return at;
}

// dirs_[0] is the panel's folder; beside_panel relies on that order.
panel_modules::panel_modules(const std::string& panel_cfg_path, const panel_load_options& options)
    : panel_dir_(folder_of(panel_cfg_path)), private_copy_(options.private_copy) {
    // Each folder as typed, and what is found there named the way the
    // user writes paths: the folder's own separator, else the one the
    // panel's path was typed with.
    dirs_.push_back({panel_dir_, users_separator({panel_dir_, panel_cfg_path})});
    for (const auto& d : options.gauge_dirs) dirs_.push_back({d, users_separator({d, panel_cfg_path})});
}

std::optional<std::string> panel_modules::beside_panel(const std::string& name) const {
    return find_file_in(dirs_[0].path, name, dirs_[0].sep);
}

gauge_lookup panel_modules::find(const cfg_gauge& g) {
    gauge_lookup out;
    // As Windows finds a module named without its extension: .gau, then
    // .dll; a name that already ends in one is tried as it stands first.
    std::vector<std::string> names;
    // For "x.gau" the names are "x.gau", "x.gau.gau" and "x.gau.dll"; for "x" they are "x.gau" and
    // "x.dll".
    if (ends_with_ignoring_case(g.module, ".gau") || ends_with_ignoring_case(g.module, ".dll")) names.push_back(g.module);
    names.push_back(g.module + ".gau");
    names.push_back(g.module + ".dll");
    // Every name is tried in a folder before the next folder is searched, and the first hit wins.
    for (const auto& dir : dirs_) {
        for (const auto& name : names)
            if (const auto found = find_file_in(dir.path, name, dir.sep)) {
                out.file = *found;
                break;
            }
        if (!out.file.empty()) break;
    }
    if (out.file.empty()) {
        // With three names the first one is as typed, so the message names just that. With two,
        // "x.gau or x.dll" is reported.
        const std::string tried = names.size() == 3 ? names[0] : names[0] + " or " + names[1];
        out.missing = "no module " + tried + " beside the panel" + (dirs_.size() > 1 ? " or in a --gauges folder" : "") +
                      (g.gauge.empty() ? comma_hint(g.module) : "");
        return out;
    }
    // The module's first gauge is loaded to learn what it holds; any other
    // gauge it holds gets a host of its own on the same loaded module.
    auto load = [&](std::size_t gauge) -> loaded& {
        // One load per file, however its folder was named.
        auto [it, fresh] = modules_.try_emplace(ascii_lower(narrow(full_path(out.file))) + "!" + std::to_string(gauge));
        if (fresh) {
            try {
                it->second.host = std::make_shared<module_host>(out.file, load_options{.gauge = gauge, .private_copy = private_copy_});
            } catch (const host_error& e) {
                it->second.error = e.what();
            }
        }
        return it->second;
    };
    // Gauge 0 is loaded even when another gauge is wanted, because its host is what lists the
    // module's gauge names.
    const loaded& first = load(0);
    if (!first.host) {
        out.missing = "not a gauge module this host can draw: " + first.error;
        return out;
    }
    const auto& names_in = first.host->gauge_names();
    std::size_t index = 0;
    // With no gauge named, index stays 0, which is the module's first gauge. A name that matches
    // nothing leaves index at names_in.size(), and that is tested next.
    if (!g.gauge.empty()) {
        index = names_in.size();
        for (std::size_t i = 0; i < names_in.size(); ++i)
            if (ascii_lower(names_in[i]) == ascii_lower(g.gauge)) {
                index = i;
                break;
            }
    }
    if (index == names_in.size()) {
        out.missing = "no gauge \"" + g.gauge + "\" in " + out.file + " (it holds " + joined(names_in) + ")" +
                      comma_hint(g.gauge);
        return out;
    }
    // When index is 0, load returns the entry already made, so the module is not loaded a second
    // time.
    const loaded& chosen = load(index);
    if (!chosen.host) {
        out.missing = "gauge \"" + names_in[index] + "\" cannot be drawn: " + chosen.error;
        return out;
    }
    out.host = chosen.host;
    return out;
}

// As an example, a gauge whose own size is 100x50, on a line giving width 60 and no height, gets h
// = lround(60 * 50 / 100) = 30. A placeholder uses 80 for both sides.
PIXBOX gauge_line_box(const cfg_gauge& g, const module_host* host) {
    int own_w = placeholder_size, own_h = placeholder_size;
    if (host) own_w = host->gauge_size().x, own_h = host->gauge_size().y;
    const int w = g.width.value_or(own_w);
    const int h = g.height ? *g.height
                  : g.width ? std::max(1, int(std::lround(double(*g.width) * own_h / own_w)))
                            : own_h;
    return {g.x, g.y, w, h};
}

// The title falls back to the window's name. The background colour defaults to 0 when the section
// gives none.
scene make_window_scene(const panel_cfg& cfg, const cfg_window& window, panel_modules& modules,
                        std::vector<std::string>& warnings) {
    scene s;
    s.name = window_name(window.number, window.vc);
    s.title = window.title.empty() ? s.name : window.title;
    if (cfg.colors.day) s.light.day = *cfg.colors.day;
    if (cfg.colors.night) s.light.night_colour = *cfg.colors.night;
    s.background_color = window.background_color.value_or(0);
    // A background that is missing or cannot be read only adds a warning; the window is still
    // drawn without it.
    if (const cfg_file* f = window.background_file()) {
        const std::string where = cfg.path + ":" + std::to_string(f->line) + ": ";
        if (const auto path = modules.beside_panel(f->value)) {
            try {
                s.background = read_bitmap_file(*path);
            } catch (const host_error& e) {
                warnings.push_back(where + e.what());
            } catch (const std::bad_alloc&) {
                // Within the limits, and still more than this process
                // has room for: the window is drawn without it all the same.
                warnings.push_back(where + printable(*path) + ": not enough memory to read the bitmap");
            }
        } else {
            warnings.push_back(where + "background " + f->value + " is not beside the panel file");
        }
    }
    // Every line gets a scene_gauge, even one whose module was not found, so that its placeholder
    // keeps its label, box and reason.
    for (const cfg_gauge& g : window.gauges) {
        gauge_lookup found = modules.find(g);
        scene_gauge& sg = s.gauges.emplace_back();
        sg.host = found.host;
        sg.gauge_name = g.gauge;
        sg.label = g.text;
        sg.missing = found.missing;
        sg.box = gauge_line_box(g, sg.host.get());
    }
    // The window's space: size_mm; with one value the height follows the
    // background's aspect. Without size_mm, pixel_size, then the
    // background's own size, then whatever the gauges cover.
    int extent_w = 1, extent_h = 1;
    // The extent starts at 1x1, so a window with no gauges still has some space.
    for (const auto& g : s.gauges)
        extent_w = std::max(extent_w, g.box.x + g.box.w), extent_h = std::max(extent_h, g.box.y + g.box.h);
    // For example, a background of 400x200 with size_mm=800 gives a height of 400. pixel_size's
    // aspect is used next, and the gauges' extent last.
    const auto aspect_height = [&](int width) -> int {
        if (s.background) return std::max(1, int(std::lround(double(width) * s.background->height / s.background->width)));
        if (window.pixel_w && window.pixel_h) return std::max(1, int(std::lround(double(width) * *window.pixel_h / *window.pixel_w)));
        return extent_h;
    };
    if (window.size_w) {
        s.width = *window.size_w;
        s.height = window.size_h ? *window.size_h : aspect_height(*window.size_w);
    } else if (window.pixel_w) {
        s.width = *window.pixel_w;
        s.height = window.pixel_h ? *window.pixel_h : aspect_height(*window.pixel_w);
    } else if (s.background) {
        s.width = s.background->width, s.height = s.background->height;
    } else {
        s.width = extent_w, s.height = extent_h;
    }
    return s;
}

scene load_panel_scene(const std::string& panel_cfg_path, int window, bool vc, const panel_load_options& options,
                       std::vector<std::string>& warnings) {
    return load_panel_scene(read_panel_cfg(panel_cfg_path, warnings), window, vc, options, warnings);
}

scene load_panel_scene(const panel_cfg& cfg, int window, bool vc, const panel_load_options& options,
                       std::vector<std::string>& warnings) {
    // The section must exist; a missing one throws with the panel's path.
    const cfg_window* w = cfg.find(window, vc);
    if (!w) throw host_error(cfg.path + ": has no [" + window_name(window, vc) + "] section");
    panel_modules modules(cfg.path, options);
    return make_window_scene(cfg, *w, modules, warnings);
}

// For "D:\\a\\b\\panel.cfg" the result is "b". For "D:\\panel.cfg" the folder left is "D:", so the
// file's own name is used instead.
std::string panel_name(const std::string& panel_cfg_path) {
    // The aircraft's panel folder names the panel; "." would name nothing.
    std::string folder = narrow(full_path(panel_cfg_path));
    const std::size_t cut = folder.find_last_of("\\/");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    const std::size_t name = folder.find_last_of("\\/");
    folder = name == std::string::npos ? folder : folder.substr(name + 1);
    return folder.empty() || folder.back() == ':' ? file_name_of(panel_cfg_path) : folder;
}

std::vector<screen_window> lay_out_panel_screen(const panel_cfg& cfg,
                                                const std::function<const scene&(const cfg_window&)>& scene_of,
                                                std::vector<std::string>& warnings) {
    // The windows are listed first, then each gets its space from its scene. lay_out_screen sizes
    // every window relative to the first window's space.
    std::vector<screen_window> listed = screen_windows(cfg, warnings);
    for (screen_window& w : listed) {
        const scene& own = scene_of(*w.window);
        w.space_w = own.width, w.space_h = own.height;
    }
    return lay_out_screen(cfg, listed, warnings);
}

scene make_screen_scene(const panel_cfg& cfg, int width, int height, panel_modules& modules,
                        std::vector<std::string>& warnings) {
    scene s;
    s.name = s.title = panel_name(cfg.path);
    s.width = width, s.height = height;
    if (cfg.colors.day) s.light.day = *cfg.colors.day;
    if (cfg.colors.night) s.light.night_colour = *cfg.colors.night;
    // Only the windows on the screen are made, each once.
    std::map<const cfg_window*, scene> each;
    const std::vector<screen_window> stacked = lay_out_panel_screen(
        cfg,
        [&](const cfg_window& w) -> const scene& {
            auto it = each.find(&w);
            if (it == each.end()) it = each.emplace(&w, make_window_scene(cfg, w, modules, warnings)).first;
            return it->second;
        },
        warnings);
    for (const screen_window& w : stacked) {
        scene& one = each.at(w.window);
        scene_window& sw = s.windows.emplace_back();
        sw.name = one.name;
        sw.number = w.window->number;
        sw.title = w.title;
        sw.toggle = w.toggle;
        // The box is in fractions of the screen, so x 0.25 at width 1920 gives 480.
        sw.x = w.box.x * width, sw.y = w.box.y * height, sw.w = w.box.w * width, sw.h = w.box.h * height;
        sw.space_w = w.space_w, sw.space_h = w.space_h;
        // The background and the gauges are moved out of the cached scene rather than copied.
        sw.background = std::move(one.background);
        sw.background_color = one.background_color;
        sw.shown = w.shown;
        for (scene_gauge& g : one.gauges) {
            // A gauge's window index is its window's place in s.windows, which is stacking order.
            g.window = int(s.windows.size() - 1);
            s.gauges.push_back(std::move(g));
        }
    }
    return s;
}

scene load_screen_scene(const std::string& panel_cfg_path, int width, int height, const panel_load_options& options,
                        std::vector<std::string>& warnings) {
    return load_screen_scene(read_panel_cfg(panel_cfg_path, warnings), width, height, options, warnings);
}

scene load_screen_scene(const panel_cfg& cfg, int width, int height, const panel_load_options& options,
                        std::vector<std::string>& warnings) {
    // One panel_modules serves every window of the screen, so a module named in several windows is
    // loaded once.
    panel_modules modules(cfg.path, options);
    return make_screen_scene(cfg, width, height, modules, warnings);
}

}  // namespace gauge_host
