/*
 * Prints the inspect listing of a loaded module in a fixed order: linkage, import table, gauge
 * header, each element with its fields and needle calibration, the mouse list, then the bitmaps. A
 * marks object gathers the findings up front and gives each a place taken from the start of its
 * detail text. As the listing reaches an element, calibration entry or mouse record, the findings
 * placed there print under it. After each section, the findings whose rule belongs to that section
 * print. Each finding prints once, at the first place that asks for it, and whatever no place took
 * ends the listing under Other findings.
 */
#include "check/inspect.h"

#include <cstdlib>

#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <vector>

#include "draw/text.h"
#include "interface/names.h"
#include "interface/rules.h"
#include "support/display.h"
#include "support/numbers.h"

namespace gauge_host {

namespace {

// A row as printf writes it, however long it is: never cut.
template <typename... A>
std::string formatted(const char* format, A... args) {
    // With a null buffer and size 0, snprintf writes nothing and returns the length the text
    // needs, not counting the terminating null. A negative result, a format error, leaves the
    // string empty.
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string s(n > 0 ? std::size_t(n) : 0, '\0');
    // The size passed is one more than the string's length, which leaves room for the terminating
    // null that snprintf always writes, so all n characters land in s.
    if (n > 0) std::snprintf(s.data(), s.size() + 1, format, args...);
    return s;
}

// A pointer prints as 0x and eight upper-case hex digits of the address converted to unsigned; a
// null pointer prints as null.
std::string ptr(const void* p) {
    if (!p) return "null";
    char buf[16];
    // Sixteen bytes hold the ten characters that "0x%08X" gives for a 32-bit unsigned, plus the
    // null.
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(reinterpret_cast<std::uintptr_t>(p)));
    return buf;
}

// A module's string prints quoted through printable, or as null, or as (unreadable) when
// read_string yields nothing for the pointer.
std::string str(const char* s) {
    if (!s) return "null";
    const auto text = read_string(s);
    if (!text) return "(unreadable)";
    return "\"" + printable(*text) + "\"";
}

std::string pt(PIXPOINT p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

std::string box(const PIXBOX& b) {
    // An all-zero box prints as "whole gauge"; any other box prints as x, y, w, h.
    if (b.x == 0 && b.y == 0 && b.w == 0 && b.h == 0) return "whole gauge";
    return std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.w) + ", " +
           std::to_string(b.h);
}

// Image flags print as two hex digits, followed by the names of the set flags in parentheses when
// flag_names finds any.
std::string image_flags(FLAGS32 f) {
    const std::string names = flag_names(image_flag_names, f);
    return names.empty() ? hex(f, 2) : hex(f, 2) + " (" + names + ")";
}

// Mouse flags use eight hex digits, and the names follow after a space without parentheses.
std::string mouse_flags(FLAGS32 f) {
    const std::string names = flag_names(mouse_flag_names, f);
    return names.empty() ? hex(f, 8) : hex(f, 8) + " " + names;
}

std::string var(const MODULE_VAR& v) {
    // A token id of 0 prints none; any other id prints with its binding and its current value.
    return v.id ? "token " + std::to_string(v.id) + " (binding " + std::to_string(v.binding) +
                      ", value " + number(v.value) + ")"
                : "none";
}

std::string colour(RGB32 c) {
    // The low byte prints first: 0x00336699 gives RGB(153, 102, 51).
    return hex(c, 8) + " RGB(" + std::to_string(c & 0xFF) + ", " + std::to_string((c >> 8) & 0xFF) +
           ", " + std::to_string((c >> 16) & 0xFF) + ")";
}

void field(std::ostream& out, const char* name, const std::string& value) {
    // Names are left-aligned in 24 columns after a six-space indent so that values line up; a
    // longer name pushes its value right and is not cut.
    out << "      " << std::left << std::setw(24) << name << value << "\n";
}

// Lists the key and action of each failure record from f onward. It stops at the FAILURE_NONE
// entry, at an unreadable record, or after 64 entries, whichever comes first.
std::string failures(const FAILURE_RECORD* f) {
    if (!f) return "null";
    std::string s;
    int n = 0;
    // The 64-entry cap bounds the walk over a list that has no end entry.
    for (; readable(f, sizeof *f) && n < 64; ++f, ++n) {
        if (f->key == FAILURE_NONE) break;
        s += (s.empty() ? "" : ", ") + std::string("key ") + std::to_string(f->key) + " action " +
             std::to_string(f->action);
    }
    // An empty result means the first entry was the end entry or could not be read.
    return s.empty() ? "only its end entry" : s;
}

// Where a finding stands in the listing: the element, calibration entry
// or mouse record its detail names first (0: none), else the section its
// rule belongs to.
struct place {
    // The entry number counts from 1, matching the calibration row numbers, and 0 means the
    // finding names no entry.
    int element = 0, entry = 0, mouse_record = 0;
};

// Reads the decimal digits that directly follow the first occurrence of lead, and returns 0 when
// lead is absent or no digit follows. Reading stops once n reaches 1000000, which keeps int from
// overflowing: "element #12: ..." read after "element #" gives 12.
int number_after(const std::string& text, const std::string& lead) {
    const auto at = text.find(lead);
    if (at == std::string::npos) return 0;
    int n = 0;
    for (std::size_t i = at + lead.size(); i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1000000; ++i)
        n = n * 10 + (text[i] - '0');
    return n;
}

// An element comes only from a detail that begins "element #", and a calibration entry is read
// only within such a detail. A mouse record comes only from a detail that begins "mouse record ".
// For example, "element #3: calibration entries 1 and 2 share a point" gives element 3, entry 2.
place place_of(const finding& f) {
    place p;
    if (f.detail.rfind("element #", 0) == 0) p.element = number_after(f.detail, "element #");
    if (p.element) p.entry = number_after(f.detail, "calibration entry ");
    if (p.element && !p.entry) {
        // "calibration entries 1 and 2 share a point": the later one.
        const int first = number_after(f.detail, "calibration entries ");
        if (first) p.entry = number_after(f.detail, "calibration entries " + std::to_string(first) + " and ");
    }
    if (f.detail.rfind("mouse record ", 0) == 0) p.mouse_record = number_after(f.detail, "mouse record ");
    return p;
}

// Holds each finding with its place and a shown flag. The listing calls element, mouse_record and
// rules as it reaches each spot, then calls rest last.
class marks {
public:
    explicit marks(const findings& found) {
        // Places are worked out once, and within any place the findings keep the order that
        // found.all() gives them.
        for (const finding& f : found.all()) all_.push_back({f, place_of(f), false});
    }
    // Each finding once, at the first place that asks for it.
    void element(std::ostream& out, int element, int entry, const char* indent) {
        // Entry 0 asks for the findings on the element itself, those that name no calibration
        // entry; entries 1 and up match the calibration rows.
        show(out, indent, [&](const placed& p) { return p.at.element == element && p.at.entry == entry; });
    }
    void mouse_record(std::ostream& out, int record) {
        show(out, "      ", [&](const placed& p) { return p.at.mouse_record == record; });
    }
    // Matches by rule name alone, whatever the place. A section's rules call therefore has to come
    // after its elements and records have asked, or it would take findings meant for them.
    void rules(std::ostream& out, std::initializer_list<const char*> names) {
        show(out, "  ", [&](const placed& p) {
            for (const char* n : names)
                if (p.f.rule == n) return true;
            return false;
        });
    }
    // Whatever no place took, under a heading of its own.
    void rest(std::ostream& out) {
        // The heading prints only when at least one finding is still unshown.
        for (const placed& p : all_)
            if (!p.shown) {
                out << "\nOther findings\n";
                break;
            }
        show(out, "  ", [](const placed&) { return true; });
    }
    // Searches the detail of every finding, shown or not, for part.
    bool any(const std::string& part) const {
        for (const placed& p : all_)
            if (p.f.detail.find(part) != std::string::npos) return true;
        return false;
    }

private:
    struct placed {
        finding f;
        place at;
        bool shown;
    };
    template <class Pred>
    void show(std::ostream& out, const char* indent, Pred wanted) {
        // Setting shown before printing is what stops a later place from printing the same finding
        // again; any level other than error prints as warning.
        for (placed& p : all_)
            if (!p.shown && wanted(p)) {
                p.shown = true;
                out << indent << "!! " << (p.f.level == severity::error ? "error" : "warning") << ": " << p.f.rule
                    << ": " << printable(p.f.detail, 1000) << "\n";
            }
    }
    std::vector<placed> all_;
};

}  // namespace

