#include "guard/call_guard.h"

#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "system/terminal.h"

namespace gauge_host {

namespace {

// The context is written only by the calling thread and read by the
// watchdog: the serial tells the watchdog whether a new call has begun
// since it last looked, which is all a hang needs, at the cost of three
// stores per call.
std::atomic<const char*> context_what{""};
std::atomic<int> context_number{0};
std::atomic<unsigned> context_serial{0};

std::atomic<DWORD> timeout_ms{default_callback_timeout_ms};
std::atomic<int> probing{0};

DWORD call_thread_id = 0;
DWORD watchdog_thread_id = 0;
HANDLE crash_event = nullptr;

// Standard error as the program was given it, and the pipe that takes the
// place of msvcrt's descriptor 2 and of the process's standard error
// handle, which modules share. Everything from here to the reports uses
// fixed buffers, never the heap: a module may have crashed inside
// HeapAlloc holding the heap's lock, or wrecked the heap itself.
HANDLE original_stderr = INVALID_HANDLE_VALUE;
HANDLE capture_read = nullptr;
constexpr std::size_t held_text_limit = 64 * 1024;
char held_text[held_text_limit];  // what modules wrote, not shown yet; under the terminal's lock
std::size_t held_size = 0;
constexpr std::size_t shown_text_limit = 240;

// Where a fault happened: the module file and the offset in it, taken
// while the module is still mapped.
struct fault_place {
    DWORD code = 0;
    std::uintptr_t address = 0, offset = 0;
    wchar_t file[MAX_PATH] = {};
};

// Asks nothing of the loader, whose lock the crashed thread may hold.
void note_place(DWORD code, const void* address, fault_place& place) {
    place.code = code;
    place.address = reinterpret_cast<std::uintptr_t>(address);
    place.offset = 0;
    place.file[0] = L'\0';
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(address, &info, sizeof info) && info.Type == MEM_IMAGE &&
        GetMappedFileNameW(GetCurrentProcess(), const_cast<void*>(address), place.file, MAX_PATH))
        place.offset = place.address - reinterpret_cast<std::uintptr_t>(info.AllocationBase);
    else
        place.file[0] = L'\0';
}

// "abort() called", or "exception 0xC0000005, access violation, at
// MyGauge.gau+0x156F" (the bare address outside any mapped file).
void describe_fault(fixed_line& line, const fault_place& place) {
    if (place.code == abort_exception_code) {
        line.add("abort() called");
        return;
    }
    line.add("exception ").add_hex(place.code, 8);
    if (*exception_name(place.code)) line.add(", ").add(exception_name(place.code));
    line.add(", at ");
    const wchar_t* base = place.file;
    for (const wchar_t* p = place.file; *p; ++p)
        if (*p == L'\\' || *p == L'/') base = p + 1;
    char name[MAX_PATH * 3];
    if (*base && WideCharToMultiByte(CP_UTF8, 0, base, -1, name, sizeof name, nullptr, nullptr))
        line.add_printable(name, std::strlen(name), MAX_PATH, white_space::escaped).add("+").add_hex(place.offset, 0);
    else
        line.add_hex(place.address, 8);
}

void describe(fixed_line& line, const char* what, int number) {
    line.add(what);
    if (number) line.add(" #").add_number(unsigned(number));
}

// What the faulting thread leaves for whoever writes the report.
struct crash_note {
    DWORD code = 0;
    const void* address = nullptr;
    const char* what = "";
    int number = 0;
};
crash_note crash;
std::atomic<int> crash_claimed{0};
fault_place crash_place;

// A crash in an entry point, noted for entry_point_crash_scope on the
// faulting thread inside the loader, and its place now, as the loader
// unmaps the module before the scope's owner asks.
std::atomic<int> entry_crash_scopes{0};
bool entry_crash_noted = false;
fault_place entry_crash;

// Moves what modules wrote from the pipe into held_text (or drops it while
// a probe runs). Under the terminal's lock.
void collect_module_output() {
    if (!capture_read) return;
    DWORD available = 0;
    while (PeekNamedPipe(capture_read, nullptr, 0, nullptr, &available, nullptr) && available) {
        char buf[4096];
        DWORD got = 0;
        if (!ReadFile(capture_read, buf, std::min<DWORD>(available, sizeof buf), &got, nullptr) || !got)
            break;
        if (probing.load() != 0) continue;
        const std::size_t keep = std::min<std::size_t>(got, held_text_limit - held_size);
        std::memcpy(held_text + held_size, buf, keep);
        held_size += keep;
    }
}

void show_module_line(const char* text, std::size_t n) {
    fixed_line line;
    line.add("gauge-host: module output: ").add_printable(text, n, shown_text_limit, white_space::collapsed);
    line.write();
}

// Shows held module text, a line of the report each; a last line without
// its end only when all is asked for. Under the terminal's lock.
void forward_held_text(bool all) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < held_size; ++i)
        if (held_text[i] == '\n') {
            show_module_line(held_text + start, i - start);
            start = i + 1;
        }
    if (all && start < held_size) {
        show_module_line(held_text + start, held_size - start);
        start = held_size;
    }
    std::memmove(held_text, held_text + start, held_size - start);
    held_size -= start;
}

