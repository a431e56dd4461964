// The host's plain helpers: numbers as users write them, text made
// printable, letter case, and paths as the user writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "support/ascii.h"
#include "support/display.h"
#include "support/numbers.h"
#include "system/file_access.h"
#include "system/terminal.h"
#include "system/wine.h"

using namespace gauge_host;

namespace {

// NaN never equals itself, so the round-trip loop only checks that its text parses back, not the
// value.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Leading zeros stay decimal ("0107" is 107); hex needs "0x" or "0X" and at least one digit;
// "0x3E9" is 1001 and "-1001" is below the bound, so both are rejected.
TEST(numbers, whole_numbers_are_decimal_or_0x_hex_and_a_leading_zero_is_decimal) {
    const struct {
        const char* text;
        std::optional<long> value;  // within -1000 .. 1000
    } cases[] = {
        {"107", 107},   {"0107", 107}, {"010", 10},   {"0", 0},        {"-8", -8},
        {"+8", 8},      {"0x6B", 107}, {"0X6b", 107}, {"-0x10", -16},  {"0x", std::nullopt},
        {"08", 8},      {"09", 9},     {"1e2", std::nullopt}, {"12a", std::nullopt},
        {"", std::nullopt}, {" 5", std::nullopt}, {"0x3E9", std::nullopt}, {"-1001", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Any leftover character, leading space, exponent or overflow makes the whole parse fail
        // with nullopt.
        EXPECT_EQ(parse_integer(c.text, -1000, 1000), c.value);
    }
    // The token before '=' follows the same leading-zero-is-decimal rule.
    EXPECT_EQ(parse_token_setting("0107=90"), (std::pair<std::uint32_t, double>{107, 90.0}));
}

TEST(numbers, an_exact_number_is_the_shortest_text_that_reads_back_the_same) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {204.032, "204.032"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100000.0, "100000"},
        {-0.5, "-0.5"},
        {1e300, "1e+300"},
        {5e-324, "5e-324"},
        {1e15, "1000000000000000"},
        {1e17, "1e+17"},
        {0.0001, "0.0001"},
        {1.5e-7, "1.5e-07"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {nan_value, "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(exact_number(c.value), c.text);
        // Parsing each expected text must give back the identical double, so 0.1 + 0.2 keeps all
        // 17 digits.
        const auto back = parse_value(exact_number(c.value));
        ASSERT_TRUE(back.has_value());
        if (!std::isnan(c.value)) EXPECT_EQ(*back, c.value);
    }
}

TEST(messages, printable_escapes_control_characters_and_cuts_long_text) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"tab\there\r\n", "tab\\there\\r\\n"},
        {std::string("nul\0bell\x07", 9), "nul\\x00bell\\x07"},
        {std::string(250, 'a'), std::string(200, 'a') + "..."},
        // Never cut inside a character: 199 bytes, then a 3-byte one.
        {std::string(199, 'a') + "\xE6\x9D\xBF" + "tail", std::string(199, 'a') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 20));
        // At most 200 bytes are kept before "..."; the 3-byte character starting at byte 199 would
        // straddle that limit, so only 199 bytes are kept.
        EXPECT_EQ(gauge_host::printable(c.in), c.out);
    }
}

// printable_into writes into a caller's fixed buffer and returns the byte count written, so the
// report line is built without allocating.
TEST(messages, the_heap_free_report_line_escapes_by_the_same_rule_and_never_cuts_a_character) {
    char out[64];
    // Module text as one clause: white space runs made one space, none at
    // either end, control characters escaped as printable escapes them.
    const std::string said = " terminate called\n  what():\x1B end \n";
    // With collapsed white space, newline and spaces fold into one space and are trimmed at both
    // ends, while the escape byte is still written as the text \x1B; 40 is the byte limit before
    // the cut.
    std::size_t n =
        gauge_host::printable_into(out, sizeof out, said.data(), said.size(), 40, gauge_host::white_space::collapsed);
    EXPECT_EQ(std::string(out, n), "terminate called what():\\x1B end");
    // Cut at 10 bytes, never inside the 3-byte character that straddles it.
    const std::string wide = std::string(8, 'a') + "\xE6\x9D\xBF" + "tail";
    // Without a white-space argument, limit 10: eight ASCII bytes, then a character spanning bytes
    // 8 to 10, so the cut falls after byte 8.
    n = gauge_host::printable_into(out, sizeof out, wide.data(), wide.size(), 10);
    EXPECT_EQ(std::string(out, n), std::string(8, 'a') + "...");
    // printable with an explicit limit cuts by the same character-boundary rule.
    EXPECT_EQ(gauge_host::printable(wide, 10), std::string(8, 'a') + "...");
    gauge_host::fixed_line line;
    // add_hex prints a "0x" prefix and uppercase digits; width 8 pads to eight digits, width 0
    // adds no padding, and each call returns the line so calls chain.
    line.add("exception ").add_hex(0xC0000005, 8).add(" at +").add_hex(0x156F, 0).add(" #").add_number(42);
    EXPECT_EQ(std::string(line.data(), line.size()), "exception 0xC0000005 at +0x156F #42");
}

