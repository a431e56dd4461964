/*
 * Checks addresses before they are read or written by asking VirtualQuery about every memory
 * region a byte range spans. A range is readable only when each region is committed, has a
 * readable protection and is neither no-access nor a guard page; writable also needs a writable
 * protection. Strings are walked byte by byte, probing only at the first byte and at each page
 * start.
 */
#include "memory_probe.h"

#include <windows.h>

#include <cstdint>

namespace gauge_host {

bool readable(const void* p, std::size_t size) {
    if (!p) return false;
    auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t end = at + size;
    // A range that wraps past the top of the address space is refused.
    if (end < at) return false;
    // A size of 0 skips the loop, so any non-null pointer passes.
    while (at < end) {
        MEMORY_BASIC_INFORMATION info;
        if (!VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info)) return false;
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) ||
            !(info.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)))
            return false;
        const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
        // A region that does not move the cursor forward ends the walk as unreadable, so the loop
        // cannot spin.
        if (next <= at) return false;
        at = next;
    }
    return true;
}

bool writable(const void* p, std::size_t size) {
    if (!readable(p, size)) return false;
    auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t end = at + size;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info;
        if (!VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info)) return false;
        if (!(info.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)))
            return false;
        at = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}

bool readable_string(const char* s, std::size_t max) { return read_string(s, max).has_value(); }

std::optional<std::string> read_string(const char* s, std::size_t max) {
    if (!s) return std::nullopt;
    for (std::size_t i = 0; i < max; ++i) {
        // Bytes within one 4096-byte page share their protection, so a probe is needed only at the
        // first byte and where a new page begins.
        if ((i == 0 || (reinterpret_cast<std::uintptr_t>(s + i) & 0xFFF) == 0) && !readable(s + i, 1))
            return std::nullopt;
        if (s[i] == 0) return std::string(s, i);
    }
    // No zero within max bytes counts as unreadable, not as a cut-short string.
    return std::nullopt;
}

}  // namespace gauge_host
