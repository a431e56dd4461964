// MyGauge: a dial of 0 to 100 with a needle, a readout of the same value,
// a lamp that lights above 80, and a click area with a tooltip over the
// lamp. Copy this folder, rename the files, the gauge name below and
// name= in build, and build with ./build.
//
// Everything the host reads is constinit data: the host finds the records
// through the two exports at the bottom and never runs code at load, so
// there are no constructors, classes or exceptions here.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <iterator>

#include "gauges.h"
#include "resources.h"

// The gauge header, which every element names, and the two exports through
// which the host finds it: all defined at the bottom.
extern GAUGEHDR gauge_header_record;
extern "C" {
__declspec(dllexport) extern GAUGESLINKAGE Linkage;
__declspec(dllexport) extern GAUGESIMPORT ImportTable;
}

namespace {

// ---- Names ---------------------------------------------------------------

// Must be the file's name without ".gau": check compares the two.
constexpr char gauge_name[] = "MyGauge";

// The simulator variable the gauge shows, and the event a click on the
// lamp raises: put your own ids here.
constexpr ID32 shown_token = 400;
constexpr ID32 lamp_test_event = 0x11000;

constexpr FLOAT64 scale_low = 0.0;
constexpr FLOAT64 scale_middle = 50.0;
constexpr FLOAT64 scale_high = 100.0;
constexpr FLOAT64 lamp_threshold = 80.0;

constexpr PIXPOINT dial_centre = {.x = 80, .y = 80};
// Where the needle bitmap turns: its hub, in the bitmap's own pixels.
constexpr PIXPOINT needle_hub = {.x = 8, .y = 4};

constexpr RGB32 readout_amber = rgb32(255, 176, 32);
constexpr RGB32 black = rgb32(0, 0, 0);  // not drawn under IMAGE_USE_TRANSPARENCY
constexpr FLAGS32 drawn_flags = IMAGE_USE_TRANSPARENCY | IMAGE_BILINEAR_COLOR;
constexpr UINT32 lamp_images = 2;  // off, then lit

// ---- Value callbacks: FSAPI (__stdcall), one per element ------------------

// A needle lit by its own light: IMAGE_USE_BRIGHT keeps it bright by night.
FLOAT64 FSAPI needle_callback(ELEMENT_NEEDLE* needle) {
    needle->header.image_flags |= IMAGE_USE_BRIGHT;
    return needle->source_var.value;
}

// The host hands a fresh buffer of text_capacity bytes every time: write at
// most that many, ending zero included.
FLOAT64 FSAPI readout_callback(ELEMENT_STRING* readout) {
    readout->header.image_flags |= IMAGE_USE_BRIGHT;
    if (readout->text && readout->text_capacity > 0)
        std::snprintf(readout->text, readout->text_capacity, "%3.0f", readout->source_var[0].value);
    return 0.0;
}

// The value picks the image: 0 the first (off), 1 the second (lit).
FLOAT64 FSAPI lamp_callback(ELEMENT_ICON* lamp) {
    return lamp->source_var.value > lamp_threshold ? 1.0 : 0.0;
}

// ---- Elements, last drawn first, so that each can name the next -----------

constinit FAILURE_RECORD no_failures[] = {{.key = FAILURE_NONE, .action = 0}};

constinit ELEMENT_ICON lamp = {
    .header = {.element_type = ELEMENT_TYPE_ICON,
               .resource_id = LAMP_OFF_BITMAP,  // LAMP_ON_BITMAP must follow it
               .position = {.x = 72, .y = 136},
               .gauge = &gauge_header_record,
               .failure = no_failures,
               .image_flags = drawn_flags},
    .source_var = {.id = shown_token},
    .update_cb = lamp_callback,
    .switch_type = ICON_SWITCH_TYPE_SELECT,
    .icon_count = lamp_images,
};

constinit ELEMENT_HEADER* readout_next[] = {&lamp.header, nullptr};

constinit ELEMENT_STRING readout = {
    .header = {.element_type = ELEMENT_TYPE_STRING,
               .resource_id = -1,
               .position = {.x = 60, .y = 118},
               .gauge = &gauge_header_record,
               .next_elements = readout_next,
               .failure = no_failures,
               .image_flags = drawn_flags},
    .source_var = {{.id = shown_token}},
    .box_width = 40,
    .box_height = 16,
    .fore_color = readout_amber,
    .back_color = black,
    .highlight_color = black,
    .font_name = "Courier New",
    .font_weight = FW_BOLD,
    .font_charset = ANSI_CHARSET,
    .font_size = 0,  // three quarters of box_height
    .draw_text_flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE,
    .update_cb = readout_callback,
};

constinit ELEMENT_HEADER* needle_next[] = {&readout.header, nullptr};

// Each entry: a point of the dial's printed scale and the value printed
// there, rising in value. The host works out each point's angle seen from
// the dial centre and turns clockwise from one entry's angle to the next.
constinit NONLINEARITY needle_scale[] = {
    {.point = {.x = 29, .y = 131}, .value = scale_low, .degrees = 0.0},     // lower left
    {.point = {.x = 80, .y = 8}, .value = scale_middle, .degrees = 0.0},    // top
    {.point = {.x = 131, .y = 131}, .value = scale_high, .degrees = 0.0},   // lower right
};

constinit ELEMENT_NEEDLE needle = {
    .header = {.element_type = ELEMENT_TYPE_NEEDLE,
               .resource_id = NEEDLE_BITMAP,
               .position = dial_centre,
               .offset = needle_hub,
               .gauge = &gauge_header_record,
               .next_elements = needle_next,
               .failure = no_failures,
               .image_flags = drawn_flags},
    .source_var = {.id = shown_token},
    .update_cb = needle_callback,
    .nonlinearity = needle_scale,
    .nonlinearity_count = std::size(needle_scale),
};

constinit ELEMENT_HEADER* dial_next[] = {&needle.header, nullptr};

// The first element's bitmap gives the gauge its size in pixels.
constinit ELEMENT_STATIC_IMAGE dial = {
    .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE,
               .resource_id = DIAL_BITMAP,
               .position = {.x = 0, .y = 0},
               .gauge = &gauge_header_record,
               .next_elements = dial_next,
               .failure = no_failures,
               .image_flags = drawn_flags},
};

