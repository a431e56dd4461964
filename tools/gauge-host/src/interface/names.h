// The names of the interface's codes and flags, one table each, for every
// message and listing the host prints.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "gauges.h"

namespace gauge_host {

struct code_name {
    std::uint32_t code;
    const char* name;
};

// The name of code in table, or "unknown".
const char* name_of(std::span<const code_name> table, std::uint32_t code);
// The names of the bits of flags that table knows, joined by " | ";
// empty when none.
std::string flag_names(std::span<const code_name> table, std::uint32_t flags);

extern const std::span<const code_name> element_type_names;
extern const std::span<const code_name> cursor_names;
extern const std::span<const code_name> rect_type_names;
extern const std::span<const code_name> service_names;
extern const std::span<const code_name> image_flag_names;
extern const std::span<const code_name> mouse_flag_names;

inline const char* element_type_name(UINT32 type) { return name_of(element_type_names, type); }
inline const char* cursor_name(UINT32 cursor) { return name_of(cursor_names, cursor); }
inline const char* rect_type_name(UINT32 type) { return name_of(rect_type_names, type); }
inline const char* service_name(SINT32 code) { return name_of(service_names, std::uint32_t(code)); }
// "gauge_callback PRE_QUERY" and so on: the call's name in reports.
const char* service_call_name(SINT32 code);

}  // namespace gauge_host
