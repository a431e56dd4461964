#include "support/display.h"

namespace gauge_host {

namespace {

// The one rule table: what a byte is shown as, into piece (at most four
// bytes), its length returned. Bytes from 0x80 up pass as they are, so
// that UTF-8 text reads as written.
std::size_t shown_as(unsigned char c, char* piece) {
    static const char digits[] = "0123456789ABCDEF";
    switch (c) {
    case '\n': piece[0] = '\\', piece[1] = 'n'; return 2;
    case '\r': piece[0] = '\\', piece[1] = 'r'; return 2;
    case '\t': piece[0] = '\\', piece[1] = 't'; return 2;
    default: break;
    }
    if (c < 0x20 || c == 0x7F) {
        piece[0] = '\\', piece[1] = 'x', piece[2] = digits[c >> 4], piece[3] = digits[c & 0xF];
        return 4;
    }
    piece[0] = char(c);
    return 1;
}

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Shared by both: emit(piece, length) appends, cut(length) shortens what
// was emitted, size() tells its length.
template <typename Sink>
void make_printable(Sink& out, const char* s, std::size_t n, std::size_t max, white_space spaces) {
    bool space = false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (spaces == white_space::collapsed && is_space(c)) {
            space = out.size() != 0;
            continue;
        }
        if (out.size() >= max) {
            // Never end inside a UTF-8 sequence.
            std::size_t len = out.size();
            while (len && (static_cast<unsigned char>(out.at(len - 1)) & 0xC0) == 0x80) --len;
            if (len && static_cast<unsigned char>(out.at(len - 1)) >= 0xC0) --len;
            out.cut(len);
            out.emit("...", 3);
            return;
        }
        if (space) out.emit(" ", 1), space = false;
        char piece[4];
        out.emit(piece, shown_as(c, piece));
    }
}

struct string_sink {
    std::string& s;
    std::size_t size() const { return s.size(); }
    char at(std::size_t i) const { return s[i]; }
    void cut(std::size_t n) { s.resize(n); }
    void emit(const char* p, std::size_t n) { s.append(p, n); }
};

struct buffer_sink {
    char* out;
    std::size_t room, used = 0;
    std::size_t size() const { return used; }
    char at(std::size_t i) const { return out[i]; }
    void cut(std::size_t n) { used = n; }
    void emit(const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n && used + 1 < room; ++i) out[used++] = p[i];
    }
};

}  // namespace

std::string printable(const std::string& s, std::size_t max) {
    std::string out;
    string_sink sink{out};
    make_printable(sink, s.data(), s.size(), max, white_space::escaped);
    return out;
}

std::size_t printable_into(char* out, std::size_t room, const char* s, std::size_t n, std::size_t max,
                           white_space spaces) {
    if (!room) return 0;
    buffer_sink sink{out, room};
    make_printable(sink, s, n, max, spaces);
    out[sink.used] = '\0';
    return sink.used;
}

}  // namespace gauge_host
