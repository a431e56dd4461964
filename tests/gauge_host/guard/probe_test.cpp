// probe_call on each callback of the misbehaving fixtures: each fault is
// reported as what it is and nothing else, a callback that behaves is
// reported clean, and the process goes on after every one of them.
//
// The whole program runs under the call guard, as gauge-host does, with a
// callback timeout shorter than the probes': a probe that let the watchdog
// see its calls would end this program with status 4.
#include <gtest/gtest.h>

#include <algorithm>

#include "gauges.h"
#include "guard/call_guard.h"
#include "guard/call_probe.h"
#include "program.h"

namespace {

using gauge_host::probe_call;
using gauge_host::probe_report;

constexpr DWORD probe_timeout_ms = 300;

class guarded : public ::testing::Environment {
    void SetUp() override { gauge_host::install_call_guard(100); }
};
const auto* const guard = ::testing::AddGlobalTestEnvironment(new guarded);

// A fixture loaded as plain data: its records found by the layout the
// fixture source gives them (text box, needle under it, clickable area
// third in the mouse list).
struct fixture_records {
    HMODULE module = nullptr;
    GAUGEHDR* gauge = nullptr;
    ELEMENT_STRING* text = nullptr;
    ELEMENT_NEEDLE* needle = nullptr;
    MOUSERECT* area = nullptr;

    explicit fixture_records(const std::string& name) {
        module = LoadLibraryA(fixture_path(name).c_str());
        if (!module) return;
        auto* linkage = reinterpret_cast<GAUGESLINKAGE*>(GetProcAddress(module, "Linkage"));
        if (!linkage) return;
        gauge = linkage->gauge_header_ptr[0];
        text = reinterpret_cast<ELEMENT_STRING*>(gauge->elements_list[0]);
        needle = reinterpret_cast<ELEMENT_NEEDLE*>(text->header.next_elements[0]);
        area = &gauge->mouse_rect[2];
    }
    ~fixture_records() {
        if (module) FreeLibrary(module);
    }
    bool loaded() const { return area != nullptr; }
};

enum class callback { needle, text, mouse, lifecycle };

// What a text callback is given: a short buffer, and guard bytes after it.
constexpr std::size_t text_capacity = 16;
constexpr char guard_byte = char(0xA5);

struct probed {
    probe_report report;
    bool wrote_past_text = false;
};

probed probe(fixture_records& f, callback which) {
    probed out;
    std::vector<char> text_buffer(text_capacity + 128, guard_byte);
    PIXPOINT point{5, 5};
    switch (which) {
    case callback::needle: {
        f.needle->source_var.value = 42.5;
        const std::uint32_t args[] = {std::uint32_t(reinterpret_cast<std::uintptr_t>(f.needle))};
        out.report = probe_call(reinterpret_cast<const void*>(f.needle->update_cb), args, true, probe_timeout_ms);
        break;
    }
    case callback::text: {
        f.text->text = text_buffer.data();
        f.text->text_capacity = text_capacity;
        const std::uint32_t args[] = {std::uint32_t(reinterpret_cast<std::uintptr_t>(f.text))};
        out.report = probe_call(reinterpret_cast<const void*>(f.text->update_cb), args, true, probe_timeout_ms);
        out.wrote_past_text = std::any_of(text_buffer.begin() + text_capacity, text_buffer.end(),
                                          [](char c) { return c != guard_byte; });
        f.text->text = nullptr;
        break;
    }
    case callback::mouse: {
        const std::uint32_t args[] = {std::uint32_t(reinterpret_cast<std::uintptr_t>(&point)), MOUSE_LEFTSINGLE};
        out.report = probe_call(reinterpret_cast<const void*>(f.area->mouse_function), args, false, probe_timeout_ms);
        break;
    }
    case callback::lifecycle: {
        const std::uint32_t args[] = {std::uint32_t(reinterpret_cast<std::uintptr_t>(f.gauge)),
                                      PANEL_SERVICE_PRE_UPDATE, 0};
        out.report = probe_call(reinterpret_cast<const void*>(f.gauge->gauge_callback), args, false,
                                probe_timeout_ms);
        break;
    }
    }
    return out;
}

probe_report clean(double result = 0) {
    probe_report r;
    r.returned = true;
    r.result = result;
    return r;
}
probe_report crashed(DWORD code) {
    probe_report r;
    r.crashed = true;
    r.exception_code = code;
    return r;
}
probe_report hung() {
    probe_report r;
    r.hung = true;
    return r;
}
probe_report returned_but(bool popped, bool kept, double result) {
    probe_report r = clean(result);
    r.popped_arguments = popped, r.kept_registers = kept;
    return r;
}

void expect_report(const probed& got, const probe_report& want, bool wrote_past_text) {
    const probe_report& r = got.report;
    EXPECT_EQ(r.returned, want.returned);
    EXPECT_EQ(r.crashed, want.crashed);
    EXPECT_EQ(r.exception_code, want.exception_code) << std::hex << r.exception_code;
    EXPECT_EQ(r.hung, want.hung);
    EXPECT_EQ(r.popped_arguments, want.popped_arguments);
    EXPECT_EQ(r.kept_registers, want.kept_registers);
    EXPECT_EQ(r.result, want.result);
    EXPECT_EQ(got.wrote_past_text, wrote_past_text);
}

TEST(call_probe, reports_each_fault_as_what_it_is_and_a_clean_call_clean) {
    const struct {
        const char* fixture;
        callback which;
        probe_report want;
        bool wrote_past_text = false;
    } cases[] = {
        {"none", callback::needle, clean(42.5)},
        {"none", callback::text, clean()},
        {"none", callback::mouse, clean()},
        {"none", callback::lifecycle, clean()},
        {"value_crash", callback::needle, crashed(EXCEPTION_ACCESS_VIOLATION)},
        {"value_hang", callback::needle, hung()},
        {"value_stack_overflow", callback::needle, crashed(EXCEPTION_STACK_OVERFLOW)},
        {"value_throw", callback::needle, crashed(gauge_host::abort_exception_code)},
        {"value_msvc_throw", callback::needle, crashed(0xE06D7363)},
        {"value_cdecl", callback::needle, returned_but(false, true, 42.5)},
        {"value_clobber", callback::needle, returned_but(true, false, 42.5)},
        {"text_overrun", callback::text, clean(), true},
        {"mouse_hang", callback::mouse, hung()},
        // And after all that, still.
        {"none", callback::needle, clean(42.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ", callback " + std::to_string(int(c.which)));
        fixture_records f("misbehaving_" + std::string(c.fixture));
        ASSERT_TRUE(f.loaded()) << fixture_path("misbehaving_" + std::string(c.fixture));
        // A context left standing by the caller: the probe must not let
        // the watchdog count its calls against it.
        gauge_host::set_call_context("a call left standing");
        expect_report(probe(f, c.which), c.want, c.wrote_past_text);
        // Not left standing at the end: the program's end would count as
        // the call's (the guard names a call under way that ends the
        // process).
        gauge_host::set_call_context("");
    }
}

}  // namespace
