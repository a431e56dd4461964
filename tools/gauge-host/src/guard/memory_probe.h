// Module memory as the host reads it: never by trusting a pointer, always
// by asking first whether the bytes are there, then copying them.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

namespace gauge_host {

// Whether size bytes at p can be read: module records are trusted only
// after this, so that a broken pointer is a message, not a crash.
bool readable(const void* p, std::size_t size);
// A zero-ended string of at most max bytes, or nothing where it cannot be
// read or does not end.
bool readable_string(const char* s, std::size_t max = 4096);

// While one is alive on this thread, readable() remembers the regions it
// found readable, so that a pass over many records in the same pages asks
// the system once. No module code may run while one is alive: a module
// could change its pages' protection.
class readability_scope {
public:
    readability_scope();
    ~readability_scope();
    readability_scope(const readability_scope&) = delete;
    readability_scope& operator=(const readability_scope&) = delete;
};

// A copy of the string at s (without its zero), or nothing as above.
std::optional<std::string> read_string(const char* s, std::size_t max = 4096);
// Whether s can be read and holds expected and its zero, without a copy:
// the snapshot is held against the module many times a frame.
bool holds_string(const char* s, const std::string& expected);

// A copy of the record at p, or false where it cannot be read.
template <typename T>
bool read_record(const void* p, T& out) {
    if (!readable(p, sizeof(T))) return false;
    std::memcpy(&out, p, sizeof(T));
    return true;
}

}  // namespace gauge_host

namespace gauge_host {

// Whether size bytes at p can be written: the host writes its values into
// module records, and a read-only record must be a message, not a crash.
bool writable(const void* p, std::size_t size);
// Copies size bytes from `from` into module memory at `at`, asking first
// whether they can still be written there: a module may have made its own
// record read-only since the host last looked. False, writing nothing,
// where they cannot.
bool write_if_writable(void* at, const void* from, std::size_t size);
template <typename T>
bool put_value(T& field, const T& value) {
    return write_if_writable(&field, &value, sizeof value);
}

}  // namespace gauge_host
