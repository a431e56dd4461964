/*
 * Sends the host's messages to a terminal handle with WriteFile under one critical section, so
 * that lines from different writers do not interleave. host_stderr wraps line_buffer, which
 * gathers text until a newline and then writes it under the lock; fixed_line builds report lines
 * in a fixed array and writes them directly for callers that already hold the lock. Until
 * set_terminal is given a handle, host_stderr is std::cerr and terminal_write drops everything.
 */
#include "system/terminal.h"

#include <iostream>
#include <streambuf>
#include <string>

namespace gauge_host {

namespace {

HANDLE terminal = INVALID_HANDLE_VALUE;

struct terminal_lock_t {
    CRITICAL_SECTION section;
    // A namespace-scope object, so the critical section is initialised before main runs.
    terminal_lock_t() { InitializeCriticalSection(&section); }
} the_lock;

// Whole lines to the terminal, so that a line of the host's never mixes
// with one of the watchdog's.
class line_buffer : public std::streambuf {
protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            line_ += char(c);
            if (c == '\n') sync();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        line_.append(s, std::size_t(n));
        // Once any newline is in the buffer, everything in it is written, up to the end of the
        // chunk.
        if (line_.find('\n') != std::string::npos) sync();
        return n;
    }
    int sync() override {
        if (line_.empty()) return 0;
        lock_terminal();
        terminal_write(line_.data(), line_.size());
        unlock_terminal();
        line_.clear();
        return 0;
    }

private:
    std::string line_;
};

}  // namespace

void set_terminal(HANDLE handle) { terminal = handle; }

void lock_terminal() { EnterCriticalSection(&the_lock.section); }

bool try_lock_terminal() { return TryEnterCriticalSection(&the_lock.section) != 0; }

void unlock_terminal() { LeaveCriticalSection(&the_lock.section); }

void lock_terminal_for_report() {
    // Tries 100 times with 10 ms sleeps, about one second, then goes on without the lock.
    for (int i = 0; i < 100 && !TryEnterCriticalSection(&the_lock.section); ++i) Sleep(10);
}

void terminal_write(const char* s, std::size_t n) {
    if (terminal == INVALID_HANDLE_VALUE || terminal == nullptr) return;
    while (n) {
        DWORD written = 0;
        // WriteFile may write only part; the rest is retried from where it stopped, and a failure
        // or a zero-byte write drops the remainder.
        if (!WriteFile(terminal, s, DWORD(n), &written, nullptr) || !written) return;
        s += written, n -= written;
    }
}

std::ostream& host_stderr() {
    if (terminal == INVALID_HANDLE_VALUE || terminal == nullptr) return std::cerr;
    static line_buffer buffer;
    static std::ostream stream(&buffer);
    return stream;
}

fixed_line& fixed_line::add(const char* s) {
    while (s && *s && size_ < room) text_[size_++] = *s++;
    text_[size_] = '\0';
    return *this;
}

fixed_line& fixed_line::add(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && size_ < room; ++i) text_[size_++] = s[i];
    text_[size_] = '\0';
    return *this;
}

fixed_line& fixed_line::add_number(unsigned long v) {
    char digits[24];
    int n = 0;
    // Digits come out lowest first and are added back in reverse: 405 is stored as 5, 0, 4; the do
    // loop gives 0 its one digit.
    do digits[n++] = char('0' + v % 10), v /= 10;
    while (v);
    while (n) add(&digits[--n], 1);
    return *this;
}

fixed_line& fixed_line::add_hex(std::uintptr_t v, int digits) {
    static const char hex_digits[] = "0123456789ABCDEF";
    char out[2 * sizeof v];
    int n = 0;
    do out[n++] = hex_digits[v & 0xF], v >>= 4;
    while (v && n < int(sizeof out));
    while (n < digits && n < int(sizeof out)) out[n++] = '0';
    add("0x");
    while (n) add(&out[--n], 1);
    return *this;
}

fixed_line& fixed_line::add_printable(const char* s, std::size_t n, std::size_t max, white_space spaces) {
    if (size_ >= room) return *this;
    // room + 1 - size_ is the space left, counting the terminator; printable_into's return is
    // added as the number of bytes it wrote.
    size_ += printable_into(text_ + size_, room + 1 - size_, s, n, max, spaces);
    return *this;
}

void fixed_line::write() const {
    terminal_write(text_, size_);
    terminal_write("\n", 1);
}

}  // namespace gauge_host
