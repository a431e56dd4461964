// Calls the function directly: no crash, hang or convention is caught.
#include "call_probe.h"

namespace gauge_host {

probe_report probe_call(const void* fn, std::span<const std::uint32_t> a, bool returns_double, DWORD) {
    probe_report r;
    using d1 = double(__stdcall*)(std::uint32_t);
    using d2 = double(__stdcall*)(std::uint32_t, std::uint32_t);
    using d3 = double(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t);
    using i1 = std::uint32_t(__stdcall*)(std::uint32_t);
    using i2 = std::uint32_t(__stdcall*)(std::uint32_t, std::uint32_t);
    using i3 = std::uint32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t);
    using v0 = void(__stdcall*)();
    // The argument count picks a stdcall pointer type taking 32-bit words; integer results are
    // converted to double.
    switch (a.size()) {
    case 0: reinterpret_cast<v0>(fn)(); break;
    case 1: r.result = returns_double ? reinterpret_cast<d1>(fn)(a[0]) : reinterpret_cast<i1>(fn)(a[0]); break;
    case 2:
        r.result = returns_double ? reinterpret_cast<d2>(fn)(a[0], a[1]) : reinterpret_cast<i2>(fn)(a[0], a[1]);
        break;
    case 3:
        r.result = returns_double ? reinterpret_cast<d3>(fn)(a[0], a[1], a[2])
                                  : reinterpret_cast<i3>(fn)(a[0], a[1], a[2]);
        break;
    // With more than three arguments nothing is called and returned stays false.
    default: return r;
    }
    // Reached only when the call came back; the other report fields keep their defaults.
    r.returned = true;
    return r;
}

}  // namespace gauge_host
