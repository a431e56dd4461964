// Mouse handling: the mouse list read and checked, the areas a button
// reaches, their calls, and what hovering shows.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "interface/rules.h"
#include "module/host.h"
#include "module/host_binding.h"
#include "support/display.h"
#include "support/errors.h"

namespace gauge_host {

namespace {

// An all-zero box stands for the whole gauge: checks skip it, and call_area passes the point
// unchanged.
bool whole_gauge(const PIXBOX& b) { return b.x == 0 && b.y == 0 && b.w == 0 && b.h == 0; }

std::string box_text(const PIXBOX& b) {
    return std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.w) + ", " +
           std::to_string(b.h);
}

// A tooltip argument's value as its format prints it: an integer format
// never sees a value it cannot hold.
std::string format_argument(const tooltip_arg& a, double v) {
    // "?" is what an unreadable format prints.
    char buf[64] = "?";
    if (!a.readable) return buf;
    switch (classify_tooltip_format(a.format.c_str())) {
    case tooltip_format::floating: std::snprintf(buf, sizeof buf, a.format.c_str(), v); break;
    case tooltip_format::integer: {
        // NaN becomes 0; other values are truncated toward zero and clamped. For example, -2.7
        // gives -2, and 3e10 gives 2147483647.
        const double held = std::isnan(v) ? 0.0 : std::clamp(std::trunc(v), -2147483648.0, 2147483647.0);
        std::snprintf(buf, sizeof buf, a.format.c_str(), int(held));
        break;
    }
    // Any other format is printed as literal text through "%s", so no conversion reads an argument
    // it was not given.
    default: std::snprintf(buf, sizeof buf, "%s", a.format.c_str()); break;
    }
    return buf;
}

// Why a record cannot be one a module wrote as a mouse record, or "": a
// type beyond the known ones, or a box out of all reason (a box that is
// merely outside the gauge or of negative size is the mouse-box rule's).
std::string not_a_mouse_record(const MOUSERECT& r) {
    // Type values below MOUSE_RECT_USER pass this test; only the box limits remain to be checked.
    if (r.rect_type > MOUSE_RECT_USER) return "unknown type " + std::to_string(r.rect_type);
    const PIXBOX& b = r.relative_box;
    auto wild = [](SINT32 v) { return v < -max_coordinate || v > max_coordinate; };
    if (wild(b.x) || wild(b.y) || wild(b.w) || wild(b.h))
        return "box " + box_text(b) + " lies beyond " + std::to_string(max_coordinate) + " pixels";
    return "";
}

}  // namespace

FLAGS32 single_flag(mouse_button b) {
    // Any other button is treated as the left one.
    switch (b) {
    case mouse_button::right: return MOUSE_RIGHTSINGLE;
    case mouse_button::middle: return MOUSE_MIDDLESINGLE;
    default: return MOUSE_LEFTSINGLE;
    }
}

FLAGS32 release_flag(mouse_button b) {
    switch (b) {
    case mouse_button::right: return MOUSE_RIGHTRELEASE;
    case mouse_button::middle: return MOUSE_MIDDLERELEASE;
    default: return MOUSE_LEFTRELEASE;
    }
}

