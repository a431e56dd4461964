#include "script/session_record.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "scene/aircraft.h"
#include "script/script.h"
#include "support/errors.h"
#include "support/numbers.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// The left button is a script's default: written only for the others.
std::string button_word(mouse_button b) {
    return b == mouse_button::left ? "" : std::string(" ") + button_name(b);
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

session_recorder::session_recorder(std::string path, std::string replay, bool aircraft)
    : path_(std::move(path)), aircraft_(aircraft) {
    lines_.push_back("# A gauge-host show session; replay it with");
    lines_.push_back("#   " + replay);
}

void session_recorder::replay_frame() {
    // As `run` does: between frames the aircraft answers what was raised.
    if (aircraft_)
        for (ID32 id : pending_) answer_event(id, replay_tokens_);
    pending_.clear();
}

void session_recorder::frame() {
    ++frames_;
    replay_frame();
}

void session_recorder::event(ID32 id) { pending_.push_back(id); }

void session_recorder::flush_frames() {
    if (frames_ > 0) lines_.push_back("frame " + std::to_string(frames_));
    frames_ = 0;
}

void session_recorder::sync(const std::map<ID32, double>& live) {
    for (const auto& [token, value] : live) {
        const auto it = replay_tokens_.find(token);
        const double replay = it == replay_tokens_.end() ? 0.0 : it->second;
        if (same(replay, value)) continue;
        flush_frames();
        lines_.push_back("set " + std::to_string(token) + " " + exact_number(value));
        replay_tokens_[token] = value;
    }
}

void session_recorder::click(PIXPOINT p, mouse_button b) {
    flush_frames();
    lines_.push_back("click " + std::to_string(p.x) + " " + std::to_string(p.y) + button_word(b));
    save();
}

void session_recorder::hold(PIXPOINT p, long calls, long frames, mouse_button b) {
    flush_frames();
    lines_.push_back("hold " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                     std::to_string(calls) + button_word(b));
    // The replay runs a frame after the press and after each repeat.
    replay_frame();
    frames_ = std::max(0L, frames - calls);
    save();
}

void session_recorder::window(const std::string& title, int number, bool open) {
    flush_frames();
    // A title is the clearer name, where a script reads it back as it is.
    const bool readable = !title.empty() && title.find_first_of("\"\r\n") == std::string::npos &&
                          title.find_first_not_of("0123456789") != std::string::npos;
    lines_.push_back("window " + (readable ? "\"" + title + "\"" : std::to_string(number)) + (open ? " open" : " close"));
    save();
}

namespace {

// A word of a script line: in double quotes where it holds a space or a
// '#', as a script reads it.
std::string script_word(const std::string& s) {
    return s.find_first_of(" \t#") == std::string::npos ? s : "\"" + s + "\"";
}

std::string fraction(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

}  // namespace

void session_recorder::moved(const std::string& key, const line_box& box) {
    flush_frames();
    std::string line = "move " + script_word(key) + " " + std::to_string(box.x) + " " + std::to_string(box.y);
    if (box.width && box.height) line += " " + std::to_string(*box.width) + " " + std::to_string(*box.height);
    lines_.push_back(line);
    save();
}

void session_recorder::placed(const std::string& window, const window_layout& layout, bool sized) {
    if (!layout.pos) return;
    flush_frames();
    std::string line = "place " + script_word(window) + " " + fraction(layout.pos->x) + " " + fraction(layout.pos->y);
    if (sized && layout.size) line += " " + fraction(layout.size->x) + " " + fraction(layout.size->y);
    lines_.push_back(line);
    save();
}

void session_recorder::undone() {
    flush_frames();
    lines_.push_back("undo");
    save();
}

void session_recorder::saved_panel(const std::string& file) {
    flush_frames();
    lines_.push_back(file.empty() ? "save" : "save " + script_word(file));
    save();
}

void session_recorder::save() const {
    // As the session goes, so that a window that ends by a failure leaves
    // every step up to it; each time whole, through a file that replaces
    // the last one only once it is written.
    std::string text;
    for (const auto& l : lines_) text += l + "\n";
    text += "texts\n";
    write_file_replacing(path_, {text.begin(), text.end()});
}

void session_recorder::finish(const std::map<ID32, double>& live) {
    sync(live);
    ++frames_;
    flush_frames();
    save();
}

}  // namespace gauge_host