constinit ELEMENT_HEADER* elements[] = {&dial.header};

// ---- Mouse ------------------------------------------------------------------

// Called with the point inside the area and the action's mouse flags.
BOOL32 FSAPI lamp_area_callback(PIXPOINT*, FLAGS32) {
    // The host fills in its table before the first call; read it each time.
    const PANELS* panels = static_cast<const PANELS*>(ImportTable.panels.ptr);
    if (panels && panels->trigger_key_event) panels->trigger_key_event(lamp_test_event, 0);
    return 0;
}

// %1 stands for the first argument, formatted as its format says.
constinit MOUSE_TOOLTIP_ARG tooltip_args[] = {
    {.token = shown_token, .format = "%.0f"},
    {.token = 0, .format = nullptr},
};

// One group over the whole gauge: its tooltip, then its clickable areas.
constinit MOUSERECT mouse_list[] = {
    {.rect_type = MOUSE_RECT_PARENT, .relative_box = {0, 0, 0, 0}, .cursor = CURSOR_NONE},
    {.rect_type = MOUSE_RECT_USER, .relative_box = {0, 0, 0, 0}, .cursor = CURSOR_NONE,
     .tooltip_text = "My gauge: %1", .tooltip_args = tooltip_args},
    {.rect_type = MOUSE_RECT_CHILD, .relative_box = {72, 136, 16, 16}, .cursor = CURSOR_HAND,
     .mouse_flags = MOUSE_LEFTSINGLE, .mouse_function = lamp_area_callback},
    {.rect_type = MOUSE_RECT_END_PARENT, .relative_box = {0, 0, 0, 0}, .cursor = CURSOR_NONE},
    {.rect_type = MOUSE_RECT_EOL},  // the host reads the list up to here
};

}  // namespace

// ---- The gauge and the two exports ------------------------------------------

constinit GAUGEHDR gauge_header_record = {
    .gauge_header_version = GAUGE_HEADER_VERSION,
    .gauge_name = gauge_name,
    .elements_list = elements,
    .size_x_mm = 40,  // a default width on the panel; panel.cfg usually gives one
    .mouse_rect = mouse_list,
};

extern "C" {

constinit GAUGESLINKAGE Linkage = {
    .module_id = 0,
    .module_version = LINK_VERSION,
    .gauge_header_ptr = {&gauge_header_record, nullptr},
};

// The host writes the address of its PANELS table into the first entry.
constinit GAUGESIMPORT ImportTable = {
    .panels = {.id = IMPORT_ID_PANELS, .ptr = nullptr},
    .end = {.id = 0, .ptr = nullptr},
};

}  // extern "C"
