/*
 * Runs a parsed script against a whole window of gauges. panel_session lists each distinct module
 * host once, takes in the events each one raised since it last looked, and lets the aircraft
 * answer them before every frame or picture. It also prints those events after each command.
 * run_panel_script walks the commands in order. For each point it finds the gauge and gauge pixel
 * through hit_scene, shares the window's tokens, then hands press, repeat, release or hover to
 * that gauge's host. Every printed line starts with its script line number, with 0 for the opening
 * frame.
 */
#include "panel_script.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "aircraft.h"
#include "compose.h"
#include "errors.h"
#include "numbers.h"
#include "png.h"

namespace gauge_host {

namespace {

const char* button_name(mouse_button b) {
    // Any value other than left or middle prints as "right".
    return b == mouse_button::left ? "left" : b == mouse_button::middle ? "middle" : "right";
}

// A gauge as the user wrote it, without its position: "gauge00=Aquilo!Aquilo".
std::string gauge_title(const scene_gauge& g) {
    // With no comma, find gives npos and substr keeps the whole label; "gauge00=Aquilo!Aquilo  ,
    // 10, 20" becomes "gauge00=Aquilo!Aquilo" once trailing blanks go.
    std::string t = g.label.substr(0, g.label.find(','));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    return t;
}

std::string file_name(const std::string& path) {
    // Both separators count, so "a\\b/c.gau" gives "c.gau"; a path without either is returned
    // whole.
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// State for one script run: which events the aircraft still has to answer and which are still to
// be printed, kept apart because answering and printing happen at different points.
class panel_session {
public:
    // Several gauges can share one host; listing each host once, in first-seen order, keeps its
    // events from being taken in twice. seen_ starts at zero per host, so events raised before the
    // session are collected too.
    panel_session(scene& s, std::ostream& out) : s_(s), out_(out) {
        for (auto& g : s_.gauges)
            if (g.host && std::find(hosts_.begin(), hosts_.end(), g.host.get()) == hosts_.end())
                hosts_.push_back(g.host.get());
        seen_.assign(hosts_.size(), 0);
    }

    // Between frames the aircraft answers whatever any gauge raised.
    void answer() {
        // Collecting first means events raised by the last press or frame are answered before the
        // next frame runs.
        collect();
        for (const raised_event& e : unanswered_) answer_event(e.id, s_.tokens);
        unanswered_.clear();
    }
    void frame() {
        answer();
        run_scene_frame(s_);
    }
    canvas picture(int scale) {
        answer();
        return compose_scene(s_, scale);
    }

    // Takes in what the gauges raised since, for the aircraft and the
    // next print.
    void collect() {
        // seen_[h] is how many of host h's events were already taken; this relies on a host's
        // event list only growing.
        for (std::size_t h = 0; h < hosts_.size(); ++h) {
            auto& raised = hosts_[h]->events();
            for (; seen_[h] < raised.size(); ++seen_[h]) {
                unanswered_.push_back(raised[seen_[h]]);
                unprinted_.push_back({raised[seen_[h]], hosts_[h]});
            }
        }
    }
    void report_events(int line) {
        collect();
        // Each event is printed once, tagged with the file name of the host that raised it.
        for (const auto& [e, host] : unprinted_) {
            char id[16];
            // 16 bytes hold "0x" plus eight hex digits and the terminator; 65536 prints as
            // 0x10000.
            std::snprintf(id, sizeof id, "0x%X", unsigned(e.id));
            out_ << line << ": event " << e.id << " (" << id << ") value " << e.value << " from "
                 << file_name(host->path()) << "\n";
        }
        unprinted_.clear();
    }

    // Where a point lands: prints "(x, y) BUTTON: " and what is there;
    // the gauge's host when a live gauge is hit.
    module_host* land(const char* what, const script_command& c, PIXPOINT& gauge_point) {
        // The prefix is printed before the hit test, so every outcome finishes the same output
        // line.
        out_ << c.line << ": " << what << " (" << c.point.x << ", " << c.point.y << ") " << button_name(c.button)
             << ": ";
        const scene_hit hit = hit_scene(s_, c.point);
        if (hit.gauge < 0) {
            out_ << "no gauge\n";
            return nullptr;
        }
        const scene_gauge& g = s_.gauges[std::size_t(hit.gauge)];
        out_ << gauge_title(g);
        if (!g.host) {
            out_ << " is missing, nothing called\n";
            return nullptr;
        }
        // gauge_point is written only when a live host is returned; callers use it only in that
        // case.
        gauge_point = hit.gauge_point;
        out_ << " at gauge pixel (" << gauge_point.x << ", " << gauge_point.y << "), ";
        // Tokens are shared just before the host is returned, so the press sees values set by
        // earlier set commands.
        share_tokens(s_);
        return g.host.get();
    }

    // Mouse records are printed from 1, while area counts from 0; -1 or below means no area took
    // the point.
    void report_area(const module_host::mouse_result& r) {
        if (r.area < 0)
            out_ << "no area\n";
        else
            out_ << "mouse record " << r.area + 1 << ", " << r.calls << " call" << (r.calls == 1 ? "" : "s") << "\n";
    }

    scene& s_;
    std::ostream& out_;
    std::vector<module_host*> hosts_;
    std::vector<std::size_t> seen_;
    std::vector<raised_event> unanswered_;
    std::vector<std::pair<raised_event, const module_host*>> unprinted_;
};

}  // namespace

// "gauge pixel" is 11 characters; the search restarts from the beginning after each replacement,
// which ends because "window pixel" does not contain the search text.
std::string panel_script_help() {
    std::string help = script_help();
    // The same commands; only where a point lies differs.
    for (std::size_t at; (at = help.find("gauge pixel")) != std::string::npos;)
        help.replace(at, 11, "window pixel");
    return help +
           "  A click or hold goes to the gauge drawn last under the point, at the gauge\n"
           "  pixel the point maps to; hover names the gauge; tokens are the window's,\n"
           "  shared by all its gauges; texts lists every gauge's string elements.\n";
}

void run_panel_script(scene& s, const std::vector<script_command>& commands, const std::string& name,
                      std::ostream& out) {
    panel_session session(s, out);
    session.frame();
    session.report_events(0);
    for (const auto& c : commands) {
        switch (c.kind) {
        // The value goes straight into the window's token map; gauges get it when tokens are next
        // shared.
        case script_command::set: s.tokens[c.token_id] = c.value; break;
        case script_command::click: {
            PIXPOINT p;
            if (module_host* h = session.land("click", c, p)) {
                // The area reported is the press's; the release only adds its calls to the count.
                auto r = h->press(p, c.button);
                r.calls += h->release(p, c.button).calls;
                session.report_area(r);
            }
            session.report_events(c.line);
            break;
        }
        case script_command::hold: {
            PIXPOINT p;
            if (module_host* h = session.land("hold", c, p)) {
                module_host::mouse_result total;
                // The parser allows N only from 1, so a hold always presses once. Each later step
                // repeats, and a frame runs after every step. The area kept is the last call's.
                for (long k = 0; k < c.count; ++k) {
                    const auto r = k == 0 ? h->press(p, c.button) : h->repeat(p, c.button);
                    total.area = r.area, total.calls += r.calls;
                    session.frame();
                }
                total.calls += h->release(p, c.button).calls;
                session.report_area(total);
            }
            session.report_events(c.line);
            break;
        }
        case script_command::frame:
            for (long k = 0; k < c.count; ++k) session.frame();
            session.report_events(c.line);
            break;
        case script_command::render: {
            // Events are answered before composing and printed before the file is written, so they
            // still appear if writing fails. The failure is then thrown again with the script name
            // and line.
            const canvas picture = session.picture(c.scale);
            session.report_events(c.line);
            try {
                write_png(picture, c.file);
            } catch (const host_error& e) {
                throw host_error(name + ":" + std::to_string(c.line) + ": " + e.what());
            }
            out << c.line << ": rendered " << c.file << " (" << picture.width << " x " << picture.height << ")\n";
            break;
        }
        case script_command::hover: {
            out << c.line << ": at (" << c.point.x << ", " << c.point.y << ") ";
            // Same lookup as land, but it names the missing module instead of skipping silently,
            // and prints no events afterwards.
            const scene_hit hit = hit_scene(s, c.point);
            if (hit.gauge < 0) {
                out << "no gauge\n";
                break;
            }
            const scene_gauge& g = s.gauges[std::size_t(hit.gauge)];
            out << gauge_title(g);
            if (!g.host) {
                out << " (missing: " << g.missing << ")\n";
                break;
            }
            share_tokens(s);
            const auto h = g.host->hover(hit.gauge_point);
            out << " at gauge pixel (" << hit.gauge_point.x << ", " << hit.gauge_point.y << ") cursor "
                << cursor_name(h.cursor);
            if (h.area >= 0) out << ", mouse record " << h.area + 1;
            if (h.has_tooltip) out << ", tooltip \"" << h.tooltip << "\"";
            out << "\n";
            break;
        }
        case script_command::token: {
            const auto it = s.tokens.find(c.token_id);
            // A token never set prints as 0.
            out << c.line << ": token " << c.token_id << " = " << number(it == s.tokens.end() ? 0.0 : it->second)
                << "\n";
            break;
        }
        case script_command::texts:
            // Missing gauges are skipped; only string elements are listed, with the text the last
            // frame left.
            for (const auto& g : s.gauges) {
                if (!g.host) continue;
                for (const auto& e : g.host->elements())
                    if (e.header->element_type == ELEMENT_TYPE_STRING)
                        out << c.line << ": " << gauge_title(g) << " element #" << e.number << " text \"" << e.text
                            << "\"\n";
            }
            break;
        }
    }
}

}  // namespace gauge_host
