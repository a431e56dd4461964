/*
 * Decides whether an address range can be read or written by asking VirtualQuery about each region
 * the range crosses. While a readability_scope lives on a thread, the regions found are cached for
 * that thread, so repeated checks skip the query. The string helpers scan byte by byte and check
 * readability only where a new page begins.
 */
#include "guard/memory_probe.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gauge_host {

namespace {

struct region {
    std::uintptr_t start, end;
    bool write;  // writable too
};

// Counts nested scopes on this thread. The cache is cleared only when the outermost scope ends, so
// later checks query the mapping afresh.
thread_local int scopes = 0;
thread_local std::vector<region> known;  // readable, while a scope is alive

bool known_readable(std::uintptr_t at, std::uintptr_t end, bool write = false) {
    for (const region& r : known)
        if (at >= r.start && end <= r.end && (r.write || !write)) return true;
    return false;
}

constexpr DWORD write_access = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

}  // namespace

readability_scope::readability_scope() { ++scopes; }

readability_scope::~readability_scope() {
    if (--scopes == 0) known.clear();
}

bool readable(const void* p, std::size_t size) {
    if (!p) return false;
    auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t end = at + size;
    // The address plus the size wrapped past the top of the address space. A size of 0 passes with
    // no query at all.
    if (end < at) return false;
    if (scopes && known_readable(at, end)) return true;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info;
        if (!VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info)) return false;
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) ||
            !(info.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)))
            return false;
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
        const std::uintptr_t next = base + info.RegionSize;
        // A region that does not move past the address would make the loop run forever.
        if (next <= at) return false;
        // At most 64 regions are cached. Beyond that, checks are still answered, just not
        // remembered.
        if (scopes && known.size() < 64) known.push_back({base, next, (info.Protect & write_access) != 0});
        at = next;
    }
    return true;
}

bool writable(const void* p, std::size_t size) {
    if (!readable(p, size)) return false;
    auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t end = at + size;
    // The readable() call above has usually cached these regions already, together with their
    // writability.
    if (scopes && known_readable(at, end, true)) return true;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info;
        if (!VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info)) return false;
        if (!(info.Protect & write_access)) return false;
        at = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}

bool write_if_writable(void* at, const void* from, std::size_t size) {
    if (!writable(at, size)) return false;
    std::memcpy(at, from, size);
    return true;
}

bool readable_string(const char* s, std::size_t max) { return read_string(s, max).has_value(); }

std::optional<std::string> read_string(const char* s, std::size_t max) {
    if (!s) return std::nullopt;
    for (std::size_t i = 0; i < max; ++i) {
        // Protection is per page, so only the first byte and each 4 KiB boundary are checked. For
        // example, s at 0x1FFE is checked at 0x1FFE and again at 0x2000.
        if ((i == 0 || (reinterpret_cast<std::uintptr_t>(s + i) & 0xFFF) == 0) && !readable(s + i, 1))
            return std::nullopt;
        if (s[i] == 0) return std::string(s, i);
    }
    // No zero was found within max bytes, so a text of exactly max bytes without a terminator
    // fails.
    return std::nullopt;
}

bool holds_string(const char* s, const std::string& expected) {
    // The readability check covers the terminating zero as well as the expected text.
    return readable(s, expected.size() + 1) && std::equal(expected.begin(), expected.end(), s) &&
           s[expected.size()] == '\0';
}

}  // namespace gauge_host
