// The host's own standard error: whole lines, written with WriteFile, so
// that a line of the host's never mixes with a report's, and a report
// after a module's crash or hang needs nothing of the process heap, which
// the module may have wrecked or left locked.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "support/display.h"

namespace gauge_host {

// From now on the host's own messages go to handle (the standard error
// the program was started with, kept aside by the call guard). Until then
// host_stderr() is std::cerr.
void set_terminal(HANDLE handle);

// Holds lines whole: each writer takes it around its line. A report after
// a crash waits for it only so long, as the thread holding it may be the
// one that crashed.
void lock_terminal();
bool try_lock_terminal();
void unlock_terminal();
void lock_terminal_for_report();

// Bytes to the terminal as they are; nothing on the heap. Under the lock.
void terminal_write(const char* s, std::size_t n);

// The host's own messages, a line at a time.
std::ostream& host_stderr();

// A line of a report built in a fixed buffer, never the heap; what does
// not fit is left off.
class fixed_line {
public:
    fixed_line& add(const char* s);
    fixed_line& add(const char* s, std::size_t n);
    fixed_line& add_number(unsigned long v);
    // "0x" and at least digits hexadecimal digits, in capitals.
    fixed_line& add_hex(std::uintptr_t v, int digits);
    // Text not the host's own, by printable's rule, cut at max bytes.
    fixed_line& add_printable(const char* s, std::size_t n, std::size_t max, white_space spaces);
    const char* data() const { return text_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The line and its end to the terminal (the caller holds the lock).
    void write() const;

private:
    static constexpr std::size_t room = 2048;
    char text_[room + 1] = {};
    std::size_t size_ = 0;
};

}  // namespace gauge_host
