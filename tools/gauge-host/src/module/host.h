// A gauge module loaded and driven as a panel host drives it: the load
// checks, the host's own PANELS, the gauge's life from PRE_QUERY to
// POST_KILL, the element update and drawing of each frame, and the mouse.
//
// The host never trusts module memory: every record, list and string it
// uses is read once, checked and copied into its snapshot of the gauge,
// and drawing and the mouse work from that copy. After every call into the
// module the records are compared with the snapshot again, and a change
// the interface does not allow is reported against the call that made it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "draw/base_layer.h"
#include "draw/canvas.h"
#include "draw/text.h"
#include "gauges.h"
#include "guard/call_guard.h"
#include "guard/guarded_text.h"
#include "guard/memory_probe.h"
#include "interface/findings.h"
#include "interface/names.h"

namespace gauge_host {

// The host's own table version, handed to every module it binds.
inline constexpr UINT32 host_panels_version = 0x0800;

// Limits on what a module may declare, each reported by name.
inline constexpr int max_gauge_side = 4096;
inline constexpr std::size_t max_elements = 4096;
inline constexpr std::size_t max_next = 1024;
inline constexpr std::size_t max_mouse_records = 4096;
inline constexpr std::size_t max_imports = 256;
inline constexpr std::size_t max_gauges = 256;
inline constexpr std::size_t max_tooltip_args = 99;
inline constexpr UINT32 max_calibration = 4096;
inline constexpr UINT32 max_icons = 4096;
inline constexpr std::size_t max_name = 256;
// Positions, offsets and mouse boxes lie within this many pixels of the
// origin, so that no sum of them can wrap.
inline constexpr SINT32 max_coordinate = 65536;
// A canvas at most this many output pixels a side and in all.
inline constexpr long long max_canvas_side = 16384;
inline constexpr long long max_canvas_pixels = 32LL << 20;

struct raised_event {
    ID32 id;
    UINT32 value;
};

enum class mouse_button { left, middle, right };
FLAGS32 single_flag(mouse_button b);
FLAGS32 release_flag(mouse_button b);

// Any element record, as copied from the module.
union element_record {
    ELEMENT_HEADER header;
    ELEMENT_STATIC_IMAGE static_image;
    ELEMENT_NEEDLE needle;
    ELEMENT_STRING string;
    ELEMENT_ICON icon;
    ELEMENT_MOVING_IMAGE moving_image;
};

// What the host knows of one element.
struct element_state {
    ELEMENT_HEADER* header = nullptr;  // the module's record, handed to its callbacks
    element_record record{};           // the record as read at load
    std::size_t record_size = 0;
    std::vector<ELEMENT_HEADER*> next;          // its next_elements, as read
    std::vector<NONLINEARITY> calibration;      // needle: with the host's degrees
    std::string font_name;                      // string: as read
    int number = 0;  // 1-based, in tree order
    int depth = 0;
    FLAGS32 image_flags = 0;  // as the last update left them
    double value_x = 0;  // needle or icon value, or the strip's x value
    double value_y = 0;
    std::unique_ptr<guarded_text> text_buffer;  // string elements: the module writes here
    std::string text;                           // what it wrote, as drawn
    std::vector<const image*> images;  // icon images, strip then window, or the one bitmap
    std::unique_ptr<text_renderer> renderer;
    // What its last drawing showed, and the output pixels it touched.
    struct shown {
        double value_x = 0, value_y = 0;
        FLAGS32 image_flags = 0;
        std::string text;
        bool operator==(const shown& o) const {
            return std::memcmp(&value_x, &o.value_x, sizeof value_x) == 0 &&
                   std::memcmp(&value_y, &o.value_y, sizeof value_y) == 0 && image_flags == o.image_flags &&
                   text == o.text;
        }
    } drawn;
    PIXBOX drawn_area{0, 0, 0, 0};
};

// One bitmap the elements need, found or not.
struct bitmap_entry {
    SINT32 id = 0;
    std::string role;  // which element uses it, and how
    bool found = false;
    std::string problem;  // why it could not be used
    image picture;
};

// One tooltip argument as read.
struct tooltip_arg {
    ID32 token = 0;
    const char* format_address = nullptr;
    std::string format;
    bool readable = false;
};

// A mouse record as read, with its tooltip.
struct mouse_record {
    MOUSERECT record{};
    std::string tooltip_text;  // USER records
    bool has_tooltip_text = false;
    std::vector<tooltip_arg> tooltip_args;
};

struct load_options {
    // inspect shows a module whose bitmaps are missing; render and run
    // refuse it.
    bool require_bitmaps = true;
    // Which gauge of the module's null-ended list (0: the first), for a
    // module that holds several.
    std::size_t gauge = 0;
    // check lists every finding instead of stopping at the first error,
    // and then does not run the gauge's life.
    findings* collect = nullptr;
    // With collect: a crash in the module's entry point ends the process
    // with the guard's report, as outside check, instead of being left to
    // the loader (check's child process, whose parent names it).
    bool entry_crash_ends_process = false;
    // Load a copy of the file from a folder of its own, so that a build
    // can overwrite the file while the module is loaded.
    bool private_copy = false;
};

class module_host {
public:
    explicit module_host(const std::string& path, load_options options = {});
    ~module_host();
    module_host(const module_host&) = delete;
    module_host& operator=(const module_host&) = delete;

