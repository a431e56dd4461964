#include "draw/text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "system/dib.h"

namespace gauge_host {

namespace {

int CALLBACK note_found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Flags that would make DrawText measure instead of draw, or write into
// the text, are the host's business and not the element's.
constexpr FLAGS32 host_only_flags = DT_CALCRECT | DT_MODIFYSTRING;

}  // namespace

bool font_face_installed(const char* face, UINT32 charset) {
    if (!face || !*face || std::strlen(face) >= LF_FACESIZE) return false;
    LOGFONTA lf{};
    lf.lfCharSet = BYTE(charset);
    std::strcpy(lf.lfFaceName, face);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExA(dc, &lf, note_found, reinterpret_cast<LPARAM>(&found), 0);
    if (!found && charset != DEFAULT_CHARSET) {
        lf.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExA(dc, &lf, note_found, reinterpret_cast<LPARAM>(&found), 0);
    }
    ReleaseDC(nullptr, dc);
    return found;
}

// The free faces drawn with the metrics of the faces gauges name, asked
// for where the named face is not installed (as under Wine, where its
// font replacements may not answer an enumeration by charset).
struct metric_twin {
    const char* face;
    const char* twin;
};
constexpr metric_twin metric_twins[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Arial", "Liberation Sans"},
};

static std::string face_to_ask(const ELEMENT_STRING& e) {
    if (font_face_installed(e.font_name, e.font_charset)) return e.font_name;
    for (const metric_twin& m : metric_twins)
        if (e.font_name && lstrcmpiA(e.font_name, m.face) == 0 && font_face_installed(m.twin, DEFAULT_CHARSET))
            return m.twin;
    if (font_face_installed(fallback_font_face, DEFAULT_CHARSET)) return fallback_font_face;
    return e.font_name && std::strlen(e.font_name) < LF_FACESIZE ? e.font_name : "";
}

int logical_font_height(const ELEMENT_STRING& e, int scale) {
    if (e.font_size != 0) return -e.font_size * scale;
    return -std::max(1, e.box_height * scale * 3 / 4);
}

static HFONT make_font(const ELEMENT_STRING& e, int scale) {
    const std::string face = face_to_ask(e);
    return CreateFontA(logical_font_height(e, scale), 0, 0, 0, e.font_weight, FALSE, FALSE, FALSE,
                       BYTE(e.font_charset), OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                       ANTIALIASED_QUALITY, DEFAULT_PITCH, face.c_str());
}

// The family name in the font file's own name table ('name', name id 1,
// the Windows platform's Unicode text), or "" when it has none.
static std::string family_in_name_table(HDC dc) {
    const DWORD name_tag = 'n' | ('a' << 8) | ('m' << 16) | ('e' << 24);
    const DWORD size = GetFontData(dc, name_tag, 0, nullptr, 0);
    if (size == GDI_ERROR || size < 6 || size > (1u << 20)) return "";
    std::vector<unsigned char> t(size);
    if (GetFontData(dc, name_tag, 0, t.data(), size) != size) return "";
    auto u16 = [&](std::size_t at) { return at + 2 <= t.size() ? unsigned(t[at] << 8 | t[at + 1]) : 0u; };
    const unsigned count = u16(2), strings = u16(4);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t r = 6 + 12 * std::size_t(i);
        if (r + 12 > t.size()) break;
        if (u16(r) != 3 || u16(r + 6) != 1) continue;  // Windows platform, family name
        const std::size_t length = u16(r + 8), at = strings + std::size_t(u16(r + 10));
        if (at + length > t.size()) continue;
        std::wstring name;
        for (std::size_t k = 0; k + 1 < length; k += 2) name += wchar_t(u16(at + k));
        if (name.empty()) continue;
        const int n = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), int(name.size()), nullptr, 0, nullptr, nullptr);
        std::string out(std::size_t(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, name.c_str(), int(name.size()), out.data(), n, nullptr, nullptr);
        return out;
    }
    return "";
}

