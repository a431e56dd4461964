// Every call the host makes into a module runs under one guard: a crash
// ends the program with one line naming the call (status 3), a call that
// does not come back is reported as hung by name (status 4), and what a
// module writes to standard error reaches the user escaped, never raw.
#pragma once

#include <windows.h>

#include <string>

namespace gauge_host {

inline constexpr int exit_module_crashed = 3;
inline constexpr int exit_module_hung = 4;
inline constexpr DWORD default_callback_timeout_ms = 2000;

// What a call into the module is doing, for the reports: a fixed text and,
// where not 0, the element or mouse record number ("update of element #3").
// Set before the call, and set to "" the moment it is over: a context left
// standing blames the module for whatever the host does next, and counts
// towards a hang. Cheap (a few stores), as it is set for every callback of
// every frame.
void set_call_context(const char* what, int number = 0);
std::string call_context();

// Sets the context for one call, and clears it when the scope ends.
class module_call {
public:
    explicit module_call(const char* what, int number = 0) { set_call_context(what, number); }
    ~module_call() { set_call_context(""); }
    module_call(const module_call&) = delete;
    module_call& operator=(const module_call&) = delete;
};

// Once, at program start, on the thread that makes every call into modules:
// the crash handlers, the watchdog thread and the capture of standard error.
void install_call_guard(DWORD timeout_ms);
// How long a call may run before it counts as hung; any time after install.
void set_callback_timeout(DWORD timeout_ms);
// The limit in force, which check also gives each probed call.
DWORD callback_timeout();

// Shows what modules wrote that is still held back; at program end.
void flush_module_output();

// What abort() in a module, or in the host, becomes: an exception on the
// aborting thread, so that it reaches the handlers that name the call.
// (STATUS_FATAL_APP_EXIT; a mingw-built module's uncaught C++ exception
// ends in abort().)
inline constexpr DWORD abort_exception_code = 0x40000015;
// Idempotent; install_call_guard does it, and so does the probe.
void turn_abort_into_exception();

// "access violation", "stack overflow", ...; "" for a code without a name.
const char* exception_name(DWORD code);

// While one lives, a crash in a module's entry point that the module does
// not handle itself is left to the loader, which fails the load, instead
// of ending the program: check reports it as the module's finding and goes
// on to the next module. A stack overflow still ends the program.
class entry_point_crash_scope {
public:
    entry_point_crash_scope();
    ~entry_point_crash_scope();
    entry_point_crash_scope(const entry_point_crash_scope&) = delete;
    entry_point_crash_scope& operator=(const entry_point_crash_scope&) = delete;
    // "exception 0xC0000005, access violation, at MyGauge.gau+0x156F", or
    // "" when no entry point crashed while it lived.
    std::string crash() const;
};

// While one lives, calls are made on a probe thread of their own: the
// watchdog looks away from the calling thread, and what the module writes
// to standard error meanwhile is dropped (the probe provokes it). The
// call context stays as its owner set it, naming the call probed should
// the host fault meanwhile.
class probe_scope {
public:
    probe_scope();
    ~probe_scope();
    probe_scope(const probe_scope&) = delete;
    probe_scope& operator=(const probe_scope&) = delete;
};

}  // namespace gauge_host