// The module's last words, after lead, as a clause of the report; nothing
// when it wrote nothing that shows.
void add_what_it_wrote(fixed_line& line, const char* lead) {
    collect_module_output();
    char text[shown_text_limit + 16];
    const std::size_t n =
        printable_into(text, sizeof text, held_text, held_size, shown_text_limit, white_space::collapsed);
    held_size = 0;
    if (n) line.add(lead).add(text, n);
}

// What the host printed and has not written out yet, written without
// taking msvcrt's lock on the stream: a module may have crashed or hung
// inside printf holding it. The process ends right after.
void flush_stdout_unlocked() {
#ifdef _UCRT
    std::fflush(stdout);
#else
    FILE* f = stdout;
    if (!f->_base || f->_ptr <= f->_base || !(f->_flag & _IOWRT)) return;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (out && out != INVALID_HANDLE_VALUE) WriteFile(out, f->_base, DWORD(f->_ptr - f->_base), &written, nullptr);
    f->_ptr = f->_base;
#endif
}

[[noreturn]] void finish(const fixed_line& line, int status) {
    flush_stdout_unlocked();
    line.write();
    TerminateProcess(GetCurrentProcess(), UINT(status));
    for (;;) Sleep(INFINITE);
}

[[noreturn]] void report_crash() {
    lock_terminal_for_report();
    fixed_line line;
    line.add("gauge-host: ");
    if (*crash.what) describe(line.add("module crashed: "), crash.what, crash.number);
    else line.add("crashed outside any call into a module");
    line.add(" (");
    note_place(crash.code, crash.address, crash_place);
    describe_fault(line, crash_place);
    add_what_it_wrote(line, "; it wrote: ");
    line.add(")");
    finish(line, exit_module_crashed);
}

// The faulting thread notes what it knows and lets the watchdog write the
// report: after a stack overflow it has next to no stack left for it.
[[noreturn]] void hand_over_crash(const EXCEPTION_RECORD* record) {
    if (crash_claimed.exchange(1)) {
        for (;;) Sleep(INFINITE);  // another thread's report is under way
    }
    crash.code = record->ExceptionCode;
    crash.address = record->ExceptionAddress;
    if (GetCurrentThreadId() == call_thread_id) {
        crash.what = context_what.load(std::memory_order_relaxed);
        crash.number = context_number.load(std::memory_order_relaxed);
    }
    if (crash_event && GetCurrentThreadId() != watchdog_thread_id) {
        SetEvent(crash_event);
        for (;;) Sleep(INFINITE);
    }
    report_crash();
}

