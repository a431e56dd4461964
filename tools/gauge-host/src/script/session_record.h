// --record: the live session written as a `run` script that replays to
// the same events and texts. The recorder keeps the tokens as the replay
// will have them, answering events at the replay's frames, so that
// whatever else moved a token (the flight model) is written as a `set`
// just before the next action needs it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "edit/panel_document.h"
#include "module/host.h"

namespace gauge_host {

class session_recorder {
public:
    // replay: the command that replays the file, with THIS-FILE for it,
    // e.g. "gauge-host run Aquilo.gau THIS-FILE".
    session_recorder(std::string path, std::string replay, bool aircraft);

    // A panel frame ran (outside a hold).
    void frame();
    // Events raised, in order, as the live host saw them.
    void event(ID32 id);
    // Before an action: the tokens as they stand live.
    void sync(const std::map<ID32, double>& live);
    // A press whose area did not repeat, released: a click.
    void click(PIXPOINT point, mouse_button b);
    // A press held: calls is the press and its repeats; frames the panel
    // frames that passed meanwhile.
    void hold(PIXPOINT point, long calls, long frames, mouse_button b);
    // A window of the screen opened or closed: by its title, or by its
    // number where the title would not read back.
    void window(const std::string& title, int number, bool open);
    // Changes to the panel.cfg, written as the lines that make them again:
    // a gauge line (named as a script names it) moved to box; a window
    // placed, with its size where sized; the last change undone; the
    // panel.cfg saved, or a copy of it to file.
    void moved(const std::string& key, const line_box& box);
    void placed(const std::string& window, const window_layout& layout, bool sized);
    void undone();
    void saved_panel(const std::string& file = {});
    // Writes the file: the last tokens, a frame and `texts`. Throws
    // host_error naming the file when it cannot be written.
    void finish(const std::map<ID32, double>& live);
    // Writes the session so far, ended by `texts`; every click and hold
    // does. Throws as finish does.
    void save() const;

    const std::vector<std::string>& lines() const { return lines_; }

private:
    void flush_frames();
    void replay_frame();

    std::string path_;
    bool aircraft_;
    std::vector<std::string> lines_;
    std::map<ID32, double> replay_tokens_;
    std::vector<ID32> pending_;  // raised, not yet answered in the replay
    long frames_ = 0;            // live frames not yet written
};

}  // namespace gauge_host
