// The element tree read into the snapshot and checked rule by rule, the
// bitmaps it needs, the gauge's size and the needles' degrees.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "draw/bitmap_decode.h"
#include "interface/rules.h"
#include "module/host.h"
#include "support/display.h"
#include "support/numbers.h"

namespace gauge_host {

namespace {

// Shows an id in hex and in decimal for bitmap findings. The unsigned cast shows a negative id in
// hex as its 32-bit pattern.
std::string bitmap_name(SINT32 id) { return hex(std::uint32_t(id)) + " (" + std::to_string(id) + ")"; }

// Gives the bytes to copy for each element type. 0 marks a type the host does not know, which
// walk_elements reports and skips.
std::size_t record_size(UINT32 type) {
    switch (type) {
    case ELEMENT_TYPE_STATIC_IMAGE: return sizeof(ELEMENT_STATIC_IMAGE);
    case ELEMENT_TYPE_NEEDLE: return sizeof(ELEMENT_NEEDLE);
    case ELEMENT_TYPE_STRING: return sizeof(ELEMENT_STRING);
    case ELEMENT_TYPE_ICON: return sizeof(ELEMENT_ICON);
    case ELEMENT_TYPE_MOVING_IMAGE: return sizeof(ELEMENT_MOVING_IMAGE);
    default: return 0;
    }
}

}  // namespace

// The prefix of every finding about one element: its number in tree order and the type name from
// the copied header.
std::string module_host::who(const element_state& e) const {
    return "element #" + std::to_string(e.number) + " (" + element_type_name(e.record.header.element_type) + ")";
}

// Walks the tree depth first from the root with an explicit stack, numbering each stored element
// in visiting order. Only the first entry of the gauge's element list is read, as the root. Each
// element's record and next list are copied once here, and check_element copies what its type
// points to. Later work uses elements_, not the module's memory.
void module_host::walk_elements() {
    ELEMENT_HEADER** list = gauge_.elements_list;
    if (!list || !read_record(list, root_) || !root_) findings_->fatal("gauge-header", "gauge has no element list");
    struct pending {
        ELEMENT_HEADER* e;
        int depth;
        std::vector<const ELEMENT_HEADER*> path;  // the elements above it
    };
    // Maps each element already met to its number, so that a pointer reached again is never walked
    // a second time.
    std::map<const ELEMENT_HEADER*, int> seen;  // element -> its number
    std::vector<pending> stack = {{root_, 0, {}}};
    while (!stack.empty()) {
        pending p = std::move(stack.back());
        stack.pop_back();
        const int number = int(elements_.size()) + 1;
        // A pointer met before is either on the path above it, a loop that would never end, or
        // shared by two branches. In both cases its subtree is not walked again.
        if (const auto it = seen.find(p.e); it != seen.end()) {
            if (std::find(p.path.begin(), p.path.end(), p.e) != p.path.end())
                findings_->fatal("element-tree", "the element tree comes back to an element at #" +
                                                     std::to_string(number) + " (element #" +
                                                     std::to_string(it->second) + " again)");
            findings_->error("element-tree", "element #" + std::to_string(it->second) +
                                                 " is reached twice in the tree");
            continue;
        }
        // The cap is tested before each new element is read, while elements_ holds max_elements at
        // most.
        if (elements_.size() == max_elements)
            findings_->fatal("element-tree", "more than " + std::to_string(max_elements) + " elements");
        // The header alone is read first, so that its type can give the size of the full record.
        ELEMENT_HEADER header;
        if (!read_record(p.e, header)) {
            findings_->error("element-tree", "element #" + std::to_string(number) + " cannot be read");
            continue;
        }
        const std::size_t size = record_size(header.element_type);
        if (!size) {
            findings_->error("element-tree", "element #" + std::to_string(number) + " has unknown type " +
                                                 std::to_string(header.element_type));
            continue;
        }
        element_state st;
        st.header = p.e;
        st.number = number;
        st.depth = p.depth;
        st.record_size = size;
        // Recorded as seen before the full record is read, so an element whose record cannot be
        // read is still never visited twice.
        seen[p.e] = number;
        if (!readable(p.e, size)) {
            st.record.header = header;
            findings_->error("element-tree", who(st) + ": record cannot be read");
            continue;
        }
        // The whole record is copied into the union once. header keeps the module's own address
        // for its callbacks.
        std::memcpy(&st.record, p.e, size);
        if (!writable(p.e, size))
            findings_->error("element-tree", who(st) + ": record is read-only; the host writes its values there");
        // The host's image flags start from those the module put in the record.
        st.image_flags = st.record.header.image_flags;
        if (st.record.header.gauge != gauge_address_)
            findings_->warning("element-tree", who(st) + ": its gauge field names another gauge");
        // The next list is read one pointer at a time up to its null end. At max_next entries, or
        // at an entry that cannot be read, the list is reported and emptied, so none of its
        // elements is walked.
        if (ELEMENT_HEADER** next = st.record.header.next_elements) {
            for (std::size_t i = 0;; ++i) {
                ELEMENT_HEADER* n = nullptr;
                const bool too_long = i == max_next;
                if (too_long || !read_record(next + i, n)) {
                    findings_->error("element-tree",
                                     who(st) + (too_long ? ": more than " + std::to_string(max_next) +
                                                               " next elements (the limit)"
                                                         : std::string(": next-element list has no null end")));
                    st.next.clear();
                    break;
                }
                if (!n) break;
                st.next.push_back(n);
            }
        }
        check_element(st);
        // Each child gets its own copy of the chain from the root down to this element, which the
        // loop test above searches.
        auto path = p.path;
        path.push_back(p.e);
        // Depth first, in list order: the first next element is visited
        // (and drawn) first.
        for (auto it = st.next.rbegin(); it != st.next.rend(); ++it) stack.push_back({*it, p.depth + 1, path});
        elements_.push_back(std::move(st));
    }
}

// Checks the rules of the element's own type on the copied record, and copies what it points to: a
// needle's calibration table and a string's font name. Position and offset are each bounded to
// max_coordinate first, whatever the type.
void module_host::check_element(element_state& st) {
    element_record& r = st.record;
    const auto beyond = [](PIXPOINT p) {
        return p.x < -max_coordinate || p.x > max_coordinate || p.y < -max_coordinate || p.y > max_coordinate;
    };
    if (beyond(r.header.position) || beyond(r.header.offset))
        findings_->error("element-tree", who(st) + ": position " + std::to_string(r.header.position.x) + ", " +
                                             std::to_string(r.header.position.y) + " or offset " +
                                             std::to_string(r.header.offset.x) + ", " +
                                             std::to_string(r.header.offset.y) + " lies beyond " +
                                             std::to_string(max_coordinate) + " pixels");
    switch (r.header.element_type) {
    case ELEMENT_TYPE_NEEDLE: {
        const ELEMENT_NEEDLE& n = r.needle;
        // A zero count or a null table leaves calibration empty, so work_out_calibration has no
        // degrees to work out for this needle.
        if (n.nonlinearity_count == 0 || !n.nonlinearity) {
            findings_->error("needle", who(st) + ": no calibration entries");
            break;
        }
        // The count is capped before it is multiplied by the entry size, so the byte count handed
        // to readable stays small and cannot overflow.
        if (n.nonlinearity_count > max_calibration ||
            !readable(n.nonlinearity, std::size_t(n.nonlinearity_count) * sizeof(NONLINEARITY))) {
            findings_->error("needle", who(st) + ": calibration of " + std::to_string(n.nonlinearity_count) +
                                           " entries cannot be read (at most " + std::to_string(max_calibration) +
                                           ")");
            break;
        }
        // The copy is kept even where entries then fail their checks. The loop below goes on
        // through every entry, so all faults of the table are reported, not just the first.
        st.calibration.assign(n.nonlinearity, n.nonlinearity + n.nonlinearity_count);
        if (!writable(n.nonlinearity, std::size_t(n.nonlinearity_count) * sizeof(NONLINEARITY)))
            findings_->error("needle", who(st) + ": calibration table is read-only; the host writes the degrees there");
        if (st.calibration.size() < 2)
            findings_->error("needle", who(st) + ": one calibration entry; a needle needs at least two");
        // Values must rise strictly. For example, 0, 50, 100 passes, and 0, 50, 50 fails at entry
        // 3. Each point must also differ from the needle's centre and from every earlier point;
        // for a repeated point only the first earlier match is named.
        for (std::size_t i = 0; i < st.calibration.size(); ++i) {
            const NONLINEARITY& c = st.calibration[i];
            if (!std::isfinite(c.value))
                findings_->error("needle", who(st) + ": calibration entry " + std::to_string(i + 1) +
                                               " has no finite value");
            else if (i > 0 && !(c.value > st.calibration[i - 1].value))
                findings_->error("needle", who(st) + ": calibration entry " + std::to_string(i + 1) +
                                               " does not rise in value");
            if (c.point.x == n.header.position.x && c.point.y == n.header.position.y)
                findings_->error("needle", who(st) + ": calibration entry " + std::to_string(i + 1) +
                                               " lies on the needle's centre: it has no direction");
            for (std::size_t j = 0; j < i; ++j)
                if (st.calibration[j].point.x == c.point.x && st.calibration[j].point.y == c.point.y) {
                    findings_->error("needle", who(st) + ": calibration entries " + std::to_string(j + 1) +
                                                   " and " + std::to_string(i + 1) + " share a point");
                    break;
                }
        }
        break;
    }
    case ELEMENT_TYPE_ICON: {
        const ELEMENT_ICON& icon = r.icon;
        // Reported here, but load_bitmaps also caps the raw count at max_icons before it asks for
        // bitmaps.
        if (icon.icon_count == 0 || icon.icon_count > max_icons)
            findings_->error("icon", who(st) + ": icon count " + std::to_string(icon.icon_count) + " (1 to " +
                                         std::to_string(max_icons) + ")");
        if (icon.switch_type != ICON_SWITCH_TYPE_SELECT)
            findings_->error("icon", who(st) + ": switch type " + std::to_string(icon.switch_type) +
                                         " is not one this host draws (only " +
                                         std::to_string(ICON_SWITCH_TYPE_SELECT) + ", select)");
        break;
    }
    case ELEMENT_TYPE_STRING: {
        const ELEMENT_STRING& s = r.string;
        // Reads the font name with at most LF_FACESIZE bytes including its terminating null, the
        // size of a face name in LOGFONT.
        if (!s.font_name) {
            findings_->error("string", who(st) + ": no font name");
        } else if (const auto name = read_string(s.font_name, LF_FACESIZE)) {
            st.font_name = *name;
        } else {
            findings_->error("string", who(st) + ": font name cannot be read (at most " +
                                           std::to_string(LF_FACESIZE - 1) + " bytes)");
        }
        // Box sides must lie from 1 to max_gauge_side. The font size may be negative, down to
        // -max_gauge_side.
        if (s.box_width <= 0 || s.box_height <= 0 || s.box_width > max_gauge_side || s.box_height > max_gauge_side)
            findings_->error("string", who(st) + ": impossible text box " + std::to_string(s.box_width) + " x " +
                                           std::to_string(s.box_height) + " (1 to " +
                                           std::to_string(max_gauge_side) + " a side)");
        if (s.font_size < -max_gauge_side || s.font_size > max_gauge_side)
            findings_->error("string", who(st) + ": font size " + std::to_string(s.font_size) + " (at most " +
                                           std::to_string(max_gauge_side) + ")");
        // Every string element gets its text buffer and renderer, whatever the checks above found.
        st.text_buffer = std::make_unique<guarded_text>();
        st.renderer = std::make_unique<text_renderer>();
        break;
    }
    default: break;
    }
}

// Returns the decoded bitmap for id, or null where it cannot be used. Each id is looked up and
// decoded once: a later request returns the first entry's result, and the role kept is that of the
// first element that asked. Only ids 0 to 0xFFFF are searched, since MAKEINTRESOURCEA carries 16
// bits, and only in US English.
const image* module_host::need_bitmap(SINT32 id, const std::string& role) {
    for (auto& b : bitmaps_)
        if (b.id == id) return b.found ? &b.picture : nullptr;
    bitmap_entry& b = bitmaps_.emplace_back();
    b.id = id;
    b.role = role;
    HRSRC found = id < 0 || id > 0xFFFF ? nullptr
                                        : FindResourceExA(handle_, RT_BITMAP, MAKEINTRESOURCEA(id),
                                                          MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!found) {
        b.problem = "has no RT_BITMAP resource in language 1033";
    } else {
        HGLOBAL loaded = LoadResource(handle_, found);
        const void* data = loaded ? LockResource(loaded) : nullptr;
        const DWORD size = SizeofResource(handle_, found);
        // A resource whose memory cannot be read is refused before decode_bitmap sees it. An empty
        // problem string from decode_bitmap means success and makes found true.
        if (!data || !readable(data, size))
            b.problem = "cannot be loaded";
        else
            b.problem = decode_bitmap(data, size, b.picture);
    }
    b.found = b.problem.empty();
    // Without require_bitmaps a missing bitmap is only recorded in bitmaps_, for inspect to show.
    if (!b.found && options_.require_bitmaps)
        findings_->error("bitmap", "bitmap " + bitmap_name(id) + " (" + role + ") " + b.problem);
    return b.found ? &b.picture : nullptr;
}

void module_host::load_bitmaps() {
    // Bitmaps are held in order of need, so that bitmaps() lists them the
    // way the tree uses them. Elements hold pointers into bitmaps_;
    // reserve so none moves.
    std::size_t needed = 0;
    // Counts an upper bound of new entries: each icon image, two for a moving image, and two for a
    // static image or needle, which need one. need_bitmap adds no entry for an id it already
    // holds, so the reserve is never exceeded.
    for (const auto& e : elements_) {
        if (e.record.header.element_type == ELEMENT_TYPE_ICON)
            needed += std::min(e.record.icon.icon_count, max_icons);
        else if (e.record.header.element_type != ELEMENT_TYPE_STRING)
            needed += 2;
    }
    bitmaps_.reserve(needed);
    for (auto& e : elements_) {
        const ELEMENT_HEADER& h = e.record.header;
        const std::string role = "element #" + std::to_string(e.number) + ", " + element_type_name(h.element_type);
        switch (h.element_type) {
        case ELEMENT_TYPE_STATIC_IMAGE:
        case ELEMENT_TYPE_NEEDLE: e.images = {need_bitmap(h.resource_id, role)}; break;
        case ELEMENT_TYPE_ICON: {
            const UINT32 count = std::min(e.record.icon.icon_count, max_icons);
            for (UINT32 k = 0; k < count; ++k) {
                // Icon k uses resource_id + k, so three icons at 100 use 100, 101 and 102. The sum
                // is taken in long long, and an id past 0xFFFF becomes a null image with no entry
                // in bitmaps_.
                const long long id = (long long)h.resource_id + k;
                e.images.push_back(id > 0xFFFF ? nullptr
                                               : need_bitmap(SINT32(id), role + " image " + std::to_string(k + 1)));
            }
            break;
        }
        case ELEMENT_TYPE_MOVING_IMAGE: {
            // The window is the bitmap after the strip. At INT32_MAX there is none, and -1 lies
            // outside the range need_bitmap searches, so the window is reported as missing.
            const SINT32 window = h.resource_id == INT32_MAX ? -1 : h.resource_id + 1;
            e.images = {need_bitmap(h.resource_id, role + " strip"), need_bitmap(window, role + " window")};
            const image *strip = e.images[0], *win = e.images[1];
            if (strip && win) {
                const auto& m = e.record.moving_image;
                // Along an axis it travels, the strip must be strictly larger than the window.
                // Along a still axis it must be at least as large. A 40-wide strip in a 40-wide
                // window with x_range 0 to 0 passes; strip and window both 60 high with y_range 0
                // to 1 is reported.
                const bool x_travels = m.x_range[0] != m.x_range[1], y_travels = m.y_range[0] != m.y_range[1];
                if ((x_travels ? strip->width <= win->width : strip->width < win->width) ||
                    (y_travels ? strip->height <= win->height : strip->height < win->height))
                    findings_->error("moving-image",
                                     who(e) + ": strip " + std::to_string(strip->width) + " x " +
                                         std::to_string(strip->height) + " is not larger than its window " +
                                         std::to_string(win->width) + " x " + std::to_string(win->height) +
                                         " along the axes it travels");
            }
            break;
        }
        default: break;
        }
    }
}

namespace {

// Edges are held in long long, so that a position plus a bitmap side cannot overflow.
struct extent {
    long long x0, y0, x1, y1;
};

// What an element may draw, in gauge pixels; nothing for one with no picture.
std::optional<extent> element_extent(const element_state& e) {
    // String and moving images span their box or window from the position. Needles and the rest
    // depend on their bitmaps, and with none usable there is no extent.
    const ELEMENT_HEADER& h = e.record.header;
    const long long x = h.position.x, y = h.position.y;
    switch (h.element_type) {
    case ELEMENT_TYPE_STRING: return extent{x, y, x + e.record.string.box_width, y + e.record.string.box_height};
    case ELEMENT_TYPE_MOVING_IMAGE:
        if (e.images.size() < 2 || !e.images[1]) return std::nullopt;
        return extent{x, y, x + e.images[1]->width, y + e.images[1]->height};
    case ELEMENT_TYPE_NEEDLE: {
        if (e.images.empty() || !e.images[0]) return std::nullopt;
        // The farthest pixel from the rotation point, in any direction.
        const image& n = *e.images[0];
        // reach is the distance from the rotation point to the bitmap's farthest corner, so the
        // square covers every angle. Offset 10, 5 in a 100 x 10 bitmap gives dx 90, dy 5 and reach
        // ceil(90.14) = 91.
        const double dx = std::max<double>(std::abs(h.offset.x), std::abs(n.width - h.offset.x));
        const double dy = std::max<double>(std::abs(h.offset.y), std::abs(n.height - h.offset.y));
        const long long reach = (long long)std::ceil(std::hypot(dx, dy));
        return extent{x - reach, y - reach, x + reach, y + reach};
    }
    default: {
        // Static images and icons span the largest width and height among their bitmaps, measured
        // from the position.
        long long w = 0, hh = 0;
        for (const image* i : e.images)
            if (i) w = std::max<long long>(w, i->width), hh = std::max<long long>(hh, i->height);
        if (!w) return std::nullopt;
        return extent{x, y, x + w, y + hh};
    }
    }
}

}  // namespace

// Runs after load_bitmaps, since it reads the root's bitmap through images[0]. load_bitmaps always
// gives a static image that one entry.
void module_host::work_out_size() {
    if (elements_.empty()) findings_->fatal("element-tree", "the gauge has no element that can be read");
    // The gauge's pixel space is its background's; without one, whatever
    // the elements cover.
    const element_state& root = elements_.front();
    long long w = 0, h = 0;
    // A root static image at 10, 0 with a 200 x 100 bitmap gives 210 x 100, even where other
    // elements reach farther. check_boxes then warns of those elements.
    if (root.record.header.element_type == ELEMENT_TYPE_STATIC_IMAGE && root.images[0]) {
        w = (long long)root.record.header.position.x + root.images[0]->width;
        h = (long long)root.record.header.position.y + root.images[0]->height;
    } else {
        for (const auto& e : elements_)
            if (const auto x = element_extent(e)) w = std::max(w, x->x1), h = std::max(h, x->y1);
    }
    // Extents lying wholly left of or above the origin give 0 or less, raised to 1 so that the
    // size is never empty.
    w = std::max(w, 1LL), h = std::max(h, 1LL);
    if (w > max_gauge_side || h > max_gauge_side)
        findings_->fatal("gauge-size", "a gauge of " + std::to_string(w) + " x " + std::to_string(h) +
                                           " pixels, more than this host draws (at most " +
                                           std::to_string(max_gauge_side) + " a side)");
    size_ = {SINT32(w), SINT32(h)};
}

// Uses size_, so it runs after work_out_size. Needles are skipped, since their extent is the
// square of every angle they could take rather than what they draw. Only warnings result.
void module_host::check_boxes() {
    for (const auto& e : elements_) {
        const auto x = element_extent(e);
        if (!x || e.record.header.element_type == ELEMENT_TYPE_NEEDLE) continue;
        if (x->x0 < 0 || x->y0 < 0 || x->x1 > size_.x || x->y1 > size_.y)
            findings_->warning("element-box", who(e) + ": draws " + std::to_string(x->x0) + ", " +
                                                  std::to_string(x->y0) + " to " + std::to_string(x->x1) + ", " +
                                                  std::to_string(x->y1) + ", beyond the gauge's " +
                                                  std::to_string(size_.x) + " x " + std::to_string(size_.y));
    }
}

// Takes each calibration point's direction from the needle's position and stores it in the
// snapshot. Where an entry is writable, it also stores it in the module's table, whose address
// comes from the copied record. An empty calibration writes nothing.
void module_host::work_out_calibration() {
    for (auto& e : elements_) {
        if (e.record.header.element_type != ELEMENT_TYPE_NEEDLE) continue;
        auto* live = e.record.needle.nonlinearity;
        for (std::size_t i = 0; i < e.calibration.size(); ++i) {
            e.calibration[i].degrees = direction_degrees(e.record.header.position, e.calibration[i].point);
            // The interface has the host write them into the module's table.
            if (writable(live + i, sizeof *live)) live[i].degrees = e.calibration[i].degrees;
        }
    }
}

}  // namespace gauge_host
