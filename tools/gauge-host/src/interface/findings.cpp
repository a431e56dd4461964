/*
 * Holds the table of rules a module is judged by, and the paths by which a finding is reported. In
 * stopping mode an error throws host_error at once and a warning is dropped. In collecting mode
 * both are stored and handed to on_finding. fatal records like an error and then throws
 * checking_stopped, so a collecting check ends there.
 */
#include "interface/findings.h"

#include <algorithm>

#include "support/errors.h"

namespace gauge_host {

namespace {

// rules() returns this array as it stands, so its order is the listing order; each name is the
// string a finding carries as its rule.
const rule all_rules[] = {
    {"file", "an i386 PE DLL that Windows loads from its full path"},
    {"relocations", "base relocations, so the module loads at any address"},
    {"exports", "exactly Linkage and ImportTable exported by name, both data"},
    {"imports", "imports only from system DLLs"},
    {"static-init", "no static constructors or destructors of its own"},
    {"linkage", "Linkage readable, LINK_VERSION, gauge header list ended by a null pointer"},
    {"import-table", "ImportTable ended by an entry with id 0"},
    {"gauge-header", "GAUGE_HEADER_VERSION, an element list"},
    {"gauge-name", "a readable ASCII gauge name, the file name without extension"},
    {"element-tree", "elements readable, of known types, reached once, no cycles"},
    {"bitmap", "every bitmap id an RT_BITMAP, uncompressed 8-bit palette or 24-bit"},
    {"needle", "at least two calibration entries, rising in value, at distinct points"},
    {"icon", "an icon count, the select switch type, every image"},
    {"moving-image", "a strip larger than its window along each axis it travels"},
    {"string", "a readable font name, a positive text box"},
    {"gauge-size", "a gauge this host can draw"},
    {"element-box", "what an element draws lies inside the gauge"},
    {"mouse-list", "ended by MOUSE_RECT_EOL, known types, parents balanced"},
    {"mouse-box", "mouse boxes with no negative size, inside the gauge"},
    {"mouse-area", "every child area does something: a mouse function or an event id"},
    {"mouse-overlap", "child areas for the same button do not overlap"},
    {"tooltip", "a tooltip, readable"},
    {"value-callback", "value callbacks return in time, pop their argument, keep registers, "
                       "stay within text_capacity, for any value"},
    {"mouse-function", "mouse functions return in time, pop their arguments, keep registers, "
                       "for every mouse flag"},
    {"lifecycle", "the lifecycle callback through initialise, updates and kill"},
};

}  // namespace

std::span<const rule> rules() { return all_rules; }

void findings::note(severity level, const char* rule, const std::string& detail) {
    all_.push_back({level, rule, detail});
    // on_finding is given the stored copy after it is appended, so a callback that relays it
    // outward has it before fatal's throw that may follow.
    if (on_finding) on_finding(all_.back());
}

void findings::error(const char* rule, const std::string& detail) {
    // In stopping mode the finding is never stored; the message is the path, a colon and the
    // detail.
    if (!collect_) throw host_error(path_ + ": " + detail);
    note(severity::error, rule, detail);
}

void findings::warning(const char* rule, const std::string& detail) {
    if (collect_) note(severity::warning, rule, detail);
}

void findings::fatal(const char* rule, const std::string& detail) {
    // In stopping mode error has already thrown host_error, so checking_stopped is reached only
    // when collecting.
    error(rule, detail);
    throw checking_stopped{};
}

std::size_t findings::error_count() const {
    return std::size_t(std::count_if(all_.begin(), all_.end(),
                                     [](const finding& f) { return f.level == severity::error; }));
}

}  // namespace gauge_host