void module_host::read_mouse_list() {
    // Without a mouse_rect the gauge has no mouse records at all.
    if (!gauge_.mouse_rect) return;
    for (std::size_t i = 0;; ++i) {
        mouse_record m;
        // The limit is tested before each read, so at most max_mouse_records records are read.
        if (i == max_mouse_records)
            findings_->fatal("mouse-list",
                             "more than " + std::to_string(max_mouse_records) + " mouse records (the limit)");
        // A record that cannot be read before the end record is fatal, not an error.
        if (!read_record(gauge_.mouse_rect + i, m.record))
            findings_->fatal("mouse-list", "mouse list has no end record (MOUSE_RECT_EOL)");
        const MOUSERECT& r = m.record;
        if (r.rect_type == MOUSE_RECT_EOL) {
            mouse_list_ended_ = true;
            break;
        }
        const std::string record = "mouse record " + std::to_string(i + 1);
        // What follows the last record when the end record is missing is
        // other data, and reads as a record no initialiser makes: say so,
        // rather than list what that data means as a record.
        if (const std::string odd = not_a_mouse_record(r); !odd.empty()) {
            // The first record that fails is not kept, and neither is anything after it. The list
            // then stops there without mouse_list_ended_ being set.
            findings_->error("mouse-list", i == 0 ? record + " is not a mouse record (" + odd +
                                                        "): does mouse_rect point at the mouse list?"
                                                  : record + " is not a mouse record (" + odd +
                                                        "): the list seems to lack its end record (MOUSE_RECT_EOL) "
                                                        "after mouse record " + std::to_string(i) +
                                                        ", the last good one");
            break;
        }
        // Tooltip text and arguments are read only for user records.
        if (r.rect_type == MOUSE_RECT_USER && r.tooltip_text) {
            if (const auto text = read_string(r.tooltip_text)) {
                m.tooltip_text = *text;
                m.has_tooltip_text = true;
            } else {
                findings_->error("tooltip", record + ": tooltip text cannot be read");
            }
        }
        if (r.rect_type == MOUSE_RECT_USER && r.tooltip_args) {
            for (const MOUSE_TOOLTIP_ARG* a = r.tooltip_args;; ++a) {
                MOUSE_TOOLTIP_ARG arg;
                const bool too_long = m.tooltip_args.size() == max_tooltip_args;
                if (too_long || !read_record(a, arg)) {
                    findings_->error("tooltip", record + (too_long ? ": more than " + std::to_string(max_tooltip_args) +
                                                                         " tooltip arguments (the limit)"
                                                                   : std::string(": tooltip argument list has no all-zero end")));
                    break;
                }
                // The all-zero entry ends the argument list and is not kept.
                if (arg.token == 0 && arg.format == nullptr) break;
                tooltip_arg t{arg.token, arg.format, {}, false};
                // A format read as up to 64 characters that cannot be read keeps its argument with
                // readable false. It still counts for placeholder numbering and prints "?".
                if (const auto f = read_string(arg.format, 64)) t.format = *f, t.readable = true;
                else findings_->error("tooltip", record + ": tooltip argument " +
                                                     std::to_string(m.tooltip_args.size() + 1) +
                                                     ": its format cannot be read");
                m.tooltip_args.push_back(std::move(t));
            }
        }
        // The two lists are pushed together, so index i names the same record in both.
        mouse_list_.push_back(r);
        mouse_records_.push_back(std::move(m));
    }
}

