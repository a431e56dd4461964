// The time `gauge-host panel list` and `panel render` spend on a panel,
// without the process start around them: reading the file, finding and
// loading every module, and, to render, one frame of each module drawn
// into the window and the PNG encoded. Each run starts from nothing, as
// each command does. Measured on the example panel, on a panel of 40
// gauges, 10 of them from a module that is not there, and on the whole
// screen (1280 x 1024) of a panel of 19 windows and 150 gauges, most of
// them placeholders.
//
//   gauge-host-panel-bench [RUNS]   (5 by default; the median is printed)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw/png.h"
#include "panel/panel_scene.h"
#include "scene/scene_runner.h"
#include "timing.h"

namespace {

using namespace gauge_host;

// What list does: every window resolved.
void list_panel(const std::string& cfg_path) {
    std::vector<std::string> warnings;
    const panel_cfg cfg = read_panel_cfg(cfg_path, warnings);
    panel_modules modules(cfg.path, {{GAUGE_DIST_DIR}});
    for (const auto& w : cfg.windows) make_window_scene(cfg, w, modules, warnings);
}

// What render --window 0 (or --screen 1280x1024) does, but for writing
// the file; the time the PNG encoding took goes to png_ms.
std::size_t render_panel(const std::string& cfg_path, bool screen, int scale, double& png_ms) {
    std::vector<std::string> warnings;
    scene s = screen ? load_screen_scene(cfg_path, 1280, 1024, {{GAUGE_DIST_DIR}}, warnings)
                     : load_panel_scene(cfg_path, 0, false, {{GAUGE_DIST_DIR}}, warnings);
    const canvas c = compose_scene(s, scale);
    const double start = now_seconds();
    const std::size_t bytes = encode_png(c).size();
    png_ms = (now_seconds() - start) * 1000.0;
    return bytes;
}

template <class F>
double median_ms(int runs, F&& f) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double start = now_seconds();
        f();
        ms.push_back((now_seconds() - start) * 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// 40 gauges in 8 columns and 5 rows over the example's bitmap: the three
// modules at their own size, scaled and squeezed, and a missing one.
std::string write_forty_gauge_panel(const std::string& dir) {
    CreateDirectoryA(dir.c_str(), nullptr);
    CopyFileA((std::string(GAUGE_EXAMPLE_DIR) + "/panel.bmp").c_str(), (dir + "\\panel.bmp").c_str(), FALSE);
    std::string text = "[Window00]\nfile=panel.bmp\nsize_mm=1600,900\n";
    const char* const lines[] = {"Aquilo!Aquilo, %d, %d", "Cisterna_L!Cisterna_L, %d, %d, 150",
                                 "Cisterna_R!Cisterna_R, %d, %d, 120, 160", "Elsewhere!Clock, %d, %d, 150, 150"};
    for (int i = 0; i < 40; ++i) {
        char line[128];
        const int n = std::snprintf(line, sizeof line, "gauge%02d=", i);
        std::snprintf(line + n, sizeof line - n, lines[i % 4], (i % 8) * 200, (i / 8) * 180);
        text += std::string(line) + "\n";
    }
    const std::string path = dir + "\\panel.cfg";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

// 19 windows as a large aircraft has them: a main panel of 30 gauges and
// 18 pop-ups of 6 or 7, at every grid position, half of them open; one
// gauge in ten is one of the three modules, the rest are missing.
std::string write_nineteen_window_panel(const std::string& dir) {
    CreateDirectoryA(dir.c_str(), nullptr);
    CopyFileA((std::string(GAUGE_EXAMPLE_DIR) + "/panel.bmp").c_str(), (dir + "\\panel.bmp").c_str(), FALSE);
    std::string titles = "[Window Titles]\n", sections;
    int gauge = 0;
    for (int w = 0; w < 19; ++w) {
        char line[160];
        std::snprintf(line, sizeof line, "Window%02d=Window %d\n", w, w);
        titles += line;
        std::snprintf(line, sizeof line, "\n[Window%02d]\n%s\nposition=%d\nvisible=%d\n", w,
                      w == 0 ? "file=panel.bmp\nsize_mm=1600,900" : "size_mm=400,300\nbackground_color=40,40,40",
                      w == 0 ? 7 : w % 9, w == 0 || w % 2 == 1);
        sections += line;
        const int count = w == 0 ? 30 : w <= 12 ? 7 : 6;
        for (int i = 0; i < count; ++i, ++gauge) {
            const char* module = gauge % 10 == 0 ? "Aquilo!Aquilo" : gauge % 10 == 5 ? "Cisterna_L!Cisterna_L" : "Elsewhere!Clock";
            std::snprintf(line, sizeof line, "gauge%02d=%s, %d, %d, 100, 100\n", i, module, (i % 6) * 110,
                          (i / 6) * 110);
            sections += line;
        }
    }
    const std::string text = titles + sections, path = dir + "\\panel.cfg";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 5);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string forty_dir = std::string(temp) + "gauge_host_panel_bench";
    const std::string nineteen_dir = std::string(temp) + "gauge_host_screen_bench";
    const struct {
        const char* name;
        std::string cfg;
        bool screen;
    } panels[] = {
        {"example (4 gauges)", std::string(GAUGE_EXAMPLE_DIR) + "/panel.cfg", false},
        {"40 gauges, 10 missing", write_forty_gauge_panel(forty_dir), false},
        {"example screen", std::string(GAUGE_EXAMPLE_DIR) + "/panel.cfg", true},
        {"19 windows, 150 gauges", write_nineteen_window_panel(nineteen_dir), true},
    };
    std::printf("median of %d runs, milliseconds, without process start\n", runs);
    std::printf("%-24s %8s %12s %9s %12s %9s\n", "panel", "list", "render x1", "of it PNG", "render x2",
                "of it PNG");
    for (const auto& p : panels) {
        double png_one = 0, png_two = 0;
        const double list = median_ms(runs, [&] { list_panel(p.cfg); });
        const double one = median_ms(runs, [&] { render_panel(p.cfg, p.screen, 1, png_one); });
        const double two = median_ms(runs, [&] { render_panel(p.cfg, p.screen, 2, png_two); });
        std::printf("%-24s %8.1f %12.1f %9.1f %12.1f %9.1f\n", p.name, list, one, png_one, two, png_two);
    }
    for (const std::string& dir : {forty_dir, nineteen_dir}) {
        DeleteFileA((dir + "\\panel.cfg").c_str());
        DeleteFileA((dir + "\\panel.bmp").c_str());
        RemoveDirectoryA(dir.c_str());
    }
    return 0;
}
