// The live window's panel apart from the window itself: the scene running
// in the one frame loop with the flight model, the mouse as the host gives
// it to the gauges (holds repeating by the clock), live reload, and what
// goes to --trace and --record. The window only turns messages into these
// calls and paints what the one compositor draws.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/canvas.h"
#include "edit/panel_document.h"
#include "edit/scene_view.h"
#include "module/host.h"
#include "scene/compose.h"
#include "scene/flight_model.h"
#include "scene/scene.h"
#include "scene/scene_runner.h"
#include "script/session_record.h"
#include "system/trace.h"

namespace gauge_host {

// Holding the left button on a MOUSE_DOWN_REPEAT area: the area is called
// at the press, again first_repeat_ms later, then every repeat_every_ms
// while the button stays down.
inline constexpr unsigned long first_repeat_ms = 250;
inline constexpr unsigned long repeat_every_ms = 55;
// How many repeats are due after the button has been down for held_ms.
long repeats_due(unsigned long held_ms);

struct live_options {
    bool aircraft = true;  // false: nothing answers events, nothing flies
    flight_settings model;
};

class live_panel {
public:
    live_panel(scene s, live_options options, trace_log& trace, session_recorder* recorder);
    ~live_panel();

    const scene& shown() const { return scene_; }
    double token(ID32 t) const { return runner_.token(t); }
    // A token set by the user; how says from where, for the trace.
    void set_token(ID32 t, double value, const char* how);
    // The light the panel is seen in: drawn whole again in the other.
    void set_night(bool night);
    // Opens or closes a window of the screen (an index in shown().windows),
    // as Shift+N does in the simulator; the caller draws the picture anew.
    void set_window_open(int window, bool open);
    // Every token the shown gauges read, in rising order.
    std::vector<ID32> tokens_read() const;

    // One panel frame, seconds after the last (see scene_runner::frame).
    bool frame(double seconds);
    long frames() const { return runner_.frames(); }
    // How many events the module of a gauge line raised through it.
    long events_from(int gauge) const { return events_from_.at(std::size_t(gauge)); }

    // The window's picture at factor output pixels per window pixel: the
    // one compositor, and the pictures it draws from. Points below are in
    // these output pixels.
    void set_factor(double factor);
    const placement& placed() const { return compositor_->placed(); }
    // The whole picture at another factor, through a compositor of its
    // own: what `render` draws at that scale.
    canvas picture_at(double factor) { return compositor(scene_, factor).draw(runner_.pictures()); }
    // Draws the window within clip into out (the placement's size).
    void draw(canvas& out, PIXBOX clip) { compositor_->draw(out, clip, runner_.pictures()); }
    // Changes whenever the gauge's picture has something new to draw.
    unsigned long picture_version(int gauge) const { return runner_.picture_version(gauge); }
    // Where in the window's output pixels the gauge's last change lies.
    std::vector<PIXBOX> changed_areas(int gauge);
    const canvas* picture(int gauge, int scale) { return runner_.picture(gauge, scale); }

    // The mouse, at output points.
    struct pointer {
        int gauge = -1;
        PIXPOINT gauge_point{0, 0};
        int area = -1;  // index in the gauge's mouse list
        UINT32 cursor = CURSOR_NONE;
        bool has_tooltip = false;
        std::string tooltip;
    };
    pointer at(PIXPOINT point);
    void press(PIXPOINT point, mouse_button b, unsigned long now_ms);
    // While a button is down: the repeats due by now.
    void held(PIXPOINT point, unsigned long now_ms);
    void release(PIXPOINT point, mouse_button b, unsigned long now_ms);
    // When the next repeat falls due, while one can.
    std::optional<unsigned long> next_repeat_ms() const;
    void wheel(PIXPOINT point, int clicks);

    // Reloads a module whose file changed and has held still since the
    // last check. True when one was reloaded (or failed to).
    bool check_files();
    // Why the last reload failed, while the window shows the last good
    // load; empty when none did.
    const std::string& reload_problem() const { return reload_problem_; }

    // Editing the panel.cfg shown: its document, and which of its windows
    // the scene is (its gauges that window's lines, in order). A change
    // made here moves the gauge at once and goes to --record as the
    // script line that makes it again.
    // window: none where the scene is the document's whole screen.
    void edit(panel_document& document, std::optional<std::size_t> window);
    panel_document* document() const { return document_; }
    // The document's line a scene gauge draws; none without a document.
    std::optional<gauge_ref> line_of(int gauge) const;
    // The line's box, in the window's space, made box.
    bool move_gauge(int gauge, const line_box& box);
    bool undo();
    bool redo();
    // Writes the panel.cfg (see panel_document::save); false when nothing
    // changed. Throws host_error, writing nothing, as that does.
    bool save();
    // While editing, the mouse places gauges: no mouse call reaches a
    // module (at() names the gauge under the point and nothing more, a
    // press does nothing), and the gauges run on. Not switched while a
    // button is held on a gauge, whose release is the module's.
    void set_editing(bool on);
    bool editing() const { return editing_; }
    // The gauge shown at box while it is dragged, the document left as it
    // is; end_preview puts it where the document has it.
    void preview_gauge(int gauge, const line_box& box);
    void end_preview(int gauge);
    // On a screen: the document's window a scene window shows, its place
    // made layout (window_pos and window_size, fractions of the screen),
    // and the same shown while dragged, the document left as it is.
    std::optional<std::size_t> window_line_of(int shown_window) const;
    bool place_window(int shown_window, const window_layout& layout);
    void preview_window(int shown_window, const window_layout& layout);
    void end_window_preview(int shown_window);
    // Reads the panel.cfg again, dropping the changes, and moves every
    // gauge where it now says; false, changing nothing, where the file's
    // gauge lines are no longer the ones shown (other modules or another
    // number of lines), which only opening it anew can show.
    bool reload_document(std::vector<std::string>& warnings);

    // The last texts, the recording written, the gauges unloaded.
    void close();

    trace_log& trace() { return trace_; }

private:
    struct file_stamp {
        std::uint64_t written = 0, size = 0;
        bool operator==(const file_stamp&) const = default;
    };
    // A module file, watched for reload, and the lines that place it.
    struct watched {
        std::string path;
        std::vector<int> gauges;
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

    void tell_events(const char* during);
    void compose_at(double factor);
    std::map<ID32, double> recorded_tokens() const;
    PIXPOINT gauge_point(int gauge, PIXPOINT point) const;
    void reload(watched& w);
    static file_stamp stamp_of(const std::string& path);

    class edit_view;
    void told(const panel_document::change& c, const char* what);

    scene scene_;
    scene_runner runner_;
    std::optional<compositor> compositor_;
    live_options options_;
    trace_log& trace_;
    session_recorder* recorder_;
    std::vector<watched> watched_;
    std::vector<long> events_from_;
    std::vector<ID32> read_;  // tokens_read() when the window opened
    hold_state hold_;
    bool closed_ = false;
    std::string reload_problem_;
    panel_document* document_ = nullptr;
    bool editing_ = false;
    std::unique_ptr<edit_view> edit_view_;
};

}  // namespace gauge_host