    // PRE_KILL, POST_KILL, module_deinit and FreeLibrary; idempotent.
    // After a fault in the module only FreeLibrary.
    void unload() noexcept;

    // The path as the user gave it, fit for messages.
    const std::string& path() const { return shown_path_; }
    // The path as given, for the file system.
    const std::string& file_path() const { return path_; }
    const load_options& options() const { return options_; }
    // The file actually loaded: file_path(), or its private copy.
    const std::string& loaded_path() const { return loaded_path_; }
    HMODULE handle() const { return handle_; }
    const GAUGESLINKAGE& linkage() const { return linkage_; }
    GAUGESIMPORT* import_table() const { return imports_; }
    const GAUGEHDR& gauge() const { return gauge_; }
    const GAUGEHDR* gauge_address() const { return gauge_address_; }
    const std::string& gauge_name() const { return gauge_name_; }
    // How many gauges the module's null-ended header list holds, and
    // their names as read at load ("" where a name cannot be read).
    std::size_t gauge_count() const { return gauge_count_; }
    const std::vector<std::string>& gauge_names() const { return gauge_names_; }
    const PANELS& panels() const;
    // The background's size: the root element's bitmap, else what the
    // elements cover from the origin.
    PIXPOINT gauge_size() const { return size_; }

    void set_token(ID32 token, double value) { tokens_[token] = value; }
    double token(ID32 token) const;
    std::map<ID32, double>& tokens() { return tokens_; }

    // One whole frame: update, then draw.
    void frame(canvas& c);
    // PRE_UPDATE, element update, POST_UPDATE, PRE_GENERATE, POST_GENERATE.
    void update();
    // PRE_DRAW, drawing into c from the last update, POST_DRAW.
    void draw(canvas& c);
    // The same, into c holding this host's last picture at the same size:
    // only where an element showing something new stood or now stands is
    // drawn again. Returns those areas in output pixels; none when nothing
    // changed; the whole picture where c is not this host's last picture.
    std::vector<PIXBOX> redraw(canvas& c);
    // A canvas of the gauge's size at scale, refused beyond the caps.
    canvas make_canvas(int scale) const;

    // The panel's light, 0x00BBGGRR, white (lighting::white) by default.
    // Drawing multiplies every pixel of every element drawn without
    // IMAGE_USE_BRIGHT in its image flags at that frame by it, channel by
    // channel over 255, rounded; an element with the flag keeps the
    // colours it has in white light. A new light makes the next draw or
    // redraw paint the whole picture again.
    void set_light(RGB32 colour);
    RGB32 light() const { return light_.colour(); }

    // Draws one element as the frame does, from its last update.
    void draw_element(const element_state& e, canvas& c);
    std::vector<element_state>& elements() { return elements_; }
    const std::vector<element_state>& elements() const { return elements_; }
    const std::vector<bitmap_entry>& bitmaps() const { return bitmaps_; }
    std::span<const MOUSERECT> mouse_list() const { return mouse_list_; }
    const std::vector<mouse_record>& mouse_records() const { return mouse_records_; }
    std::string mouse_tooltip(std::size_t user_record) const;

    // Events raised through trigger_key_event or a mouse record's
    // event_id, in order.
    std::vector<raised_event>& events() { return events_; }

