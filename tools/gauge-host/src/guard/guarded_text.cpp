/*
 * Places a string element's text so that the capacity and the guard bytes end exactly where an
 * inaccessible page begins. The constructor reserves two pages and makes the second one
 * untouchable. reset() zeroes the text and fills the guard bytes with a fixed pattern. overrun()
 * checks that pattern, and ended() and length() look for the text's terminating zero.
 */
#include "guard/guarded_text.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace gauge_host {

namespace {
constexpr std::size_t page = 4096;
constexpr std::size_t guard_bytes = 64;
constexpr unsigned char guard_value = 0xA5;
}  // namespace

guarded_text::guarded_text() {
    pages_ = VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!pages_) throw std::bad_alloc();
    DWORD old;
    if (!VirtualProtect(static_cast<char*>(pages_) + page, page, PAGE_NOACCESS, &old)) {
        // No destructor runs for a constructor that throws.
        VirtualFree(pages_, 0, MEM_RELEASE);
        pages_ = nullptr;
        throw std::bad_alloc();
    }
    // With a 4096-byte page, 64 guard bytes and a capacity of 256, the text starts at offset 3776.
    // It fills 3776..4031, the guard bytes fill 4032..4095, and offset 4096 faults.
    text_ = static_cast<char*>(pages_) + page - guard_bytes - capacity;
    reset();
}

guarded_text::~guarded_text() {
    if (pages_) VirtualFree(pages_, 0, MEM_RELEASE);
}

void guarded_text::reset() {
    std::memset(text_, 0, capacity);
    std::memset(text_ + capacity, guard_value, guard_bytes);
}

bool guarded_text::overrun() const {
    for (std::size_t i = 0; i < guard_bytes; ++i)
        if (static_cast<unsigned char>(text_[capacity + i]) != guard_value) return true;
    return false;
}

bool guarded_text::ended() const { return std::memchr(text_, 0, capacity) != nullptr; }

std::size_t guarded_text::length() const {
    const void* end = std::memchr(text_, 0, capacity);
    // When there is no zero, the length is reported as capacity - 1, which is 255.
    return end ? std::size_t(static_cast<const char*>(end) - text_) : capacity - 1;
}

}  // namespace gauge_host