// Each mark call comes after the rows of its section, so per-element and per-record findings are
// taken before the section-wide rules call sees them.
void print_inspection(module_host& host, const findings& found, std::ostream& out) {
    marks mark(found);
    const GAUGESLINKAGE& l = host.linkage();
    out << "Module " << host.path() << "\n";
    // These rules concern the module file and its load, so their findings print under the module's
    // path, before any section.
    mark.rules(out, {"file", "relocations", "exports", "imports", "static-init"});
    out << "\nLinkage\n";
    field(out, "module_id", hex(l.module_id));
    field(out, "module_init", ptr(reinterpret_cast<const void*>(l.module_init)));
    field(out, "module_deinit", ptr(reinterpret_cast<const void*>(l.module_deinit)));
    field(out, "module_flags", hex(l.module_flags));
    field(out, "module_priority", std::to_string(l.module_priority));
    field(out, "module_version", hex(l.module_version, 4) + " (LINK_VERSION)");
    // Prints slots 0 through GAUGES_PER_MODULE, that is, GAUGES_PER_MODULE + 1 entries.
    for (UINT32 i = 0; i <= GAUGES_PER_MODULE; ++i)
        field(out, ("gauge_header_ptr[" + std::to_string(i) + "]").c_str(), ptr(l.gauge_header_ptr[i]));
    mark.rules(out, {"linkage"});

    out << "\nImportTable\n";
    int n = 0;
    // Walks the entries from the panels slot while each one is readable and stops after the first
    // entry with id 0, which prints as end; entries are numbered from 1.
    for (const IMPORT_ENTRY* e = &host.import_table()->panels; readable(e, sizeof *e); ++e, ++n) {
        std::string what = e->id == 0 ? "end" : e->id == IMPORT_ID_PANELS ? "PANELS" : "unknown to this host";
        // A pointer equal to this host's own PANELS is named as such; any other prints as an
        // address.
        std::string bound = e->ptr == &host.panels() ? " -> this host's PANELS" : " -> " + ptr(e->ptr);
        field(out, ("entry " + std::to_string(n + 1)).c_str(),
              "id " + hex(e->id, 2) + " " + what + (e->id ? bound : ""));
        if (e->id == 0) break;
    }
    mark.rules(out, {"import-table"});

    const GAUGEHDR& g = host.gauge();
    out << "\nGauge header\n";
    field(out, "gauge_header_version", std::to_string(g.gauge_header_version) + " (GAUGE_HEADER_VERSION)");
    // When the pointer is set, the name prints from host.gauge_name() rather than being read here.
    field(out, "gauge_name", g.gauge_name ? "\"" + printable(host.gauge_name()) + "\"" : "null");
    field(out, "elements_list", ptr(g.elements_list));
    // Pairing names with routine pointers lets one loop print all seven routines in header order.
    const struct {
        const char* name;
        GAUGE_ROUTINE r;
    } routines[] = {{"query_routine", g.query_routine},         {"install_routine", g.install_routine},
                    {"initialize_routine", g.initialize_routine}, {"update_routine", g.update_routine},
                    {"generate_routine", g.generate_routine},   {"draw_routine", g.draw_routine},
                    {"kill_routine", g.kill_routine}};
    for (const auto& r : routines) field(out, r.name, ptr(reinterpret_cast<const void*>(r.r)));
    field(out, "reserved1", std::to_string(g.reserved1));
    field(out, "size_x_mm, size_y_mm", std::to_string(g.size_x_mm) + ", " + std::to_string(g.size_y_mm));
    field(out, "parent, next", ptr(g.parent) + ", " + ptr(g.next));
    field(out, "mouse_rect", ptr(g.mouse_rect));
    field(out, "gauge_callback", ptr(reinterpret_cast<const void*>(g.gauge_callback)));
    field(out, "user_data", hex(g.user_data));
    field(out, "parameters, usage", str(g.parameters) + ", " + str(g.usage));
    // The pixel size comes from the host, not from the header's millimetre size.
    field(out, "gauge pixels", std::to_string(host.gauge_size().x) + " x " + std::to_string(host.gauge_size().y));
    mark.rules(out, {"gauge-header", "gauge-name", "gauge-size"});

    out << "\nElements, in drawing order\n";
    for (const auto& e : host.elements()) {
        const ELEMENT_HEADER& h = e.record.header;
        // The indent after the number is 2 × depth + 1 spaces, so depth 0 gets one space and depth
        // 1 gets three, which sets children under their parent.
        out << "  #" << e.number << std::string(std::size_t(2 * e.depth + 1), ' ')
            << element_type_name(h.element_type) << " at " << ptr(e.header) << "\n";
        field(out, "element_type", std::to_string(h.element_type));
        // A negative resource id prints in decimal and any other in hex.
        field(out, "resource_id", h.resource_id < 0 ? std::to_string(h.resource_id)
                                                   : hex(std::uint32_t(h.resource_id)));
        field(out, "position", pt(h.position));
        field(out, "offset", pt(h.offset));
        field(out, "previous_position", pt(h.previous_position));
        // An element whose gauge pointer differs from this gauge's address is flagged as belonging
        // to another gauge.
        field(out, "gauge", ptr(h.gauge) + (h.gauge == host.gauge_address() ? " (this gauge)" : " (another!)"));
        field(out, "previous_element", ptr(h.previous_element));
        // Each next pointer is matched by header address against every element and printed as that
        // element's number. A pointer that matches no element adds nothing, so the field can come
        // out empty.
        std::string next = "none";
        if (!e.next.empty()) {
            next.clear();
            for (const ELEMENT_HEADER* n : e.next)
                for (const auto& other : host.elements())
                    if (other.header == n) next += (next.empty() ? "#" : ", #") + std::to_string(other.number);
        }
        field(out, "next_elements", next);
        field(out, "failure", failures(h.failure));
        field(out, "image_flags", image_flags(h.image_flags));
        field(out, "asi_flags", hex(h.asi_flags));
        field(out, "reserved", std::to_string(h.reserved));
        switch (h.element_type) {
        case ELEMENT_TYPE_NEEDLE: {
            const auto& nd = e.record.needle;
            field(out, "source_var", var(nd.source_var));
            field(out, "update_cb", ptr(reinterpret_cast<const void*>(nd.update_cb)));
            field(out, "nonlinearity", ptr(nd.nonlinearity) + ", " + std::to_string(nd.nonlinearity_count) + " entries");
            out << "      calibration         point        value        degrees (the host's)\n";
            for (std::size_t i = 0; i < e.calibration.size(); ++i) {
                const NONLINEARITY& c = e.calibration[i];
                // The 18- and 13-column widths after an 8-space indent line the values up under
                // the header row above; degrees print with two decimals.
                const std::string row = formatted("        %-18u%-13s%-13s%.2f\n", unsigned(i + 1),
                              pt(c.point).c_str(), number(c.value).c_str(), c.degrees);
                out << row;
                // Findings that name this calibration entry print right under its row, indented
                // deeper than the element's own findings.
                mark.element(out, e.number, int(i + 1), "        ");
            }
            break;
        }
        case ELEMENT_TYPE_STRING: {
            const auto& s = e.record.string;
            for (int i = 0; i < 3; ++i)
                field(out, ("source_var[" + std::to_string(i) + "]").c_str(), var(s.source_var[i]));
            field(out, "box", std::to_string(s.box_width) + " x " + std::to_string(s.box_height));
            field(out, "text, text_capacity", ptr(s.text) + ", " + std::to_string(s.text_capacity));
            field(out, "fore_color", colour(s.fore_color));
            field(out, "back_color", colour(s.back_color));
            field(out, "highlight_color", colour(s.highlight_color));
            // The face the host actually draws with is shown beside the requested name, so any
            // substitution is visible.
            field(out, "font_name", (s.font_name ? "\"" + printable(e.font_name) + "\"" : "null") + ", drawn with \"" + resolved_font_face(s) + "\"");
            field(out, "font_weight", std::to_string(s.font_weight));
            field(out, "font_charset", std::to_string(s.font_charset));
            // The logical height is negative: the characters' own height.
            field(out, "font_size", std::to_string(s.font_size) + " (character height drawn: " +
                                        std::to_string(std::abs(logical_font_height(s, 1))) + ")");
            field(out, "draw_text_flags", hex(s.draw_text_flags, 4));
            field(out, "update_cb", ptr(reinterpret_cast<const void*>(s.update_cb)));
            break;
        }
        case ELEMENT_TYPE_ICON: {
            const auto& ic = e.record.icon;
            field(out, "source_var", var(ic.source_var));
            field(out, "update_cb", ptr(reinterpret_cast<const void*>(ic.update_cb)));
            field(out, "switch_type", std::to_string(ic.switch_type) +
                                          (ic.switch_type == ICON_SWITCH_TYPE_SELECT ? " (select)" : ""));
            field(out, "icon_count", std::to_string(ic.icon_count));
            field(out, "scale, offset", number(ic.scale) + ", " + number(ic.offset));
            break;
        }
        case ELEMENT_TYPE_MOVING_IMAGE: {
            const auto& m = e.record.moving_image;
            field(out, "source_var_x", var(m.source_var_x));
            field(out, "x_range", number(m.x_range[0]) + " .. " + number(m.x_range[1]));
            field(out, "update_x_cb", ptr(reinterpret_cast<const void*>(m.update_x_cb)));
            field(out, "source_var_y", var(m.source_var_y));
            field(out, "y_range", number(m.y_range[0]) + " .. " + number(m.y_range[1]));
            field(out, "update_y_cb", ptr(reinterpret_cast<const void*>(m.update_y_cb)));
            // Printed only when there are exactly two images and both are present.
            if (e.images.size() == 2 && e.images[0] && e.images[1])
                field(out, "travel", std::to_string(e.images[0]->width - e.images[1]->width) + " x " +
                                         std::to_string(e.images[0]->height - e.images[1]->height) + " pixels");
            break;
        }
        default: break;
        }
        // The element's own findings come after all of its fields and calibration rows, once the
        // entry-specific findings have been taken.
        mark.element(out, e.number, 0, "      ");
    }
    mark.rules(out, {"element-tree", "needle", "icon", "moving-image", "string", "element-box"});

    out << "\nMouse list\n";
    const auto list = host.mouse_list();
    if (list.empty()) out << "      none\n";
    int depth = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const MOUSERECT& r = list[i];
        // Depth drops before an end-parent record prints, so the record lines up with its parent,
        // and it never goes below 0, even for an unmatched end.
        if (r.rect_type == MOUSE_RECT_END_PARENT && depth > 0) --depth;
        // The row ends without a newline so that the event, function and tooltip can be appended
        // to it first.
        const std::string row = formatted("  %2u %s%-10s box %-18s cursor %-11s help %u  flags %s",
                      unsigned(i + 1), std::string(std::size_t(2 * depth), ' ').c_str(),
                      rect_type_name(r.rect_type), box(r.relative_box).c_str(), cursor_name(r.cursor),
                      unsigned(r.help_id), mouse_flags(r.mouse_flags).c_str());
        out << row;
        if (r.event_id) out << "  event " << r.event_id;
        if (r.mouse_function) out << "  function " << ptr(reinterpret_cast<const void*>(r.mouse_function));
        // For user rectangles, the tooltip prints as read from the module; if it could not be
        // read, it prints as (unreadable) when the pointer is set and as null otherwise. The text
        // the host shows follows it.
        if (r.rect_type == MOUSE_RECT_USER)
            out << "  tooltip "
                << (host.mouse_records()[i].has_tooltip_text ? "\"" + printable(host.mouse_records()[i].tooltip_text) + "\""
                                                             : std::string(r.tooltip_text ? "(unreadable)" : "null"))
                << " shown as \"" << printable(host.mouse_tooltip(i)) << "\"";
        out << "\n";
        mark.mouse_record(out, int(i + 1));
        // Depth rises after a parent record prints, so only the records that follow it are
        // indented.
        if (r.rect_type == MOUSE_RECT_PARENT) ++depth;
    }
    // A finding about a missing end record means the list ended without one. Otherwise, when the
    // header has a mouse list, an EOL row is numbered one past the last record.
    if (mark.any("end record (MOUSE_RECT_EOL)"))
        out << "     (no end record: this host reads no further)\n";
    else if (host.gauge().mouse_rect)
        out << "  " << std::setw(2) << std::right << list.size() + 1 << " EOL\n";
    mark.rules(out, {"mouse-list", "mouse-box", "mouse-area", "mouse-overlap", "tooltip"});

    out << "\nBitmaps (RT_BITMAP, language 1033)\n";
    for (const auto& b : host.bitmaps()) {
        std::string row;
        if (b.found)
            row = formatted("  %-8s %4d x %-4d %2d-bit  %s\n",
                          hex(std::uint32_t(b.id)).c_str(), b.picture.width, b.picture.height,
                          b.picture.bits, b.role.c_str());
        else
            row = formatted("  %-8s MISSING: %s  %s\n", hex(std::uint32_t(b.id)).c_str(),
                          b.problem.c_str(), b.role.c_str());
        out << row;
    }
    mark.rules(out, {"bitmap"});
    // Called last, so that only findings no section took land under Other findings.
    mark.rest(out);
}

}  // namespace gauge_host