bool is_fatal(DWORD code) {
    return (code >> 30) == 3 || code == EXCEPTION_BREAKPOINT || code == abort_exception_code;
}

// Whether the calling thread holds the loader's lock: it runs a module's
// entry point (or TLS callbacks), under the loader's own exception handler.
bool inside_loader() {
    const std::uint8_t* peb;
    asm("movl %%fs:0x30, %0" : "=r"(peb));  // TEB::ProcessEnvironmentBlock
    RTL_CRITICAL_SECTION* lock;
    std::memcpy(&lock, peb + 0xA0, sizeof lock);  // PEB::LoaderLock on i386
    return lock && HandleToULong(lock->OwningThread) == GetCurrentThreadId();
}

// The system's own code probes memory under handlers of its own.
bool in_system_code(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return false;
    for (const wchar_t* name : {L"ntdll.dll", L"kernel32.dll", L"kernelbase.dll"})
        if (module == GetModuleHandleW(name)) return true;
    return false;
}

// Whether the faulting code has an exception handler of its own (a
// __try, or a C++ try of Microsoft's compiler) nearer than the system's:
// the first handler frame at or above the fault's stack pointer, on the
// thread's chain (the dispatcher's own frames lie below it).
bool has_own_handler(const CONTEXT* context) {
    struct registration {
        registration* next;
        const void* handler;
    };
    const registration* r;
    asm("movl %%fs:0, %0" : "=r"(r));
    for (; r && r != reinterpret_cast<const registration*>(-1); r = r->next)
        if (reinterpret_cast<std::uintptr_t>(r) >= context->Esp) return !in_system_code(r->handler);
    return false;
}

void note_entry_crash(const EXCEPTION_RECORD* record) {
    entry_crash_noted = true;
    note_place(record->ExceptionCode, record->ExceptionAddress, entry_crash);
}

