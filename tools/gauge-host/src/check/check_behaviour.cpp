/*
 * Calls each entry point of a loaded module through a watched probe and records a finding for each
 * way a call breaks the host interface. check_behaviour first binds the panels. It then runs
 * module_init, the lifecycle codes up to pre-update, every value callback over the sweep, the
 * lifecycle codes from post-update to post-draw, every mouse function with every flag, the kill
 * codes and module_deinit, in that order. The first broken call throws stop_behaviour, which skips
 * every later call. The host is marked faulted either way.
 */
#include "check/check_behaviour.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "guard/call_probe.h"
#include "guard/memory_probe.h"
#include "support/errors.h"
#include "support/numbers.h"

namespace gauge_host {

namespace {

// Ordinary values, fractions, the extremes and what is not a number.
const double sweep[] = {0.0, 1.0, -1.0, 0.5, -0.5, 359.9, 1e300, -1e300,
                        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};

// Thrown only by prober and caught only in check_behaviour, so one bad call ends the whole run and
// leaves any findings already made in place.
struct stop_behaviour {};

class prober {
public:
    prober(module_host& host, findings& f, unsigned long timeout) : host_(host), f_(f), timeout_(timeout) {}

    // One call, watched; a finding for each way it broke the interface.
    // Stops the behaviour checks where the module can no longer be trusted.
    probe_report call(const char* rule, const std::string& who, const void* fn,
                      std::initializer_list<std::uint32_t> args, bool returns_double) {
        f_.progress("call", who);
        const probe_report r = probe_call(fn, std::span<const std::uint32_t>(args.begin(), args.size()),
                                          returns_double, DWORD(timeout_));
        // The tests run in a fixed order, and only the first failure is reported for a call: a
        // hang is checked before a crash, a crash before stack cleanup, and stack cleanup before
        // registers.
        if (r.hung) {
            f_.error(rule, who + " did not return within " + std::to_string(timeout_) + " ms");
            throw stop_behaviour{};
        }
        if (r.crashed || !r.returned) {
            f_.error(rule, who + " crashed (exception " + hex(r.exception_code, 8) + ")");
            throw stop_behaviour{};
        }
        if (!r.popped_arguments) {
            f_.error(rule, who + " does not remove its own arguments from the stack (not __stdcall)");
            throw stop_behaviour{};
        }
        if (!r.kept_registers) {
            f_.error(rule, who + " does not keep EBX, ESI, EDI and EBP");
            throw stop_behaviour{};
        }
        // A call that returned cleanly may still have damaged what the host keeps, so recheck runs
        // after each call.
        try {
            host_.recheck(who);
        } catch (const host_error& e) {
            const std::string what = e.what();
            // The host's message may begin with the module's path, which the finding already
            // carries. For example, "m.gau: record changed" with path "m.gau" becomes "record
            // changed".
            const std::string prefix = f_.path() + ": ";
            f_.error(rule, what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what);
            throw stop_behaviour{};
        }
        return r;
    }

    // What the host writes into a module record before a call: asked
    // again each time whether it can be written, as a callback may have
    // made its own record read-only.
    template <typename T, typename V>
    void put(const element_state& e, T& field, V value) {
        // put_value is asked before every write, not once, because an earlier callback may have
        // made the record read-only.
        if (!put_value(field, static_cast<T>(value))) {
            f_.error("value-callback", "the record of element #" + std::to_string(e.number) +
                                           " is read-only; the host cannot hand it its values");
            throw stop_behaviour{};
        }
    }

    void lifecycle(SINT32 code) {
        const GAUGEHDR& g = host_.gauge();
        // A module without a lifecycle callback skips these calls and gets no finding for it.
        if (!g.gauge_callback) return;
        const std::string who = service_call_name(code);
        const module_call context(service_call_name(code));
        // The arguments are the gauge header's address narrowed to 32 bits, the service code, and
        // 0.
        call("lifecycle", who, reinterpret_cast<const void*>(g.gauge_callback),
             {std::uint32_t(reinterpret_cast<std::uintptr_t>(host_.gauge_address())), std::uint32_t(code), 0u},
             false);
    }