void module_host::check_mouse_list() {
    int open = 0;
    bool any_tooltip = false;
    for (std::size_t i = 0; i < mouse_list_.size(); ++i) {
        const MOUSERECT& r = mouse_list_[i];
        const std::string record = "mouse record " + std::to_string(i + 1);
        if (r.rect_type == MOUSE_RECT_PARENT) ++open;
        // The decrement runs even when the count was 0, which is why it is reset. For example,
        // PARENT, END_PARENT, END_PARENT reports the second END_PARENT and leaves open at 0.
        if (r.rect_type == MOUSE_RECT_END_PARENT && open-- == 0) {
            findings_->error("mouse-list", record + " ends a group that was never opened");
            open = 0;
        }
        if (r.rect_type == MOUSE_RECT_USER && mouse_records_[i].has_tooltip_text) {
            any_tooltip = true;
            check_placeholders(i);
        }
        // Group ends and whole-gauge boxes have no box of their own to check.
        if (r.rect_type == MOUSE_RECT_END_PARENT || r.rect_type > MOUSE_RECT_USER || whole_gauge(r.relative_box))
            continue;
        const PIXBOX& b = r.relative_box;
        // Only the first matching problem is reported. The sums are taken in long long so that x +
        // w cannot overflow.
        if (b.w < 0 || b.h < 0)
            findings_->error("mouse-box", record + ": box " + box_text(b) + " has a negative size");
        else if (b.x < -max_coordinate || b.x > max_coordinate || b.y < -max_coordinate || b.y > max_coordinate ||
                 b.w > max_coordinate || b.h > max_coordinate)
            findings_->error("mouse-box", record + ": box " + box_text(b) + " lies beyond " +
                                              std::to_string(max_coordinate) + " pixels");
        else if (b.x < 0 || b.y < 0 || (long long)b.x + b.w > size_.x || (long long)b.y + b.h > size_.y)
            findings_->warning("mouse-box", record + ": box " + box_text(b) + " reaches beyond the gauge's " +
                                                std::to_string(size_.x) + " x " + std::to_string(size_.y));
        // Only child areas are checked for actions and overlap.
        if (r.rect_type != MOUSE_RECT_CHILD) continue;
        if (!r.mouse_function && !r.event_id)
            findings_->warning("mouse-area", record + ": a child area with neither a mouse function nor an event id");
        else if (!r.mouse_flags)
            findings_->warning("mouse-area", record + ": a child area that answers no mouse action (flags 0)");
        // Earlier children count only if they share at least one mouse flag. The edges are strict,
        // so boxes that merely touch do not overlap, and only the first overlap per record is
        // reported.
        for (std::size_t j = 0; j < i; ++j) {
            const MOUSERECT& o = mouse_list_[j];
            if (o.rect_type != MOUSE_RECT_CHILD || !(o.mouse_flags & r.mouse_flags) || whole_gauge(o.relative_box))
                continue;
            const PIXBOX& c = o.relative_box;
            if ((long long)b.x < (long long)c.x + c.w && (long long)c.x < (long long)b.x + b.w &&
                (long long)b.y < (long long)c.y + c.h && (long long)c.y < (long long)b.y + b.h) {
                findings_->warning("mouse-overlap", record + " overlaps mouse record " + std::to_string(j + 1) +
                                                        " for the same button; the earlier one takes the click");
                break;
            }
        }
    }
    if (open > 0) findings_->error("mouse-list", "the mouse list ends with " + std::to_string(open) +
                                                     " group(s) still open (MOUSE_RECT_PARENT without END_PARENT)");
    if (!mouse_list_.empty() && !any_tooltip) findings_->warning("tooltip", "the mouse list has no tooltip");
}

void module_host::check_placeholders(std::size_t user_record) {
    const mouse_record& m = mouse_records_[user_record];
    const std::string& text = m.tooltip_text;
    for (std::size_t p = 0; p < text.size(); ++p) {
        tooltip_placeholder h;
        if (!tooltip_placeholder_at(text, p, h)) continue;
        // The placeholder's argument is counted from 1, as mouse_tooltip indexes args[h.argument -
        // 1].
        if (h.argument > m.tooltip_args.size()) {
            findings_->warning("tooltip", "mouse record " + std::to_string(user_record + 1) + ": tooltip " +
                                              "\"" + printable(text) + "\" shows " + text.substr(h.at, h.length) + " as it is: " +
                                              (m.tooltip_args.empty() ? std::string("it has no arguments")
                                                                      : "it has " + std::to_string(m.tooltip_args.size()) +
                                                                            " argument(s)"));
            // One warning per record is enough; the rest of the text is not scanned.
            return;
        }
        // Skips over the rest of the placeholder so that its characters are not scanned again.
        p += h.length - 1;
    }
}

int module_host::call_area(int area, PIXPOINT point, FLAGS32 flags) {
    const calling_into answering(this);
    const MOUSERECT& r = mouse_list_[std::size_t(area)];
    // A box is addressed relative to its own corner. For example, point (50,40) in a box at
    // (30,20) gives (20,20).
    PIXPOINT relative = whole_gauge(r.relative_box) ? point
                                                    : PIXPOINT{point.x - r.relative_box.x, point.y - r.relative_box.y};
    if (r.mouse_function) {
        const module_call callback("mouse function of mouse record", area + 1);
        // The function gets a pointer to the relative point together with the flags.
        call_module(reinterpret_cast<const void*>(r.mouse_function), {word(&relative), flags}, false);
        recheck();
    }
    if (r.event_id) trigger_key_event(r.event_id, 0);
    // Always reports one call, even for an area with neither a function nor an event id.
    return 1;
}

module_host::mouse_result module_host::press(PIXPOINT point, mouse_button b) {
    mouse_result result;
    result.area = hit_test(mouse_list_, point, single_flag(b), size_);
    if (result.area >= 0) result.calls = call_area(result.area, point, single_flag(b));
    return result;
}