// Sees every exception first, on the calling thread only. Two it must
// take at once: a stack overflow, and a fault in a module's entry point
// that nothing in the module will handle, which the loader would turn
// into "cannot be loaded". Everything else goes its way, to the module's
// own handlers and then to last_chance.
LONG CALLBACK first_chance(EXCEPTION_POINTERS* info) {
    if (GetCurrentThreadId() != call_thread_id) return EXCEPTION_CONTINUE_SEARCH;
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode == EXCEPTION_STACK_OVERFLOW) hand_over_crash(record);
    if (is_fatal(record->ExceptionCode) && *context_what.load(std::memory_order_relaxed) &&
        inside_loader() && !in_system_code(record->ExceptionAddress) && !has_own_handler(info->ContextRecord)) {
        if (!entry_crash_scopes.load()) hand_over_crash(record);
        if (!entry_crash_noted) note_entry_crash(record);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI last_chance(EXCEPTION_POINTERS* info) { hand_over_crash(info->ExceptionRecord); }

DWORD WINAPI watchdog(void* ready) {
    SetEvent(ready);
    bool watching = false;
    unsigned watched = 0;
    DWORD since = 0;
    for (;;) {
        const DWORD limit = timeout_ms.load();
        if (WaitForSingleObject(crash_event, std::clamp<DWORD>(limit / 4, 5, 100)) == WAIT_OBJECT_0)
            report_crash();
        const unsigned serial = context_serial.load(std::memory_order_acquire);
        const char* what = context_what.load(std::memory_order_relaxed);
        const int number = context_number.load(std::memory_order_relaxed);
        // Never waits for the lock: its holder may be a thread that has
        // just crashed, whose report this thread has to write.
        if (try_lock_terminal()) {
            collect_module_output();
            // Module text waits until its call is over: if the call dies,
            // it belongs in the report.
            if (!*what && probing.load() == 0) forward_held_text(false);
            unlock_terminal();
        }
        if (!*what || probing.load()) {
            watching = false;
            continue;
        }
        const DWORD now = GetTickCount();
        if (!watching || serial != watched) {
            watching = true, watched = serial, since = now;
            continue;
        }
        if (now - since >= limit) {
            lock_terminal_for_report();
            fixed_line line;
            describe(line.add("gauge-host: module hung: "), what, number);
            line.add(" did not return within ").add_number(limit).add(" ms");
            const std::size_t before = line.size();
            add_what_it_wrote(line, " (it wrote: ");
            if (line.size() != before) line.add(")");
            finish(line, exit_module_hung);
        }
    }
}

void on_abort(int) {
    std::signal(SIGABRT, on_abort);  // msvcrt resets it before each call
    RaiseException(abort_exception_code, 0, 0, nullptr);
}

bool installed = false;

// A module that ends the process from within a call (exit(), or the C
// runtime giving up on it, as msvcrt does when a wrecked heap leaves it no
// room for a thread's data) would take the host away without a word:
// ExitProcess, as the C runtimes call it, comes here first and names the
// call. A normal end comes with no call under way and passes on.
using exit_process_fn = void(WINAPI*)(UINT);
exit_process_fn real_exit_process = nullptr;

[[noreturn]] void WINAPI exit_process_watch(UINT status) {
    const char* what = context_what.load(std::memory_order_relaxed);
    if (installed && (*what || probing.load() != 0)) {
        lock_terminal_for_report();
        fixed_line line;
        line.add("gauge-host: module crashed: ");
        if (*what) describe(line, what, context_number.load(std::memory_order_relaxed));
        else line.add("a probed call");
        line.add(" (it ended the process, exit status ").add_number(status);
        add_what_it_wrote(line, "; it wrote: ");
        line.add(")");
        finish(line, exit_module_crashed);
    }
    real_exit_process(status);
    for (;;) Sleep(INFINITE);
}

// Points the import of kernel32's ExitProcess in module at the watch.
void watch_exit_process(HMODULE module) {
    if (!module) return;
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "kernel32.dll") != 0 || !d->OriginalFirstThunk)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "ExitProcess") != 0) continue;
            DWORD old;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) return;
            slots->u1.Function = DWORD(reinterpret_cast<std::uintptr_t>(&exit_process_watch));
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
        }
    }
}

}  // namespace


