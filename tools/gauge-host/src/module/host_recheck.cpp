// The snapshot held against the module after every call: the fields a
// module may change (image flags, its own variables' values, user data)
// are left alone; any other change is reported against the call that
// was running, and the module is not called again.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "module/host.h"
#include "support/display.h"
#include "support/errors.h"

namespace gauge_host {

namespace {

// One field to compare between a snapshot and the live record: where it lies in the record, how
// many bytes it spans, and the name used in the report. Fields are compared as raw bytes, so any
// member left off the lists below may change without a report.
struct field {
    std::size_t offset, size;
    const char* name;
};

// offsetof accepts nested designators such as source_var.id or source_var[0].id. The operand of
// sizeof is never evaluated, so the null pointer is not dereferenced.
#define FIELD(T, m) field{offsetof(T, m), sizeof(((T*)nullptr)->m), #m}

// Header fields every element shares. Image flags, variable values and user data are absent from
// every list here, which is what leaves them free for the module to change.
const field header_fields[] = {
    FIELD(ELEMENT_HEADER, element_type), FIELD(ELEMENT_HEADER, resource_id), FIELD(ELEMENT_HEADER, position),
    FIELD(ELEMENT_HEADER, offset),       FIELD(ELEMENT_HEADER, next_elements),
};
// Only the variable's id is compared, never its value, since the value is among what the module
// may write.
const field needle_fields[] = {
    FIELD(ELEMENT_NEEDLE, source_var.id), FIELD(ELEMENT_NEEDLE, update_cb), FIELD(ELEMENT_NEEDLE, nonlinearity),
    FIELD(ELEMENT_NEEDLE, nonlinearity_count),
};
const field string_fields[] = {
    FIELD(ELEMENT_STRING, source_var[0].id), FIELD(ELEMENT_STRING, source_var[1].id),
    FIELD(ELEMENT_STRING, source_var[2].id), FIELD(ELEMENT_STRING, box_width),
    FIELD(ELEMENT_STRING, box_height),       FIELD(ELEMENT_STRING, fore_color),
    FIELD(ELEMENT_STRING, back_color),       FIELD(ELEMENT_STRING, font_name),
    FIELD(ELEMENT_STRING, font_weight),      FIELD(ELEMENT_STRING, font_charset),
    FIELD(ELEMENT_STRING, font_size),        FIELD(ELEMENT_STRING, draw_text_flags),
    FIELD(ELEMENT_STRING, update_cb),
};
const field icon_fields[] = {
    FIELD(ELEMENT_ICON, source_var.id), FIELD(ELEMENT_ICON, update_cb), FIELD(ELEMENT_ICON, switch_type),
    FIELD(ELEMENT_ICON, icon_count),
};
const field moving_fields[] = {
    FIELD(ELEMENT_MOVING_IMAGE, source_var_x.id), FIELD(ELEMENT_MOVING_IMAGE, x_range),
    FIELD(ELEMENT_MOVING_IMAGE, update_x_cb),     FIELD(ELEMENT_MOVING_IMAGE, source_var_y.id),
    FIELD(ELEMENT_MOVING_IMAGE, y_range),         FIELD(ELEMENT_MOVING_IMAGE, update_y_cb),
};
const field gauge_fields[] = {
    FIELD(GAUGEHDR, gauge_header_version), FIELD(GAUGEHDR, gauge_name), FIELD(GAUGEHDR, elements_list),
    FIELD(GAUGEHDR, mouse_rect),           FIELD(GAUGEHDR, gauge_callback),
};
const field linkage_fields[] = {
    FIELD(GAUGESLINKAGE, module_init), FIELD(GAUGESLINKAGE, module_deinit), FIELD(GAUGESLINKAGE, module_version),
    FIELD(GAUGESLINKAGE, gauge_header_ptr),
};
const field mouse_fields[] = {
    FIELD(MOUSERECT, rect_type),   FIELD(MOUSERECT, relative_box), FIELD(MOUSERECT, cursor),
    FIELD(MOUSERECT, mouse_flags), FIELD(MOUSERECT, event_id),     FIELD(MOUSERECT, mouse_function),
    FIELD(MOUSERECT, tooltip_text), FIELD(MOUSERECT, tooltip_args),
};

#undef FIELD

// Element types other than these four get an empty list, so only their shared header is compared.
std::span<const field> type_fields(UINT32 type) {
    switch (type) {
    case ELEMENT_TYPE_NEEDLE: return needle_fields;
    case ELEMENT_TYPE_STRING: return string_fields;
    case ELEMENT_TYPE_ICON: return icon_fields;
    case ELEMENT_TYPE_MOVING_IMAGE: return moving_fields;
    default: return {};
    }
}

// The first field of fields that differs between the two records, with
// its old and new value where it is a 32-bit number.
std::string changed_field(std::span<const field> fields, const void* was, const void* now) {
    for (const field& f : fields) {
        const auto* a = static_cast<const unsigned char*>(was) + f.offset;
        const auto* b = static_cast<const unsigned char*>(now) + f.offset;
        if (std::equal(a, a + f.size, b)) continue;
        std::string s = f.name;
        if (f.size == 4) {
            std::uint32_t x, y;
            std::memcpy(&x, a, 4), std::memcpy(&y, b, 4);
            s += " from " + std::to_string(x) + " to " + std::to_string(y);
        }
        return s;
    }
    return {};
}

}  // namespace

// Compares the live linkage, gauge header, elements and mouse records against the snapshot fields
// kept on module_host. Each difference goes to fault, naming the call: `after` if given, else
// call_context(), else "the module".
void module_host::recheck(const std::string& after) {
    // Lives until recheck returns, so every read below runs within it.
    const readability_scope one_pass;
    auto changed = [this, &after](const std::string& what) {
        std::string call = after.empty() ? call_context() : after;
        fault((call.empty() ? std::string("the module") : call) + " changed " + what);
    };
    GAUGESLINKAGE linkage;
    if (!read_record(linkage_address_, linkage)) changed("Linkage: it can no longer be read");
    if (auto f = changed_field(linkage_fields, &linkage_, &linkage); !f.empty()) changed("Linkage's " + f);
    GAUGEHDR gauge;
    if (!read_record(gauge_address_, gauge)) changed("the gauge header: it can no longer be read");
    if (auto f = changed_field(gauge_fields, &gauge_, &gauge); !f.empty()) changed("the gauge header's " + f);
    ELEMENT_HEADER* root = nullptr;
    // The element list pointer is re-read through the snapshot header's elements_list, so a change
    // of the array slot is caught even if the header field itself still matches.
    if (!read_record(gauge_.elements_list, root) || root != root_) changed("the gauge's element list");
    // Compared by content, and only when the gauge had a name pointer at snapshot time.
    if (gauge_.gauge_name && !holds_string(gauge_.gauge_name, gauge_name_)) changed("the gauge's name");

    // One buffer for all elements. Each e.record_size must not exceed sizeof(element_record),
    // since that many bytes are copied into it.
    element_record now;
    for (const element_state& e : elements_) {
        // Named only when something is wrong: this runs many times a frame.
        const auto who = [&e] {
            return "element #" + std::to_string(e.number) + " (" + element_type_name(e.record.header.element_type) +
                   ")";
        };
        if (!readable(e.header, e.record_size)) changed(who() + ": it can no longer be read");
        // The next update writes the values there: a record made
        // read-only is the call's fault, not a crash of the host's.
        if (!writable(e.header, e.record_size))
            changed(who() + ": it can no longer be written, and the host hands it its values there");
        std::memcpy(&now, e.header, e.record_size);
        std::string f = changed_field(header_fields, &e.record, &now);
        // Type-specific fields are compared only when the header matched, so each element gets one
        // report for its record.
        if (f.empty()) f = changed_field(type_fields(e.record.header.element_type), &e.record, &now);
        if (!f.empty()) changed(who() + "'s " + f);
        for (std::size_t i = 0; i < e.next.size(); ++i) {
            ELEMENT_HEADER* n = nullptr;
            // Uses the snapshot's next_elements, not the live one; a moved array pointer is
            // already reported by the header comparison.
            if (!read_record(e.record.header.next_elements + i, n) || n != e.next[i])
                changed(who() + "'s next-element list");
        }
        if (!e.calibration.empty()) {
            const NONLINEARITY* live = e.record.needle.nonlinearity;
            if (!readable(live, e.calibration.size() * sizeof(NONLINEARITY)))
                changed(who() + "'s calibration table: it can no longer be read");
            // The value is compared bytewise with memcmp rather than with ==. An unchanged NaN
            // then still matches, while a switch between 0.0 and -0.0 is reported.
            for (std::size_t i = 0; i < e.calibration.size(); ++i)
                if (live[i].point.x != e.calibration[i].point.x || live[i].point.y != e.calibration[i].point.y ||
                    std::memcmp(&live[i].value, &e.calibration[i].value, sizeof(double)) != 0)
                    changed(who() + "'s calibration entry " + std::to_string(i + 1));
        }
        if (e.record.header.element_type == ELEMENT_TYPE_STRING && e.record.string.font_name &&
            !holds_string(e.record.string.font_name, e.font_name))
            changed(who() + "'s font name");
    }

    MOUSERECT r;
    for (std::size_t i = 0; i < mouse_records_.size(); ++i) {
        const mouse_record& m = mouse_records_[i];
        const auto who = [i] { return "mouse record " + std::to_string(i + 1); };
        // Records are numbered from 1 in messages, unlike the element numbers, which come from
        // e.number.
        if (!read_record(gauge_.mouse_rect + i, r)) changed(who() + ": it can no longer be read");
        if (auto f = changed_field(mouse_fields, &m.record, &r); !f.empty()) changed(who() + "'s " + f);
        if (m.has_tooltip_text && !holds_string(r.tooltip_text, m.tooltip_text)) changed(who() + "'s tooltip text");
        for (std::size_t k = 0; k < m.tooltip_args.size(); ++k) {
            MOUSE_TOOLTIP_ARG a;
            const tooltip_arg& t = m.tooltip_args[k];
            // The format pointer itself must be unchanged. Its text is compared only where it
            // could be read when the snapshot was taken.
            if (!read_record(r.tooltip_args + k, a) || a.token != t.token || a.format != t.format_address ||
                (t.readable && !holds_string(a.format, t.format)))
                changed(who() + "'s tooltip argument " + std::to_string(k + 1));
        }
    }
    // A list read up to other data has no end record to compare.
    if (mouse_list_ended_ && !mouse_records_.empty()) {
        // The record just past the last one must still be an end record.
        if (!read_record(gauge_.mouse_rect + mouse_records_.size(), r) || r.rect_type != MOUSE_RECT_EOL)
            changed("the mouse list's end record");
    }
}

}  // namespace gauge_host