    void value_callbacks() {
        for (element_state& e : host_.elements()) {
            const element_record& r = e.record;
            // The element header's address, narrowed to 32 bits, is the only argument passed to
            // each update callback.
            const std::uint32_t self = std::uint32_t(reinterpret_cast<std::uintptr_t>(e.header));
            const std::string who = "the update of element #" + std::to_string(e.number);
            // This flag is kept per element, so a missing ending zero gives one error for the
            // element, not one for each of the 11 sweep values.
            bool unended = false;
            for (double v : sweep) {
                const std::string at = who + " at value " + number(v);
                const module_call context("update of element", e.number);
                switch (r.header.element_type) {
                case ELEMENT_TYPE_NEEDLE:
                    if (!r.needle.update_cb) break;
                    put(e, reinterpret_cast<ELEMENT_NEEDLE*>(e.header)->source_var.value, v);
                    call("value-callback", at, reinterpret_cast<const void*>(r.needle.update_cb), {self}, true);
                    break;
                case ELEMENT_TYPE_ICON:
                    if (!r.icon.update_cb) break;
                    put(e, reinterpret_cast<ELEMENT_ICON*>(e.header)->source_var.value, v);
                    call("value-callback", at, reinterpret_cast<const void*>(r.icon.update_cb), {self}, true);
                    break;
                // Both source values are written before either callback is checked, so they are
                // set even when one or both callbacks are absent. Each callback present is called
                // on its own, with "(x)" or "(y)" added to its name.
                case ELEMENT_TYPE_MOVING_IMAGE: {
                    auto* m = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(e.header);
                    put(e, m->source_var_x.value, v);
                    put(e, m->source_var_y.value, v);
                    if (r.moving_image.update_x_cb)
                        call("value-callback", at + " (x)", reinterpret_cast<const void*>(r.moving_image.update_x_cb),
                             {self}, true);
                    if (r.moving_image.update_y_cb)
                        call("value-callback", at + " (y)", reinterpret_cast<const void*>(r.moving_image.update_y_cb),
                             {self}, true);
                    break;
                }
                case ELEMENT_TYPE_STRING: {
                    if (!r.string.update_cb) break;
                    auto* s = reinterpret_cast<ELEMENT_STRING*>(e.header);
                    for (auto& var : s->source_var) put(e, var.value, v);
                    // Before each call the buffer is reset, and the record is pointed back at the
                    // guarded buffer and its capacity. This lets an overrun or a missing zero be
                    // seen for this value alone.
                    e.text_buffer->reset();
                    put(e, s->text, e.text_buffer->data());
                    put(e, s->text_capacity, guarded_text::capacity);
                    call("value-callback", at, reinterpret_cast<const void*>(r.string.update_cb), {self}, true);
                    // Writing past the capacity stops all checks, while a missing zero is only
                    // reported and the checks go on.
                    if (e.text_buffer->overrun()) {
                        f_.error("value-callback", who + " wrote past text_capacity (" +
                                                       std::to_string(guarded_text::capacity) + " bytes) at value " +
                                                       number(v));
                        throw stop_behaviour{};
                    }
                    // A host that reads the text up to its zero would read
                    // on past the buffer; once per element is enough.
                    if (!e.text_buffer->ended() && !unended) {
                        unended = true;
                        f_.error("value-callback", who + " left its text without an ending zero (all " +
                                                       std::to_string(guarded_text::capacity) +
                                                       " bytes of text_capacity written) at value " + number(v));
                    }
                    break;
                }
                default: break;
                }
            }
        }
    }

    void mouse_functions() {
        const auto list = host_.mouse_list();
        // Mouse records are numbered from 1 in findings, so list index 0 is "#1".
        for (std::size_t i = 0; i < list.size(); ++i) {
            const MOUSERECT& r = list[i];
            // Only child rectangles that have a mouse function are called.
            if (r.rect_type != MOUSE_RECT_CHILD || !r.mouse_function) continue;
            for (const code_name& flag : mouse_flag_names) {
                // A new point at the box centre is made for each flag. For example, a 40×20 box
                // gives (20, 10).
                PIXPOINT point{r.relative_box.w / 2, r.relative_box.h / 2};
                const module_call context("mouse function of mouse record", int(i) + 1);
                call("mouse-function",
                     "the mouse function of mouse record #" + std::to_string(i + 1) + " with " + flag.name,
                     reinterpret_cast<const void*>(r.mouse_function),
                     {std::uint32_t(reinterpret_cast<std::uintptr_t>(&point)), flag.code}, false);
            }
        }
    }

    void module_routine(const char* name, void(FSAPI* fn)()) {
        if (!fn) return;
        const module_call context(name);
        // module_init and module_deinit take no arguments, so the probe passes an empty list.
        call("lifecycle", name, reinterpret_cast<const void*>(fn), {}, false);
    }

private:
    module_host& host_;
    findings& f_;
    unsigned long timeout_;
};

}  // namespace

void check_behaviour(module_host& host, findings& f, unsigned long timeout_ms) {
    prober p(host, f, timeout_ms);
    // The panels are bound before any call into the module.
    host.bind_panels();
    try {
        p.module_routine("module_init", host.linkage().module_init);
        // Every integer code from pre-query through post-initialize is sent, in ascending order.
        for (SINT32 code = PANEL_SERVICE_PRE_QUERY; code <= PANEL_SERVICE_POST_INITIALIZE; ++code) p.lifecycle(code);
        for (SINT32 code : {PANEL_SERVICE_PRE_UPDATE}) p.lifecycle(code);
        p.value_callbacks();
        for (SINT32 code = PANEL_SERVICE_POST_UPDATE; code <= PANEL_SERVICE_POST_DRAW; ++code) p.lifecycle(code);
        p.mouse_functions();
        for (SINT32 code : {PANEL_SERVICE_PRE_KILL, PANEL_SERVICE_POST_KILL}) p.lifecycle(code);
        p.module_routine("module_deinit", host.linkage().module_deinit);
    } catch (const stop_behaviour&) {
    }
    // This runs whether or not a call stopped the checks, so the host makes no further calls and
    // is left for unload() to free.
    host.mark_faulted();
}

}  // namespace gauge_host