void set_call_context(const char* what, int number) {
    context_what.store(what ? what : "", std::memory_order_relaxed);
    context_number.store(number, std::memory_order_relaxed);
    context_serial.store(context_serial.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

std::string call_context() {
    fixed_line line;
    describe(line, context_what.load(std::memory_order_relaxed), context_number.load(std::memory_order_relaxed));
    return std::string(line.data(), line.size());
}

void set_callback_timeout(DWORD ms) { timeout_ms.store(ms); }

DWORD callback_timeout() { return timeout_ms.load(); }

void turn_abort_into_exception() { std::signal(SIGABRT, on_abort); }

const char* exception_name(DWORD code) {
    static const struct {
        DWORD code;
        const char* name;
    } names[] = {
        {EXCEPTION_ACCESS_VIOLATION, "access violation"},
        {EXCEPTION_STACK_OVERFLOW, "stack overflow"},
        {EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction"},
        {EXCEPTION_PRIV_INSTRUCTION, "privileged instruction"},
        {EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero"},
        {EXCEPTION_INT_OVERFLOW, "integer overflow"},
        {EXCEPTION_FLT_DIVIDE_BY_ZERO, "floating-point division by zero"},
        {EXCEPTION_FLT_INVALID_OPERATION, "invalid floating-point operation"},
        {EXCEPTION_FLT_OVERFLOW, "floating-point overflow"},
        {EXCEPTION_FLT_UNDERFLOW, "floating-point underflow"},
        {EXCEPTION_FLT_STACK_CHECK, "floating-point stack fault"},
        {EXCEPTION_FLT_INEXACT_RESULT, "inexact floating-point result"},
        {EXCEPTION_FLT_DENORMAL_OPERAND, "denormal floating-point operand"},
        {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "array bounds exceeded"},
        {EXCEPTION_DATATYPE_MISALIGNMENT, "misaligned data"},
        {EXCEPTION_IN_PAGE_ERROR, "in-page error"},
        {EXCEPTION_BREAKPOINT, "breakpoint"},
        {EXCEPTION_NONCONTINUABLE_EXCEPTION, "noncontinuable exception continued"},
        {EXCEPTION_INVALID_DISPOSITION, "invalid disposition"},
        {EXCEPTION_GUARD_PAGE, "guard page"},
        {EXCEPTION_INVALID_HANDLE, "invalid handle"},
        {0xC0000409, "fail-fast"},
        {0xE06D7363, "C++ exception"},
        {abort_exception_code, "abort() called"},
    };
    for (const auto& n : names)
        if (n.code == code) return n.name;
    return "";
}

void install_call_guard(DWORD ms) {
    if (installed) return;
    installed = true;
    call_thread_id = GetCurrentThreadId();
    timeout_ms.store(ms);

    // Modules write to the standard error they share with the host: through
    // msvcrt's descriptor 2 or the process's handle. Both now lead into a
    // pipe the watchdog empties; the host keeps the real one for itself.
    HANDLE given = GetStdHandle(STD_ERROR_HANDLE), write_end = nullptr;
    if (given && given != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), given, GetCurrentProcess(), &original_stderr, 0, FALSE,
                        DUPLICATE_SAME_ACCESS) &&
        CreatePipe(&capture_read, &write_end, nullptr, 1 << 16)) {
        std::fflush(stderr);
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
        if (fd >= 0) {
            _dup2(fd, 2);
            _close(fd);
        }
        SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
        // Onto a pipe msvcrt would buffer the stream whole, and a module's
        // last words would wait in the buffer until after the report.
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        set_terminal(original_stderr);
    }

    // What modules call to end the process (exit(), abort's last step,
    // the runtime's own fatal errors) is the C runtimes' ExitProcess.
    real_exit_process = reinterpret_cast<exit_process_fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ExitProcess")));
    if (real_exit_process)
        for (const wchar_t* runtime : {L"msvcrt.dll", L"ucrtbase.dll"}) watch_exit_process(GetModuleHandleW(runtime));

    // Room for the handler after a stack overflow.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    AddVectoredExceptionHandler(1, first_chance);
    SetUnhandledExceptionFilter(last_chance);
    turn_abort_into_exception();

    // The watchdog must be under way before the first module loads: a new
    // thread's start waits for the loader's lock, which a crashed entry
    // point holds for good.
    crash_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (HANDLE thread = CreateThread(nullptr, 256 * 1024, watchdog, ready, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                     &watchdog_thread_id)) {
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(thread);
    }
    CloseHandle(ready);
}

void flush_module_output() {
    if (!installed) return;
    host_stderr().flush();
    std::fflush(stderr);
    lock_terminal();
    collect_module_output();
    forward_held_text(true);
    unlock_terminal();
}

entry_point_crash_scope::entry_point_crash_scope() {
    entry_crash_noted = false;
    entry_crash = fault_place{};
    entry_crash_scopes.fetch_add(1);
}

entry_point_crash_scope::~entry_point_crash_scope() { entry_crash_scopes.fetch_sub(1); }

std::string entry_point_crash_scope::crash() const {
    if (!entry_crash_noted) return "";
    fixed_line line;
    describe_fault(line, entry_crash);
    return std::string(line.data(), line.size());
}

probe_scope::probe_scope() { probing.fetch_add(1); }

probe_scope::~probe_scope() {
    if (installed) {
        lock_terminal();
        collect_module_output();  // dropped: probing still counts
        unlock_terminal();
    }
    probing.fetch_sub(1);
}

}  // namespace gauge_host
