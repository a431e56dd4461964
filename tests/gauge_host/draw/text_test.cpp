// Labels the host writes itself, broken into lines where they read best:
// a placeholder's panel.cfg line breaks after '=', '!' and commas and at
// spaces, and inside a name only where the name alone is too wide.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "draw/text.h"

using namespace gauge_host;

namespace {

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

int text_width(const ELEMENT_STRING& e, const std::string& s) {
    // The font as the renderer makes it: the same face, weight and height.
    HFONT font = CreateFontA(-e.font_size, 0, 0, 0, e.font_weight, 0, 0, 0, e.font_charset, 0, 0, 0, 0, e.font_name);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return size.cx;
}

TEST(wrap_text, breaks_after_separators_first_and_inside_a_name_only_where_it_must) {
    const struct {
        const char* name;
        std::string text;
        int width;
        bool inside_names;  // whether a name is wider than the box
    } rows[] = {
        {"a line with a missing comma", "gauge04=Cisterna_L!Cisterna_L 200, 230, 100,, 100", 80, false},
        {"a placeholder's own size", "gauge03=Orologio!Orologio, 630, 175, 120, 120", 120, false},
        {"wide enough for one line", "gauge00=Aquilo!Aquilo, 0, 0", 400, false},
        {"a name wider than the box", "gauge01=Orologio_di_bordo_grande!x, 1, 2", 60, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ELEMENT_STRING e{};
        e.box_width = row.width;
        e.box_height = 200;
        e.font_name = "Liberation Sans";
        e.font_weight = 700;
        e.font_charset = ANSI_CHARSET;
        e.font_size = 11;
        const std::string wrapped = wrap_text(e, row.text, 1);
        const auto lines = lines_of(wrapped);
        ASSERT_FALSE(lines.empty());
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            SCOPED_TRACE(line);
            EXPECT_LE(text_width(e, line), row.width) << "wider than the box";
            joined += line;
            if (i + 1 == lines.size()) break;
            // Where the line ends: after a separator, or where a space stood.
            const char last = line.back();
            const bool at_space = row.text.size() > joined.size() && row.text[joined.size()] == ' ';
            if (at_space) joined += ' ';
            if (!row.inside_names)
                EXPECT_TRUE(last == '=' || last == '!' || last == ',' || at_space) << "broken inside a name";
        }
        EXPECT_EQ(joined, row.text) << wrapped;
        if (row.width >= 400) EXPECT_EQ(lines.size(), 1u);
    }
}

}  // namespace
