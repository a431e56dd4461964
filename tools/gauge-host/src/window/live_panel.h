// The live window's panel apart from the window itself: the scene, its
// panel frames (the aircraft answering, the flight model, each gauge's
// update, and whether its picture changed), the mouse as the host gives
// it to the gauges, live reload, and what goes to --trace and --record.
// The window only turns messages into these calls and paints.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas.h"
#include "flight_model.h"
#include "host.h"
#include "scene.h"
#include "session_record.h"
#include "trace.h"

namespace gauge_host {

// Holding the left button on a MOUSE_DOWN_REPEAT area: the area is called
// at the press, again first_repeat_ms later, then every repeat_every_ms
// while the button stays down.
inline constexpr unsigned long first_repeat_ms = 250;
inline constexpr unsigned long repeat_every_ms = 55;
// How many repeats are due after the button has been down for held_ms.
long repeats_due(unsigned long held_ms);

// The gauges of a scene side by side, left to right in the order given,
// each at its own size, top-aligned, with a gap between them. Each module
// is loaded from a private copy, so that a build can overwrite it.
scene side_by_side_scene(const std::vector<std::string>& modules);

struct live_options {
    bool aircraft = true;  // false: nothing answers events, nothing flies
    flight_settings model;
};

class live_panel {
public:
    live_panel(scene s, live_options options, trace_log& trace, session_recorder* recorder);
    ~live_panel();

    const scene& shown() const { return scene_; }
    double token(ID32 t) const;
    // A token set by the user; how says from where, for the trace.
    void set_token(ID32 t, double value, const char* how);
    // Every token the shown gauges read, in rising order.
    std::vector<ID32> tokens_read() const;

    // One panel frame, seconds after the last: the aircraft answers the
    // events raised since the last frame, the flight model moves, every
    // gauge updates. True when some gauge's picture changed.
    bool frame(double seconds);
    long frames() const { return frames_; }

    // The gauge's picture at an integer scale, drawn anew only when its
    // update changed something or the scale changed. Null for a gauge
    // that is not loaded.
    const canvas* picture(int gauge, int scale);
    // Changes whenever the gauge's picture has something new to draw.
    unsigned long picture_version(int gauge) const { return live_.at(std::size_t(gauge)).version; }
    // Where, in the picture's pixels, the last change lies: the areas the
    // host drew again, or the whole picture where it was drawn afresh.
    std::vector<PIXBOX> changed_areas(int gauge) const;

    // The mouse, at points in the scene's pixel space.
    struct pointer {
        int gauge = -1;
        PIXPOINT gauge_point{0, 0};
        int area = -1;  // index in the gauge's mouse list
        UINT32 cursor = CURSOR_NONE;
        bool has_tooltip = false;
        std::string tooltip;
    };
    pointer at(PIXPOINT scene_point) const;
    void press(PIXPOINT scene_point, mouse_button b, unsigned long now_ms);
    // While a button is down: the repeats due by now.
    void held(PIXPOINT scene_point, unsigned long now_ms);
    void release(PIXPOINT scene_point, mouse_button b, unsigned long now_ms);
    // When the next repeat falls due, while one can.
    std::optional<unsigned long> next_repeat_ms() const;
    void wheel(PIXPOINT scene_point, int clicks);

    // Reloads a gauge whose module file changed and has held still since
    // the last check. True when one was reloaded (or failed to).
    bool check_files();

    // The last texts, the recording written, the gauges unloaded.
    void close();

    trace_log& trace() { return trace_; }

private:
    struct element_print {
        std::uint64_t x = 0, y = 0;
        FLAGS32 flags = 0;
        std::string text;
        bool operator==(const element_print&) const = default;
    };
    struct file_stamp {
        std::uint64_t written = 0, size = 0;
        bool operator==(const file_stamp&) const = default;
    };
    struct live_gauge {
        std::string path;  // the module file, watched for reload
        std::vector<element_print> print;  // as last drawn
        bool dirty = true;
        unsigned long version = 1;  // counts the changes to draw
        canvas picture;
        std::optional<std::vector<PIXBOX>> changed;  // within picture; none: all of it
        std::size_t events_seen = 0;
        file_stamp loaded, seen;
    };
    struct hold_state {
        int gauge = -1;
        mouse_button button = mouse_button::left;
        PIXPOINT point{0, 0};  // where the press went, in gauge pixels
        unsigned long start_ms = 0;
        bool repeating = false;
        long repeats = 0;
        long frames = 0;
        bool down = false;
    };

    void collect_events(const char* during);
    // The tokens a recording carries: those the gauges read.
    std::map<ID32, double> recorded_tokens() const;
    PIXPOINT gauge_point(int gauge, PIXPOINT scene_point) const;
    void reload(int gauge);
    static file_stamp stamp_of(const std::string& path);

    scene scene_;
    live_options options_;
    trace_log& trace_;
    session_recorder* recorder_;
    std::vector<live_gauge> live_;
    std::vector<ID32> read_;  // tokens_read() when the window opened
    std::vector<ID32> unanswered_;
    hold_state hold_;
    long frames_ = 0;
    bool closed_ = false;
};

}  // namespace gauge_host