// Valid UTF-8 passes through unchanged. An invalid sequence is neither dropped nor replaced: each
// of its bytes is read as Windows-1252. Bytes that table leaves unassigned keep their own value as
// a code point, so 0x81 becomes U+0081.
TEST(text, utf8_is_kept_and_anything_else_read_as_windows_1252) {
    const struct {
        const char* name;
        std::string in, out;
    } rows[] = {
        {"ASCII", "Main panel", "Main panel"},
        {"UTF-8", "Citt\xC3\xA0 \xE6\x9D\xBF \xF0\x9F\x9B\xA9", "Citt\xC3\xA0 \xE6\x9D\xBF \xF0\x9F\x9B\xA9"},
        {"Latin letters", "Citt\xE0 \xE8", "Citt\xC3\xA0 \xC3\xA8"},
        {"Windows-1252's own", "\x80 \x93quoted\x94 \x99", "\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x84\xA2"},
        {"bytes it leaves unassigned", "\x81\x9D", "\xC2\x81\xC2\x9D"},
        {"a sequence cut short", "\xE6\x9D", "\xC3\xA6\xC2\x9D"},
        {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(utf8_text(r.in), r.out);
    }
    // printable first makes the text UTF-8; 0x81 becomes a C1 control character and is escaped as
    // \x81, while 0xE8 becomes a letter and is kept.
    EXPECT_EQ(printable("\x81 \xE8"), "\\x81 \xC3\xA8") << "a control character of Windows-1252 escaped";
}

TEST(ascii, folds_letter_case_of_ascii_letters_only) {
    // Only A to Z and a to z change; the bytes of non-ASCII letters are left as they are.
    EXPECT_EQ(ascii_lower("Panel.CFG \xC3\x89t\xC3\xA9"), "panel.cfg \xC3\x89t\xC3\xA9");
    EXPECT_EQ(ascii_upper("com1.txt"), "COM1.TXT");
    const struct {
        const char* s;
        const char* end;
        bool ends;
    } rows[] = {{"view.PNG", ".png", true}, {"view.png", ".PNG", true}, {"png", ".png", false},
                {"a.cfg.txt", ".cfg", false}, {"", "", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.s) + " / " + r.end);
        EXPECT_EQ(ends_with_ignoring_case(r.s, r.end), r.ends);
    }
}

TEST(paths, a_folder_and_a_name_are_joined_as_the_user_writes_paths) {
    const struct {
        const char* name;
        std::string path, folder;
    } folders[] = {
        {"no folder", "panel.cfg", ""},
        {"a relative folder", "examples/panel/panel.cfg", "examples/panel"},
        {"Windows' separator", "C:\\panels\\panel.cfg", "C:\\panels"},
        {"the root", "/panel.cfg", "/"},
        {"a drive's root", "C:\\panel.cfg", "C:\\"},
        {"the last separator of a mixed path", "a\\b/c.gau", "a\\b"},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.name);
        // The folder is everything before the last separator of either kind. It keeps that
        // separator only for a root ("/" or "C:\\") and is empty when there is none.
        EXPECT_EQ(folder_of(f.path), f.folder);
    }
    // An empty folder yields the bare name; a folder that already ends in a separator gets no
    // second one, whatever separator is passed.
    EXPECT_EQ(joined_path("", "Aquilo.gau", '\\'), "Aquilo.gau") << "the current folder is not named";
    EXPECT_EQ(joined_path("dist", "Aquilo.gau", '/'), "dist/Aquilo.gau");
    EXPECT_EQ(joined_path("C:\\", "Aquilo.gau", '/'), "C:\\Aquilo.gau");
    const struct {
        const char* name;
        std::initializer_list<std::string> typed;
        char sep;
    } separators[] = {
        {"the folder's own", {"a/b", "c\\d"}, '/'},
        {"Windows' where a path mixes both", {"a\\b/c"}, '\\'},
        {"the next path's where the folder has none", {"dist", "examples/panel/panel.cfg"}, '/'},
        {"Windows' paths", {"dist", "..\\panel.cfg"}, '\\'},
        {"the system's where none has one", {"dist", "panel.cfg"}, running_under_wine() ? '/' : '\\'},
    };
    for (const auto& s : separators) {
        SCOPED_TRACE(s.name);
        // The first path that has exactly one kind of separator decides. A path mixing both gives
        // '\\'. A path with none passes the choice to the next one. With none at all, the default
        // is '/' under Wine and '\\' otherwise.
        EXPECT_EQ(users_separator(s.typed), s.sep);
    }
}

}  // namespace
