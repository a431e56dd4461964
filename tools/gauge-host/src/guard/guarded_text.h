// A string element's text buffer, owned by the host. The bytes after the
// capacity are guard bytes, and the page after them cannot be touched, so
// a callback writing past its capacity is caught in its own update: a
// short overrun by the guard bytes, a long one as a fault right there.
#pragma once

#include <cstddef>

#include "gauges.h"

namespace gauge_host {

class guarded_text {
public:
    static constexpr UINT32 capacity = 256;

    guarded_text();
    ~guarded_text();
    guarded_text(const guarded_text&) = delete;
    guarded_text& operator=(const guarded_text&) = delete;

    char* data() { return text_; }
    // Empties the buffer and restores the guard bytes before a callback.
    void reset();
    // Whether the guard bytes were written since reset().
    bool overrun() const;
    // Whether the text ends with a zero within the capacity.
    bool ended() const;
    // The text up to its zero, at most capacity - 1 bytes.
    std::size_t length() const;

private:
    void* pages_ = nullptr;
    char* text_ = nullptr;
};

}  // namespace gauge_host
