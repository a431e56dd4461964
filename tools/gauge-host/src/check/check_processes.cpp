// check on many modules: each in a process of its own, the same program
// started again for it, so that whatever one module does (a hang or a
// stack overflow in DllMain, a wrecked heap) ends that module's check
// with its finding and no other.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "check/check.h"
#include "guard/call_guard.h"
#include "support/display.h"
#include "support/errors.h"
#include "system/child_process.h"

namespace gauge_host {

namespace {

// How long a child may stay silent beyond the callback timeout: its start
// (a Wine process takes a second or more on a busy machine) and the
// host's own work between two calls.
constexpr DWORD silence_margin_ms = 10000;

// The lines a child writes, one each:
//   F e|w RULE DETAIL   a finding, DETAIL with \\ \n \r escaped
//   P stage|call WHAT   what it is about to do
//   E                   the check is over
std::string escaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    for (auto& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    return lines;
}

bool starts_with(const std::string& s, const char* lead) { return s.rfind(lead, 0) == 0; }

// What a child that did not finish was doing, from its lines.
struct child_story {
    bool complete = false;   // its end line came
    bool loaded = false;     // the module was loaded
    std::string last_call;   // the last probed call begun
};

// The rule a call of the module belongs to.
const char* rule_of_call(std::string call, const child_story& story) {
    if (!story.loaded) return "file";
    if (starts_with(call, "the ")) call.erase(0, 4);  // as the probe names it
    if (starts_with(call, "update of element")) return "value-callback";
    if (starts_with(call, "mouse function")) return "mouse-function";
    return "lifecycle";
}

// The finding for a child that ended without its end line: from the
// guard's one-line report when it left one on standard error (removed
// from err_lines, which go on to the user), else from how it ended.
void add_ending(findings& f, const child_story& story, std::vector<std::string>& err_lines, DWORD status,
                bool stopped, DWORD silence_limit) {
    std::string report;
    if (!err_lines.empty() && (status == DWORD(exit_module_crashed) || status == DWORD(exit_module_hung))) {
        report = err_lines.back();
        err_lines.pop_back();
        if (starts_with(report, "gauge-host: ")) report.erase(0, 12);
    }
    std::string rule = story.loaded ? "lifecycle" : "file", detail;
    const auto at_load = [&](const std::string& call) {
        return call == "DllMain" && !story.loaded ? "cannot be loaded: " : "";
    };
    // DllMain once the module was loaded: as it was freed.
    const auto when = [&](const std::string& call) {
        return call == "DllMain" && story.loaded ? " as the module was freed" : "";
    };
    if (stopped) {
        detail = "its check gave no sign of life for " + std::to_string(silence_limit) + " ms and was stopped" +
                 (story.last_call.empty() ? "" : " (in " + story.last_call + ")");
    } else if (starts_with(report, "module crashed: ")) {
        const std::string rest = report.substr(16);
        const std::size_t paren = rest.find(" (");
        const std::string call = rest.substr(0, paren);
        rule = rule_of_call(call, story);
        // The probed call by the name the probe gave it, with its value.
        const std::string who = call != "DllMain" && story.loaded && !story.last_call.empty() ? story.last_call : call;
        detail = at_load(call) + who + " crashed" + when(call) + (paren == std::string::npos ? "" : rest.substr(paren));
    } else if (starts_with(report, "module hung: ")) {
        const std::string rest = report.substr(13);
        const std::string call = rest.substr(0, rest.find(" did not return"));
        rule = rule_of_call(call, story);
        detail = at_load(call) + call + when(call) + rest.substr(call.size());
    } else if (!report.empty()) {
        detail = "its check ended as " + report;
    } else {
        if (!story.last_call.empty()) rule = rule_of_call(story.last_call, story);
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
        detail = "its check ended without a word, with exit status " +
                 (status < 256 ? std::to_string(status) : std::string(code)) +
                 (story.last_call.empty() ? "" : " (in " + story.last_call + ")");
    }
    f.add({severity::error, rule, detail});
    if (const std::string after = rules_after(rule); !after.empty())
        f.add({severity::warning, "not-checked",
               after + ": not run, as " +
                   (rule == "file" ? "the module cannot be read past its file error"
                                   : "its check ended at its " + rule + " error")});
}

// A child's lines into the module's findings; err gets what the module
// wrote to standard error.
findings read_child(const std::string& path, child_process& child, bool stopped, DWORD silence_limit,
                    std::ostream& err) {
    findings f(printable(path), true);
    child_story story;
    for (const std::string& line : lines_of(child.out)) {
        if (starts_with(line, "F ") && line.size() > 4) {
            const std::size_t rule_end = line.find(' ', 4);
            const std::string rule = line.substr(4, rule_end == std::string::npos ? std::string::npos : rule_end - 4);
            const std::string detail = rule_end == std::string::npos ? "" : unescaped(line.substr(rule_end + 1));
            f.add({line[2] == 'e' ? severity::error : severity::warning, rule, detail});
        } else if (starts_with(line, "P stage ")) {
            if (line.substr(8) == "loaded") story.loaded = true;
        } else if (starts_with(line, "P call ")) {
            story.last_call = unescaped(line.substr(7));
        } else if (line == "E") {
            story.complete = true;
        }
    }
    std::vector<std::string> err_lines = lines_of(child.err);
    if (!story.complete) add_ending(f, story, err_lines, child.exit_status(), stopped, silence_limit);
    for (const auto& l : err_lines) err << l << "\n";
    err.flush();
    return f;
}

}  // namespace

int check_module_for_parent(const std::string& path, std::ostream& out) {
    findings f(printable(path), true);
    f.on_finding = [&out](const finding& x) {
        out << "F " << (x.level == severity::error ? 'e' : 'w') << ' ' << x.rule << ' ' << escaped(x.detail) << '\n'
            << std::flush;
    };
    f.on_progress = [&out](const char* kind, const std::string& what) {
        out << "P " << kind << ' ' << escaped(what) << '\n' << std::flush;
    };
    check_module(std::move(f), path, true);
    out << "E\n" << std::flush;
    return 0;
}

std::vector<findings> check_in_processes(const std::vector<std::string>& paths, unsigned jobs_wanted,
                                         std::ostream& err) {
    const std::wstring program = own_program();
    const DWORD timeout = callback_timeout();
    const DWORD silence_limit = timeout + silence_margin_ms;
    // As many as one wait can watch.
    const std::size_t jobs = std::clamp<std::size_t>(jobs_wanted, 1, MAXIMUM_WAIT_OBJECTS);
    std::vector<std::optional<findings>> results(paths.size());
    // Standard error is handed on module by module, in the order given.
    std::vector<std::string> held_err(paths.size());
    std::size_t shown = 0;
    const auto show_ready = [&] {
        for (; shown < results.size() && results[shown]; ++shown) err << held_err[shown], held_err[shown].clear();
        err.flush();
    };

    struct running {
        std::size_t index;
        std::unique_ptr<child_process> child;
        DWORD heard = 0;  // when it last wrote anything
    };
    std::vector<running> active;
    std::size_t next = 0;
    while (next < paths.size() || !active.empty()) {
        while (active.size() < jobs && next < paths.size()) {
            const std::size_t i = next++;
            try {
                active.push_back({i, std::make_unique<child_process>(
                                         program, std::vector<std::string>{"--callback-timeout", std::to_string(timeout),
                                                                           "check", "--child-report", paths[i]}),
                                  GetTickCount()});
            } catch (const host_error& e) {
                findings f(printable(paths[i]), true);
                f.add({severity::error, "file", std::string("cannot be checked: ") + e.what()});
                results[i] = std::move(f);
            }
        }
        std::vector<HANDLE> handles;
        for (const auto& r : active) handles.push_back(r.child->handle());
        if (!handles.empty()) WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, 20);
        const DWORD now = GetTickCount();
        for (auto it = active.begin(); it != active.end();) {
            child_process& c = *it->child;
            if (c.collect()) it->heard = now;
            const bool ended = c.ended();
            const bool silent = !ended && now - it->heard > silence_limit;
            if (!ended && !silent) {
                ++it;
                continue;
            }
            if (silent) c.stop(exit_module_hung);
            std::ostringstream child_err;
            results[it->index] = read_child(paths[it->index], c, silent, silence_limit, child_err);
            held_err[it->index] = child_err.str();
            it = active.erase(it);
        }
        show_ready();
    }
    std::vector<findings> out;
    for (auto& r : results) out.push_back(std::move(*r));
    return out;
}

}  // namespace gauge_host
