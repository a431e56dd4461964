#include "support/display.h"

#include <cstdint>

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

// Whether s is UTF-8 as the standard has it: no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0, least = 0;
        if (c < 0x80) n = 0, cp = c;
        else if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07, least = 0x10000;
        else return false;
        if (n && i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = cp << 6 | (t & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Windows-1252's 0x80 to 0x9F; the five bytes it leaves unassigned map to
// the control characters of the same number, as Windows maps them.
constexpr std::uint16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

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
        // The control characters U+0080 to U+009F, two bytes in UTF-8,
        // are shown by their number as the ASCII ones are.
        if (c == 0xC2 && i + 1 < n && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
            static const char digits[] = "0123456789ABCDEF";
            const auto control = static_cast<unsigned char>(s[++i]);
            piece[0] = '\\', piece[1] = 'x', piece[2] = digits[control >> 4], piece[3] = digits[control & 0xF];
            out.emit(piece, 4);
            continue;
        }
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

std::string utf8_text(const std::string& s) {
    if (valid_utf8(s)) return s;
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        append_utf8(out, c >= 0x80 && c < 0xA0 ? cp1252_high[c - 0x80] : c);
    }
    return out;
}

std::string printable(const std::string& given, std::size_t max) {
    const std::string s = utf8_text(given);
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