std::string resolved_font_face(const ELEMENT_STRING& e) {
    HFONT font = make_font(e, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    // GetTextFace answers with the name asked for where the system stands
    // one face in for another (Wine's font replacements): the font file's
    // own name is the face that draws.
    std::string face = family_in_name_table(dc);
    if (face.empty()) {
        char name[LF_FACESIZE] = {};
        GetTextFaceA(dc, LF_FACESIZE, name);
        face = name;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return face;
}

std::string wrap_text(const ELEMENT_STRING& e, const std::string& text, int scale) {
    const int width = std::max(1, e.box_width * scale);
    HFONT font = make_font(e, scale);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    const auto fits = [&](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
        return size.cx <= width;
    };
    // The pieces a line may end after.
    std::vector<std::string> pieces(1);
    for (const char c : text) {
        pieces.back() += c;
        if (c == '=' || c == '!' || c == ',' || c == ' ') pieces.emplace_back();
    }
    std::vector<std::string> lines(1);
    for (const std::string& piece : pieces) {
        if (fits(lines.back() + piece)) {
            lines.back() += piece;
            continue;
        }
        if (!lines.back().empty()) lines.emplace_back();
        // A piece wider than the box on its own: broken where it must be.
        for (const char c : piece) {
            if (!lines.back().empty() && !fits(lines.back() + c)) lines.emplace_back();
            lines.back() += c;
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    std::string out;
    for (std::string& line : lines) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) continue;
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

text_renderer::~text_renderer() { release(); }

void text_renderer::release() {
    if (dc_) {
        SelectObject(dc_, old_font_);
        SelectObject(dc_, old_bitmap_);
        DeleteDC(dc_);
    }
    if (dib_) DeleteObject(dib_);
    if (font_) DeleteObject(font_);
    dc_ = nullptr, dib_ = nullptr, font_ = nullptr, bits_ = nullptr;
    masks_.clear();
}

const coverage_mask& text_renderer::render(const ELEMENT_STRING& e, const std::string& text,
                                           int scale) {
    const int w = std::max(0, e.box_width) * scale, h = std::max(0, e.box_height) * scale;
    if (scale != scale_ || w != width_ || h != height_) release();
    scale_ = scale, width_ = w, height_ = h;
    if (const auto found = masks_.find(text); found != masks_.end()) return found->second;
    if (masks_.size() >= max_masks) masks_.clear();
    coverage_mask& mask = masks_[text];
    mask.width = w, mask.height = h;
    mask.alpha.assign(std::size_t(w) * h, 0);
    if (w == 0 || h == 0) return mask;

    if (!dc_) {
        dc_ = CreateCompatibleDC(nullptr);
        const BITMAPINFO bi = top_down_bgra(w, h);
        dib_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        font_ = make_font(e, scale);
        if (!dc_ || !dib_ || !bits_ || !font_) {
            // Nothing drawn rather than a failed frame; tried again next time.
            release();
            static const coverage_mask empty;
            return empty;
        }
        old_bitmap_ = SelectObject(dc_, dib_);
        old_font_ = SelectObject(dc_, font_);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, RGB(255, 255, 255));
    }
    std::memset(bits_, 0, std::size_t(w) * h * 4);
    // DrawText may want room to add an ellipsis, whatever the flags say.
    std::vector<char> copy(text.begin(), text.end());
    copy.resize(text.size() + 8, '\0');
    RECT box{0, 0, w, h};
    DrawTextA(dc_, copy.data(), int(text.size()), &box, e.draw_text_flags & ~host_only_flags);
    GdiFlush();
    const auto* px = static_cast<const std::uint8_t*>(bits_);
    for (std::size_t i = 0; i < mask.alpha.size(); ++i)
        mask.alpha[i] = std::max({px[4 * i], px[4 * i + 1], px[4 * i + 2]});
    return mask;
}

}  // namespace gauge_host
