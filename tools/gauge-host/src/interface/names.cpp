/*
 * Maps the interface's numeric codes and flag bits to printable names through small code and name
 * tables exposed as spans. name_of finds one code by linear search. flag_names joins the name of
 * every table entry whose bits are set in a flags word. service_call_name names a gauge callback
 * by indexing a parallel array with the code itself.
 */
#include "interface/names.h"

#include <iterator>

namespace gauge_host {

namespace {

const code_name element_types[] = {
    {ELEMENT_TYPE_STATIC_IMAGE, "static image"}, {ELEMENT_TYPE_NEEDLE, "needle"},
    {ELEMENT_TYPE_STRING, "string"},             {ELEMENT_TYPE_ICON, "icon"},
    {ELEMENT_TYPE_MOVING_IMAGE, "moving image"},
};

const code_name cursors[] = {
    {CURSOR_NONE, "none"},          {CURSOR_NORMAL, "normal"},         {CURSOR_UPARROW, "up-arrow"},
    {CURSOR_DOWNARROW, "down-arrow"}, {CURSOR_LEFTARROW, "left-arrow"}, {CURSOR_RIGHTARROW, "right-arrow"},
    {CURSOR_HAND, "hand"},          {CURSOR_CROSSHAIR, "crosshair"},   {CURSOR_GRAB, "grab"},
};

const code_name rect_types[] = {
    {MOUSE_RECT_EOL, "EOL"},   {MOUSE_RECT_PARENT, "PARENT"}, {MOUSE_RECT_CHILD, "CHILD"},
    {MOUSE_RECT_END_PARENT, "END_PARENT"}, {MOUSE_RECT_USER, "USER"},
};

const code_name services[] = {
    {PANEL_SERVICE_PRE_QUERY, "PRE_QUERY"},         {PANEL_SERVICE_POST_QUERY, "POST_QUERY"},
    {PANEL_SERVICE_PRE_INSTALL, "PRE_INSTALL"},     {PANEL_SERVICE_POST_INSTALL, "POST_INSTALL"},
    {PANEL_SERVICE_PRE_INITIALIZE, "PRE_INITIALIZE"}, {PANEL_SERVICE_POST_INITIALIZE, "POST_INITIALIZE"},
    {PANEL_SERVICE_PRE_UPDATE, "PRE_UPDATE"},       {PANEL_SERVICE_POST_UPDATE, "POST_UPDATE"},
    {PANEL_SERVICE_PRE_GENERATE, "PRE_GENERATE"},   {PANEL_SERVICE_POST_GENERATE, "POST_GENERATE"},
    {PANEL_SERVICE_PRE_DRAW, "PRE_DRAW"},           {PANEL_SERVICE_POST_DRAW, "POST_DRAW"},
    {PANEL_SERVICE_PRE_KILL, "PRE_KILL"},           {PANEL_SERVICE_POST_KILL, "POST_KILL"},
};

const code_name image_flags[] = {
    {IMAGE_USE_TRANSPARENCY, "TRANSPARENCY"}, {IMAGE_USE_ERASE, "ERASE"},
    {IMAGE_USE_BRIGHT, "BRIGHT"},             {IMAGE_BILINEAR_COLOR, "BILINEAR_COLOR"},
};

// flag_names tests each entry with a bitwise and, so these entries act as bit masks, and their
// order here is the order their names are joined.
const code_name mouse_flags[] = {
    {MOUSE_RIGHTSINGLE, "RIGHTSINGLE"},   {MOUSE_MIDDLESINGLE, "MIDDLESINGLE"},
    {MOUSE_LEFTSINGLE, "LEFTSINGLE"},     {MOUSE_MOVE, "MOVE"},
    {MOUSE_DOWN_REPEAT, "DOWN_REPEAT"},   {MOUSE_RIGHTRELEASE, "RIGHTRELEASE"},
    {MOUSE_MIDDLERELEASE, "MIDDLERELEASE"}, {MOUSE_LEFTRELEASE, "LEFTRELEASE"},
};

}  // namespace

const std::span<const code_name> element_type_names = element_types;
const std::span<const code_name> cursor_names = cursors;
const std::span<const code_name> rect_type_names = rect_types;
const std::span<const code_name> service_names = services;
const std::span<const code_name> image_flag_names = image_flags;
const std::span<const code_name> mouse_flag_names = mouse_flags;

const char* service_call_name(SINT32 code) {
    // Indexed directly by the code, so entry n must name the service whose code is n.
    static const char* const calls[] = {
        "gauge_callback PRE_QUERY",     "gauge_callback POST_QUERY",    "gauge_callback PRE_INSTALL",
        "gauge_callback POST_INSTALL",  "gauge_callback PRE_INITIALIZE", "gauge_callback POST_INITIALIZE",
        "gauge_callback PRE_UPDATE",    "gauge_callback POST_UPDATE",   "gauge_callback PRE_GENERATE",
        "gauge_callback POST_GENERATE", "gauge_callback PRE_DRAW",      "gauge_callback POST_DRAW",
        "gauge_callback PRE_KILL",      "gauge_callback POST_KILL"};
    // Only the counts are compared here, not which name sits at which index.
    static_assert(std::size(calls) == std::size(services));
    // A negative or too large code gives the bare "gauge_callback" instead of indexing outside the
    // array: code 13 gives "gauge_callback POST_KILL", code 14 gives "gauge_callback".
    return code >= 0 && code < SINT32(std::size(calls)) ? calls[code] : "gauge_callback";
}

const char* name_of(std::span<const code_name> table, std::uint32_t code) {
    // The first match wins, so a code listed twice only ever shows its first name.
    for (const auto& c : table)
        if (c.code == code) return c.name;
    return "unknown";
}

std::string flag_names(std::span<const code_name> table, std::uint32_t flags) {
    std::string names;
    // Bits the table does not know are passed over, and an entry whose code is 0 never matches;
    // MOUSE_LEFTSINGLE | MOUSE_LEFTRELEASE gives "LEFTSINGLE | LEFTRELEASE", in table order.
    for (const auto& c : table)
        if (flags & c.code) names += (names.empty() ? "" : " | ") + std::string(c.name);
    return names;
}

}  // namespace gauge_host