module_host::mouse_result module_host::repeat(PIXPOINT point, mouse_button b) {
    mouse_result result;
    result.area = hit_test(mouse_list_, point, single_flag(b), size_);
    // Held buttons reach only areas marked MOUSE_DOWN_REPEAT, and those get the single flag
    // together with MOUSE_DOWN_REPEAT.
    if (result.area >= 0 && (mouse_list_[std::size_t(result.area)].mouse_flags & MOUSE_DOWN_REPEAT))
        result.calls = call_area(result.area, point, single_flag(b) | MOUSE_DOWN_REPEAT);
    return result;
}

module_host::mouse_result module_host::release(PIXPOINT point, mouse_button b) {
    mouse_result result;
    // The area is found with the button's release flag, not its single-click flag.
    result.area = hit_test(mouse_list_, point, release_flag(b), size_);
    if (result.area >= 0) result.calls = call_area(result.area, point, release_flag(b));
    return result;
}

std::string module_host::mouse_tooltip(std::size_t user_record) const {
    // .at() throws for an index past the records.
    const mouse_record& m = mouse_records_.at(user_record);
    if (!m.has_tooltip_text) return {};
    std::vector<std::string> args;
    // The arguments are formatted from the tokens' current values each time a tooltip is shown.
    for (const auto& a : m.tooltip_args) args.push_back(format_argument(a, token(a.token)));
    std::string out;
    const std::string& text = m.tooltip_text;
    for (std::size_t p = 0; p < text.size(); ++p) {
        tooltip_placeholder h;
        // A placeholder beyond the arguments is copied as written, the same case
        // check_placeholders() warns about.
        if (tooltip_placeholder_at(text, p, h) && h.argument <= args.size()) {
            out += args[h.argument - 1];
            p += h.length - 1;
            continue;
        }
        out += text[p];
    }
    return out;
}

module_host::hover_result module_host::hover(PIXPOINT point) const {
    hover_result result;
    // Groups nest: the deepest open group holding the point gives the
    // tooltip, and its parent record the cursor where no area does.
    std::vector<bool> open;  // whether each open group holds the point
    int best_user = -1, best_user_depth = -1, best_parent = -1, best_parent_depth = -1;
    for (std::size_t i = 0; i < mouse_list_.size(); ++i) {
        const MOUSERECT& r = mouse_list_[i];
        const int depth = int(open.size());
        // At top level every record is inside. Within a group, only the innermost group's own
        // result counts, and a group opened outside the point never holds it.
        const bool inside = open.empty() || open.back();
        switch (r.rect_type) {
        case MOUSE_RECT_PARENT: {
            const bool holds = inside && box_holds(r.relative_box, point, size_);
            // Only a deeper group replaces the best one, so between groups of equal depth the
            // first one found wins.
            if (holds && depth > best_parent_depth) best_parent = int(i), best_parent_depth = depth;
            open.push_back(holds);
            break;
        }
        case MOUSE_RECT_USER:
            if (inside && box_holds(r.relative_box, point, size_) && depth > best_user_depth)
                best_user = int(i), best_user_depth = depth;
            break;
        case MOUSE_RECT_END_PARENT:
            // An END_PARENT with no open group is ignored.
            if (!open.empty()) open.pop_back();
            break;
        case MOUSE_RECT_CHILD:
            // A child is found by its box alone, outside the group tracking and without any button
            // flag. The first child that holds the point is taken.
            if (result.area < 0 && box_holds(r.relative_box, point, size_)) result.area = int(i);
            break;
        default: break;
        }
    }
    // The cursor comes from the child area, otherwise from the deepest group holding the point;
    // with neither, it keeps its default.
    if (result.area >= 0)
        result.cursor = mouse_list_[std::size_t(result.area)].cursor;
    else if (best_parent >= 0)
        result.cursor = mouse_list_[std::size_t(best_parent)].cursor;
    // A user record whose text could not be read gives no tooltip.
    if (best_user >= 0 && mouse_records_[std::size_t(best_user)].has_tooltip_text) {
        result.has_tooltip = true;
        result.tooltip = mouse_tooltip(std::size_t(best_user));
    }
    return result;
}

}  // namespace gauge_host