    struct mouse_result {
        int area = -1;  // index in the mouse list, or -1
        int calls = 0;
    };
    // The button going down at point: the first matching area is called.
    mouse_result press(PIXPOINT point, mouse_button b);
    // One repeat while the button stays down: called again only where the
    // area repeats.
    mouse_result repeat(PIXPOINT point, mouse_button b);
    // The button coming up: an area that asks for the release is called.
    mouse_result release(PIXPOINT point, mouse_button b);

    struct hover_result {
        int area = -1;
        UINT32 cursor = CURSOR_NONE;
        bool has_tooltip = false;
        std::string tooltip;
    };
    hover_result hover(PIXPOINT point) const;

    // Called by the host's PANELS table.
    ERR trigger_key_event(ID32 id, UINT32 value);

    // Compares the module's records with the snapshot; a change is a
    // host_error naming the call that was running. Run after every call.
    // after names the call just made, where the call context cannot (a
    // probe runs it on a thread of its own); by default the context.
    void recheck(const std::string& after = {});

    // Runs the lifecycle from PRE_QUERY: module_init and the start codes.
    // The constructor does this unless collecting findings.
    void start();
    // Writes the host's PANELS into the module's ImportTable.
    void bind_panels();
    // After a check that drove the module itself: unload only frees it.
    void mark_faulted() { faulted_ = true; }
    // The lifecycle code through the gauge's callback, if it has one.
    void service(SINT32 code);
    // The element update of one frame, without the lifecycle codes.
    void update_elements();

private:
    void check_file();
    void load_library();
    void find_records();
    void walk_elements();
    void check_element(element_state& e);
    void load_bitmaps();
    const image* need_bitmap(SINT32 id, const std::string& role);
    void work_out_size();
    void check_boxes();
    void read_mouse_list();
    void check_mouse_list();
    // Warns of a placeholder %n in a tooltip that has no argument n.
    void check_placeholders(std::size_t user_record);
    void work_out_calibration();
    void update_element(element_state& e);
    void draw_elements(canvas& c);
    int call_area(int area, PIXPOINT point, FLAGS32 flags);
    // Calls a routine of the module (FSAPI, 32-bit argument words) under
    // the running call context, and faults where it breaks the calling
    // convention. The double it returns, or its 32-bit result.
    double call_module(const void* fn, std::initializer_list<std::uint32_t> args, bool returns_double);
    static std::uint32_t word(const void* p);
    std::string who(const element_state& e) const;
    [[noreturn]] void fault(const std::string& what);

    std::string path_;        // as given, for the file system
    std::string shown_path_;  // as given, made printable
    std::string loaded_path_;
    load_options options_;
    std::unique_ptr<findings> own_findings_;
    findings* findings_ = nullptr;
    HMODULE handle_ = nullptr;
    GAUGESLINKAGE* linkage_address_ = nullptr;
    GAUGESLINKAGE linkage_{};
    GAUGESIMPORT* imports_ = nullptr;
    GAUGEHDR* gauge_address_ = nullptr;
    GAUGEHDR gauge_{};
    std::size_t gauge_count_ = 0;
    std::vector<GAUGEHDR*> gauge_list_;
    std::vector<std::string> gauge_names_;
    ELEMENT_HEADER* root_ = nullptr;
    std::string gauge_name_;
    bool initialised_ = false;  // counted as a user of the module: module_init has run if it was the first
    bool gauge_alive_ = false;  // PRE_QUERY has been sent, PRE_KILL not yet
    bool faulted_ = false;      // the module broke a rule while running
    PIXPOINT size_{0, 0};
    std::map<ID32, double> tokens_;
    std::vector<element_state> elements_;
    std::vector<bitmap_entry> bitmaps_;
    std::vector<MOUSERECT> mouse_list_;  // a copy up to EOL, for the rules
    std::vector<mouse_record> mouse_records_;
    bool mouse_list_ended_ = false;  // read up to its MOUSE_RECT_EOL
    std::vector<raised_event> events_;
    base_layer base_;
    std::vector<base_item> base_items_;
    lighting light_;
    paint paint_for(const element_state& e) const;
    // The picture the last drawing went into, for redraw.
    const rgba* drawn_pixels_ = nullptr;
    int drawn_width_ = 0, drawn_height_ = 0, drawn_scale_ = 0;
    RGB32 drawn_light_ = lighting::white;
    std::size_t base_run();
    PIXBOX element_area(const element_state& e, int scale) const;
    void remember_drawing(const canvas& c, std::size_t from);
};

}  // namespace gauge_host
