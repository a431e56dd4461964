// `gauge-host check` as gauge authors run it: each fixture breaks the
// interface in one way and is caught by its own rule with its own
// message; the delivered modules pass with no errors.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "program.h"

namespace {

// Wraps a path in double quotes so that a path with spaces stays one argument on the command line;
// quotes inside the path are not escaped.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// One expected finding: the fixture to check and one line of output that must appear for it.
struct check_case {
    const char* fixture;
    // Matched as a prefix, so an entry ending in "0x" or "_GLOBAL__sub_I_" accepts whatever
    // address or name follows.
    const char* line;  // after "PATH: "
    // Expected exit status of check: 1 unless a case sets it; warning cases set 0, except the ones
    // whose fixture also has an error.
    DWORD status = 1;  // the module's other findings decide it
};

// One fixture per rule; the base panel's own overlapping areas and the
// fixtures' shared gauge name add warnings, never errors.
const check_case error_cases[] = {
    {"fixture_no_relocations", "error: relocations: no base relocations: the module loads only at its preferred address 0x"},
    {"fixture_extra_export", "error: exports: exports fixture_extra; a module exports Linkage and ImportTable only"},
    {"fixture_no_exports", "error: exports: does not export Linkage"},
    {"fixture_foreign_import", "error: imports: imports GaugeSound.dll, which is not a system DLL"},
    {"fixture_shared_runtime",
     "error: imports: imports libgcc_s_dw2-1.dll, which is not a system DLL; it is the compiler's own runtime: link "
     "the module with -static, so that it carries what it needs of it and imports system DLLs only"},
    {"fixture_static_constructor",
     "error: static-init: 1 static constructor(s) run at load (link without -s to see their names here)"},
    {"fixture_named_constructor", "error: static-init: 1 static constructor(s) run at load: _GLOBAL__sub_I_"},
    {"fixture_wrong_link", "error: linkage: link version 0x0700, this host needs 0x0800 (LINK_VERSION)"},
    {"fixture_two_gauges", "error: linkage: gauge header list entry 2 names gauge header 1 again; is the list ended by a null pointer?"},
    {"fixture_wrong_header", "error: gauge-header: gauge header version 700, this host needs 800"},
    {"fixture_bad_name", "error: gauge-name: gauge name \"fixture pan\xC3\xA8l!\" is not a name"},
    {"fixture_loop", "error: element-tree: the element tree comes back to an element at #7 (element #1 again)"},
    {"fixture_shared_element", "error: element-tree: element #2 is reached twice in the tree"},
    {"fixture_read_only_record", "error: element-tree: element #6 (string): record is read-only"},
    {"fixture_unknown_type", "error: element-tree: element #4 has unknown type 9"},
    {"fixture_missing_bitmap", "error: bitmap: bitmap 0x303 (771) (element #3, icon image 4) has no RT_BITMAP resource"},
    {"fixture_one_calibration", "error: needle: element #2 (needle): one calibration entry; a needle needs at least two"},
    {"fixture_falling_calibration", "error: needle: element #2 (needle): calibration entry 2 does not rise in value"},
    {"fixture_shared_point", "error: needle: element #2 (needle): calibration entries 1 and 2 share a point"},
    {"fixture_read_only_calibration", "error: needle: element #2 (needle): calibration table is read-only"},
    {"fixture_switch_type", "error: icon: element #3 (icon): switch type 2 is not one this host draws"},
    {"fixture_narrow_strip", "error: moving-image: element #4 (moving image): strip 8 x 8 is not larger than its window 8 x 8"},
    {"fixture_no_font", "error: string: element #6 (string): no font name"},
    {"fixture_wide_text", "error: string: element #6 (string): impossible text box 16384 x 6 (1 to 4096 a side)"},
    {"fixture_huge_gauge", "error: gauge-size: a gauge of 5064 x 5048 pixels, more than this host draws (at most 4096 a side)"},
    {"fixture_tooltip_unreadable", "error: tooltip: mouse record 2: tooltip text cannot be read"},
    {"fixture_unbalanced", "error: mouse-list: the mouse list ends with 1 group(s) still open"},
    {"fixture_grows_calibration",
     "error: lifecycle: gauge_callback PRE_DRAW changed element #2 (needle)'s nonlinearity_count from 3 to 9"},
    {"fixture_grows_icons",
     "error: value-callback: the update of element #3 at value 0 changed element #3 (icon)'s icon_count from 3 to 50"},
    {"fixture_text_overrun",
     "error: value-callback: the update of element #5 wrote past text_capacity (256 bytes) at value 0"},
    {"fixture_overrun_at_nan",
     "error: value-callback: the update of element #5 wrote past text_capacity (256 bytes) at value nan"},
    // Callbacks that break the calling convention or never come back;
    // the hanging ones run under a short --callback-timeout.
    {"misbehaving_value_crash", "error: value-callback: the update of element #2 at value 0 crashed (exception 0xC0000005)"},
    {"misbehaving_value_stack_overflow",
     "error: value-callback: the update of element #2 at value 0 crashed (exception 0xC00000FD)"},
    {"misbehaving_value_msvc_throw",
     "error: value-callback: the update of element #2 at value 0 crashed (exception 0xE06D7363)"},
    {"misbehaving_value_cdecl",
     "error: value-callback: the update of element #2 at value 0 does not remove its own arguments from the stack"},
    {"misbehaving_value_clobber", "error: value-callback: the update of element #2 at value 0 does not keep EBX, ESI, EDI and EBP"},
    {"misbehaving_value_hang", "error: value-callback: the update of element #2 at value 0 did not return within 300 ms"},
    {"misbehaving_mouse_hang", "error: mouse-function: the mouse function of mouse record #3 with RIGHTSINGLE did not return within 300 ms"},
    {"misbehaving_text_unended",
     "error: value-callback: the update of element #1 left its text without an ending zero (all 256 bytes of "
     "text_capacity written) at value 0"},
    // A fault of the file does not hide what the module does when called.
    {"misbehaving_export_and_value_crash", "error: exports: exports fixture_extra; a module exports Linkage and ImportTable only"},
    {"misbehaving_export_and_value_crash", "error: value-callback: the update of element #2 at value 0 crashed (exception 0xC0000005)"},
    {"fixture_foreign_import",
     "error: file: cannot be loaded: it imports GaugeSound.dll, which is not found beside it or on the DLL search path (Windows error 126)"},
    // Lists longer than the host reads are refused by their limit, not as
    // lists without an end.
    {"fixture_long_next", "error: element-tree: element #1 (static image): more than 1024 next elements (the limit)"},
    {"fixture_long_mouse_list", "error: mouse-list: more than 4096 mouse records (the limit)"},
    {"fixture_no_eol",
     "error: mouse-list: mouse record 5 is not a mouse record (unknown type 1701998412): the list seems to lack its "
     "end record (MOUSE_RECT_EOL) after mouse record 4, the last good one"},
};

// What check could not look at, and why, after an error.
const check_case skipped_cases[] = {
    {"fixture_no_exports",
     "warning: not-checked: linkage to lifecycle (20 rules): not run, as the module cannot be read past its exports error"},
    {"fixture_long_mouse_list",
     "warning: not-checked: mouse-box to lifecycle (7 rules): not run, as the module cannot be read past its mouse-list error"},
    {"fixture_read_only_record",
     "warning: not-checked: value-callback, mouse-function, lifecycle: not run, as the host cannot hand values to "
     "element #6, whose record is read-only"},
    {"fixture_wrong_link", "warning: not-checked: value-callback, mouse-function, lifecycle: not run, as its Linkage is not this host's"},
};

// The first five fixtures produce only warnings and expect status 0; fixture_wrong_link and
// fixture_wide_text keep the default 1 because their errors are listed in error_cases.
const check_case warning_cases[] = {
    {"fixture_panel", "warning: mouse-overlap: mouse record 4 overlaps mouse record 3 for the same button", 0},
    {"fixture_inert_area", "warning: mouse-area: mouse record 6: a child area with neither a mouse function nor an event id", 0},
    {"fixture_mouse_outside", "warning: mouse-box: mouse record 6: box 60, 40, 10, 10 reaches beyond the gauge's 64 x 48", 0},
    {"fixture_no_tooltip", "warning: tooltip: the mouse list has no tooltip", 0},
    {"fixture_tooltip_no_args",
     "warning: tooltip: mouse record 2: tooltip \"Needle %1\" shows %1 as it is: it has no arguments", 0},
    {"fixture_wrong_link", "warning: gauge-name: gauge name \"fixture_panel\" is not the file name \"fixture_wrong_link\""},
    {"fixture_wide_text", "warning: element-box: element #6 (string): draws 50, 40 to 16434, 46, beyond the gauge's 64 x 48"},
};

// Runs check on one fixture in a process of its own and asserts its status, its line and the
// summary. The 300 ms timeout keeps the hanging-callback fixtures to a fraction of a second each.
void expect_finding(const check_case& c) {
    // Names the fixture in any failure below, since one loop covers many cases.
    SCOPED_TRACE(c.fixture);
    const std::string path = fixture_path(c.fixture);
    // Every case passes the same timeout, so the hang messages can name 300 ms.
    const program_result r = run_program("check --callback-timeout 300 " + quoted(path));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The line must follow the module's own path and ": ", so a finding reported for the wrong
    // module does not count.
    EXPECT_NE(r.out.find(path + ": " + c.line), std::string::npos) << "wanted: " << c.line << "\nin:\n" << r.out << r.err;
    // The summary must still be printed, which shows that check finished the run instead of
    // stopping at the finding.
    EXPECT_NE(r.out.find("1 module checked: "), std::string::npos) << r.out;
}

// A fixture listed twice, such as misbehaving_export_and_value_crash, is run once per entry, and
// each run checks one of its findings.
TEST(check, each_fault_is_an_error_of_its_own_rule) {
    for (const auto& c : error_cases) expect_finding(c);
}

// Each warning fixture must also have its line; the status field decides whether the run as a
// whole passes.
TEST(check, each_surprise_is_a_warning_that_keeps_the_status_clean) {
    for (const auto& c : warning_cases) expect_finding(c);
}

// Each fixture must name the rules it skipped and why, together with the status its error sets.
TEST(check, rules_it_cannot_apply_after_an_error_are_named_with_the_reason) {
    for (const auto& c : skipped_cases) expect_finding(c);
    // Where nothing stops it, every rule runs: no such line.
    const program_result r = run_program("check --callback-timeout 300 " + quoted(fixture_path("fixture_extra_export")));
    EXPECT_EQ(r.out.find("not-checked"), std::string::npos) << r.out;
}

// A module's file as bytes, patched where its PE headers say a table is.
class module_file {
public:
    // Reads the whole file with fgetc, one byte at a time, into bytes; a file that cannot be
    // opened throws instead of leaving an empty image.
    explicit module_file(const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) throw std::runtime_error("cannot read " + path);
        // The int c tells EOF apart from a data byte of 0xFF, which is stored as char(c).
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(char(c));
        std::fclose(f);
    }
    // The raw file image. put() changes it in place, and the test writes it back out through a
    // temp_file.
    std::string bytes;

    // Copies the NT headers each time and returns one entry of the optional header's data
    // directory, such as the relocation or export table. It gives an RVA and a size, not a file
    // offset.
    IMAGE_DATA_DIRECTORY directory(unsigned index) const {
        return nt().OptionalHeader.DataDirectory[index];
    }
    // Where an address of the loaded image lies in the file.
    std::size_t offset_of(std::uint32_t rva) const {
        // Turns an RVA into a file offset by finding the section whose raw data holds it.
        const auto& n = nt();
        // The section table follows the 4-byte signature, the file header and an optional header
        // of SizeOfOptionalHeader bytes. With the NT headers at 0x80 and a 224-byte optional
        // header, it starts at 0x80 + 24 + 224 = 0x178.
        const std::size_t at = std::size_t(pe_offset()) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                               n.FileHeader.SizeOfOptionalHeader;
        // Sections are tried in table order, and the first one whose range holds the RVA wins.
        for (unsigned i = 0; i < n.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER s;
            // Copied out with memcpy, because the header may sit at any byte offset in the string.
            std::memcpy(&s, bytes.data() + at + i * sizeof s, sizeof s);
            // The bound is SizeOfRawData, so an RVA that lies only in a section's zero-filled
            // tail, which has no bytes in the file, throws below.
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.SizeOfRawData)
                return s.PointerToRawData + (rva - s.VirtualAddress);
        }
        // Throwing here fails the test case instead of letting the lambda patch a meaningless
        // offset.
        throw std::runtime_error("RVA " + std::to_string(rva) + " is in no section");
    }
    // Reads a 32-bit value at a file offset, in host byte order, which for these x86 tests matches
    // the file's little-endian layout.
    std::uint32_t word(std::size_t at) const {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    // Overwrites 4 bytes in place; the offset must lie inside the file, since nothing here checks
    // it.
    void put(std::size_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

private:
    // Offset 0x3C of the DOS header holds the file offset of the PE "NT" headers.
    std::uint32_t pe_offset() const { return word(0x3C); }
    // Returns a copy of the 32-bit NT headers, so changes made through put() show up the next time
    // it is called.
    IMAGE_NT_HEADERS32 nt() const {
        IMAGE_NT_HEADERS32 n;
        std::memcpy(&n, bytes.data() + pe_offset(), sizeof n);
        return n;
    }
};

// Each case patches one table of a fresh copy of fixture_panel and expects check to report it and
// finish, with status 1 and its summary.
TEST(check, finishes_on_a_doctored_file_with_what_is_wrong_with_it) {
    // Each run has run_program's minute to end in: a reader that trusts
    // these numbers walks in circles, or for minutes, or crashes.
    const struct {
        const char* name;
        // Patches the file image in place; it runs before the bytes are written to disk.
        std::function<void(module_file&)> doctor;
        const char* line;  // after "PATH: "
    } cases[] = {
        {"a relocation block whose size leads back to the block before it",
         [](module_file& m) {
             // File offset of the first relocation block; the word at +4 is its SizeOfBlock.
             const std::size_t first = m.offset_of(m.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).VirtualAddress);
             const std::uint32_t size = m.word(first + 4);
             // The next block starts at first + size, and its size word is set to 0 - size. For a
             // 0x10-byte first block the second block's size becomes 0xFFFFFFF0, and stepping by
             // it wraps back to the first block.
             m.put(first + size + 4, 0u - size);
         },
         "error: relocations: the relocation block at RVA 0x"},
        {"an export table that claims a million functions and names",
         [](module_file& m) {
             // NumberOfFunctions and NumberOfNames both become 1u << 20, which is 1048576, the
             // count the message must name.
             const std::size_t exports = m.offset_of(m.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
             m.put(exports + offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfFunctions), 1u << 20);
             m.put(exports + offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfNames), 1u << 20);
         },
         "error: exports: the export table lists 1048576 functions, more than 65536 (the limit)"},
        {"an export table of 65536 functions and names, all of them read from the bitmaps",
         [](module_file& m) {
             // The three export arrays are all pointed at the start of the resource table. Their
             // counts are set to 65536, the limit itself, so the count check passes and the names
             // must be read from whatever bytes lie there.
             const std::size_t exports = m.offset_of(m.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
             const std::uint32_t data = m.directory(IMAGE_DIRECTORY_ENTRY_RESOURCE).VirtualAddress;
             m.put(exports + offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfFunctions), 65536);
             m.put(exports + offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfNames), 65536);
             // The AddressOfFunctions, AddressOfNames and AddressOfNameOrdinals fields of the
             // export directory, each patched to the resource RVA.
             for (auto field : {offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfFunctions),
                                offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNames),
                                offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNameOrdinals)})
                 m.put(exports + field, data);
         },
         "error: exports: the export table's name "},
        {"an import table that names its library far outside the file, where Wine's loader crashes",
         [](module_file& m) {
             // Only the first import descriptor is changed: its library-name RVA becomes
             // 0x7FFFFFF0, which the message reports as entry 1.
             const std::size_t imports = m.offset_of(m.directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
             m.put(imports + offsetof(IMAGE_IMPORT_DESCRIPTOR, Name), 0x7FFFFFF0);
         },
         "error: file: cannot be loaded: the import table's entry 1 names its library at RVA 0x7FFFFFF0, outside "
         "the file's data"},
    };
    // Each case builds its own module_file from the original fixture, so the cases do not see one
    // another's patches.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module_file m(fixture_path("fixture_panel"));
        c.doctor(m);
        // The patched bytes are written to a temporary doctored.gau, and its path is what the
        // expected line must begin with.
        const temp_file doctored("doctored.gau", m.bytes);
        const std::string& path = doctored.path;
        const program_result r = run_program("check --callback-timeout 300 " + quoted(path));
        EXPECT_EQ(r.status, 1u) << r.out << r.err;
        EXPECT_NE(r.out.find(path + ": " + c.line), std::string::npos)
            << "wanted: " << c.line << "\nin:\n" << r.out << r.err;
        EXPECT_NE(r.out.find("1 module checked: "), std::string::npos) << r.out << r.err;
    }
}

// Three modules on one command line, with the middle one crashing in DllMain. The crash must be
// that module's error only, and the modules on either side must report no error.
TEST(check, a_crashing_entry_point_is_that_modules_error_and_the_next_module_is_checked) {
    const std::string before = fixture_path("misbehaving_none"), crashing = fixture_path("misbehaving_dllmain_crash"),
                      after = fixture_path("fixture_panel");
    // No --callback-timeout is given here; only DllMain runs faulty code in these modules.
    const program_result r = run_program("check " + quoted(before) + " " + quoted(crashing) + " " + quoted(after));
    EXPECT_EQ(r.status, 1u) << r.out << r.err;
    // The message ends at "+0x", so any offset inside the crashing module matches.
    EXPECT_NE(r.out.find(crashing + ": error: file: cannot be loaded: DllMain crashed (exception 0xC0000005, access "
                                    "violation, at misbehaving_dllmain_crash.gau+0x"),
              std::string::npos)
        << r.out << r.err;
    // The module after it is checked as on its own: its own warning.
    EXPECT_NE(r.out.find(after + ": warning: mouse-overlap: "), std::string::npos) << r.out;
    // The module before the crash must be checked as usual, with no error of its own.
    EXPECT_EQ(r.out.find(before + ": error"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(after + ": error"), std::string::npos) << r.out;
    // The summary counts all three modules and exactly one error.
    EXPECT_NE(r.out.find("3 modules checked: 1 error, "), std::string::npos) << r.out;
}

// The shipped modules must pass with status 0. Their two warnings are expected, and warnings do
// not change the status.
TEST(check, the_delivered_modules_have_no_errors) {
    std::string args = "check";
    // dist_path points at the delivered modules, not the test fixtures.
    for (const char* m : {"Aquilo.gau", "Cisterna_L.gau", "Cisterna_R.gau"}) args += " " + quoted(dist_path(m));
    const program_result r = run_program(args);
    EXPECT_EQ(r.status, 0u) << r.out << r.err;
    EXPECT_EQ(r.out.find(": error: "), std::string::npos) << r.out;
    // The readouts' text boxes reach past the panel's right edge, as drawn.
    for (const char* want : {"Aquilo.gau: warning: element-box: element #5 (string): draws 24, 122 to 148, 140",
                             "Aquilo.gau: warning: element-box: element #6 (string): draws 105, 122 to 148, 140",
                             "3 modules checked: 0 errors, 2 warnings"})
        EXPECT_NE(r.out.find(want), std::string::npos) << "wanted: " << want << "\n" << r.out;
}

// The JSON report lists a failing fixture and a clean module. The clean one appears with an empty
// findings array, and the error count is 1.
TEST(check, json_lists_every_module_and_finding) {
    const program_result r = run_program("check --json " + quoted(fixture_path("fixture_no_font")) + " " +
                                         quoted(dist_path("Cisterna_L.gau")));
    EXPECT_EQ(r.status, 1u) << r.out << r.err;
    for (const char* want : {"{\"modules\": [{\"file\": ", "fixture_no_font.gau\", \"findings\": [",
                             "{\"severity\": \"error\", \"rule\": \"string\", \"detail\": \"element #6 (string): no font name\"}",
                             "Cisterna_L.gau\", \"findings\": []}", "\"errors\": 1"})
        EXPECT_NE(r.out.find(want), std::string::npos) << "wanted: " << want << "\n" << r.out;
}

// Whether text is one JSON value and nothing else, every string in it
// valid UTF-8 without control characters, as RFC 8259 asks.
class json_checker {
public:
    // Keeps only a reference to text, so the string must outlive the checker. A temporary built
    // from a const char* lasts only while valid() is called in the same expression.
    explicit json_checker(const std::string& text) : s_(text) {}
    // The text is valid only if one value parses, optional whitespace follows it and nothing is
    // left after that. Two values such as "{} {}" fail at the final position check.
    bool valid() {
        space();
        if (!value()) return false;
        space();
        return i_ == s_.size();
    }

private:
    const std::string& s_;
    // Read position in s_; each parse function moves it past what it accepted.
    std::size_t i_ = 0;
    // Returns 0 past the end, which no parse function accepts as content, so every loop stops
    // there.
    unsigned char peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : 0; }
    // Skips the four whitespace characters JSON allows: space, line feed, carriage return and tab.
    void space() {
        while (peek() == ' ' || peek() == '\n' || peek() == '\r' || peek() == '\t') ++i_;
    }
    // Matches a fixed word at the current position and moves past it. compare with a count clamps
    // at the end of the text, so "tru" at the end simply fails.
    bool literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (s_.compare(i_, n, word) != 0) return false;
        i_ += n;
        return true;
    }
    // Chooses the parser by the first character; anything else is tried as a number, which fails
    // on an empty run.
    bool value() {
        switch (peek()) {
        case '{': return object();
        case '[': return array();
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }
    // A loose number test: an optional '-', then any run of digits, '.', 'e', 'E', '+' or '-',
    // ending in a digit. "-1.5e3" passes and "1e" does not.
    bool number() {
        const std::size_t start = i_;
        if (peek() == '-') ++i_;
        while (std::isdigit(peek()) || peek() == '.' || peek() == 'e' || peek() == 'E' || peek() == '+' || peek() == '-')
            ++i_;
        return i_ > start && std::isdigit(static_cast<unsigned char>(s_[i_ - 1]));
    }
    // The opening '{' has already been seen by value() and is skipped here. An empty object closes
    // at once.
    bool object() {
        ++i_;
        space();
        if (peek() == '}') return ++i_, true;
        for (;;) {
            space();
            // Keys must be strings, so a trailing comma, as in {"a": 1,}, fails here when string()
            // meets '}'.
            if (!string()) return false;
            space();
            if (peek() != ':') return false;
            ++i_;
            space();
            if (!value()) return false;
            space();
            if (peek() == '}') return ++i_, true;
            if (peek() != ',') return false;
            ++i_;
        }
    }
    // Same shape as object() without keys. A trailing comma fails because value() sends ']' to
    // number(), which accepts nothing.
    bool array() {
        ++i_;
        space();
        if (peek() == ']') return ++i_, true;
        for (;;) {
            space();
            if (!value()) return false;
            space();
            if (peek() == ']') return ++i_, true;
            if (peek() != ',') return false;
            ++i_;
        }
    }
    // Parses one string, escapes and UTF-8 included, and stops after its closing quote.
    bool string() {
        if (peek() != '"') return false;
        ++i_;
        for (;;) {
            const unsigned char c = peek();
            // The end of the text, whose peek() is 0, and raw control bytes below 0x20 both fail.
            // JSON allows control characters only as escapes.
            if (i_ >= s_.size() || c < 0x20) return false;
            if (c == '"') return ++i_, true;
            if (c == '\\') {
                ++i_;
                const unsigned char e = peek();
                if (e == 'u') {
                    for (int k = 1; k <= 4; ++k)
                        if (!std::isxdigit(static_cast<unsigned char>(i_ + k < s_.size() ? s_[i_ + k] : 0))) return false;
                    i_ += 5;
                } else if (std::strchr("\"\\/bfnrt", e) && e) {
                    ++i_;
                } else {
                    return false;
                }
                continue;
            }
            // A byte below 0x80 is ASCII, one byte per character.
            if (c < 0x80) {
                ++i_;
                continue;
            }
            // UTF-8: a lead byte and its continuation bytes, shortest form.
            const int n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
            if (!n) return false;
            // Each following byte must have the form 10xxxxxx, and running past the end of the
            // text fails.
            for (int k = 1; k < n; ++k)
                if (i_ + k >= s_.size() || (static_cast<unsigned char>(s_[i_ + k]) & 0xC0) != 0x80) return false;
            // After E0 the second byte must be at least A0; anything lower is an overlong form of
            // a character below U+0800.
            if (n == 3 && c == 0xE0 && static_cast<unsigned char>(s_[i_ + 1]) < 0xA0) return false;
            // After ED the second byte must be at most 9F; anything higher would encode the
            // surrogates U+D800–DFFF.
            if (n == 3 && c == 0xED && static_cast<unsigned char>(s_[i_ + 1]) > 0x9F) return false;
            // After F0 the second byte must be at least 90; anything lower is an overlong form of
            // a character below U+10000.
            if (n == 4 && c == 0xF0 && static_cast<unsigned char>(s_[i_ + 1]) < 0x90) return false;
            // After F4 the second byte must be at most 8F, which keeps the code point at or below
            // U+10FFFF.
            if (n == 4 && c == 0xF4 && static_cast<unsigned char>(s_[i_ + 1]) > 0x8F) return false;
            i_ += std::size_t(n);
        }
    }
};

// A module whose gauge name holds a byte that is not UTF-8 must still yield valid JSON, whether
// check runs it alone or among several modules.
TEST(check, json_is_valid_utf8_whatever_bytes_a_module_holds) {
    const std::string latin1 = quoted(fixture_path("fixture_latin1_name"));
    // One module in this process, and several in processes of their own.
    for (const std::string& args : {latin1, latin1 + " " + quoted(dist_path("Aquilo.gau"))}) {
        SCOPED_TRACE(args);
        const program_result r = run_program("check --json " + args);
        EXPECT_EQ(r.status, 1u) << r.out << r.err;
        // The whole standard output must be one JSON value, checked by json_checker.
        EXPECT_TRUE(json_checker(r.out).valid()) << r.out;
        // The byte 0xE9 of "caf\xE9", which is not UTF-8, read as the
        // Windows-1252 it is and written in UTF-8.
        EXPECT_NE(r.out.find("gauge name \\\"fixture_caf\xC3\xA9\\\" is not a name"), std::string::npos) << r.out;
    }
    // The checker itself refuses what is not JSON.
    for (const char* bad : {"{\"a\": \"caf\xE9\"}", "{\"a\": 1,}", "[\"\x01\"]", "{} {}"})
        EXPECT_FALSE(json_checker(bad).valid()) << bad;
    // A positive case, so that the refusals above show the checker telling JSON apart from
    // non-JSON rather than refusing everything.
    EXPECT_TRUE(json_checker("{\"a\": [\"caf\xC3\xA9\", -1.5e3, true, null]}").valid());
}

// Four modules that take down the process each get their own error, and three good modules plus
// Aquilo between them are checked as if run alone.
TEST(check, a_module_that_takes_the_host_down_is_that_modules_error_and_every_other_is_checked) {
    // Good modules among ones that hang DllMain, overflow its stack, wreck
    // the heap and fault holding its lock, and make their own record
    // read-only in a callback: each in a process of its own.
    const char* good[] = {"misbehaving_none", "fixture_panel", "fixture_nearest"};
    // Each bad fixture with the line its crash, hang or read-only record must produce.
    const struct {
        const char* fixture;
        const char* line;  // after "PATH: "
    } bad[] = {
        {"misbehaving_dllmain_hang", "error: file: cannot be loaded: DllMain did not return within 300 ms"},
        {"misbehaving_dllmain_stack_overflow",
         "error: file: cannot be loaded: DllMain crashed (exception 0xC00000FD, stack overflow, at "
         "misbehaving_dllmain_stack_overflow.gau+0x"},
        {"misbehaving_dllmain_heap",
         "error: file: cannot be loaded: DllMain crashed (exception 0xC0000005, access violation, at "
         "misbehaving_dllmain_heap.gau+0x"},
        {"misbehaving_value_read_only",
         "error: value-callback: the update of element #2 at value 0 changed element #2 (needle): it can no longer "
         "be written, and the host hands it its values there"},
    };
    // The option is placed before the command here.
    std::string args = "--callback-timeout 300 check";
    // Interleaves the lists as good 0, bad 0, good 1, bad 1, good 2, bad 2, bad 3. With Aquilo
    // added after the loop that makes 8 modules, the count the summary must report.
    for (std::size_t i = 0; i < 4; ++i) {
        if (i < 3) args += " " + quoted(fixture_path(good[i]));
        args += " " + quoted(fixture_path(bad[i].fixture));
    }
    args += " " + quoted(dist_path("Aquilo.gau"));
    // Times the run with GetTickCount to show that the DllMain hang costs its 300 ms timeout, not
    // the whole run.
    const DWORD started = GetTickCount();
    const program_result r = run_program(args);
    // The bound below is 8 modules × 3000 ms = 24000 ms for the whole run; unsigned subtraction
    // stays right if the tick count wraps in between.
    const DWORD took = GetTickCount() - started;
    EXPECT_EQ(r.status, 1u) << r.out << r.err;
    for (const auto& b : bad)
        EXPECT_NE(r.out.find(fixture_path(b.fixture) + ": " + b.line), std::string::npos)
            << "wanted: " << b.line << "\nin:\n" << r.out << r.err;
    // Each good one as on its own: its own warnings and no error.
    for (const char* g : good) EXPECT_EQ(r.out.find(fixture_path(g) + ": error"), std::string::npos) << r.out;
    // fixture_panel must report its own overlap warning, which shows that it was checked as fully
    // as on its own.
    EXPECT_NE(r.out.find(fixture_path("fixture_panel") + ": warning: mouse-overlap: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Aquilo.gau: warning: element-box: element #5 (string)"), std::string::npos) << r.out;
    // Of the 8 modules, 4 have errors: each of the bad ones.
    EXPECT_NE(r.out.find("8 modules checked: 4 errors, "), std::string::npos) << r.out;
    // In the order given.
    EXPECT_LT(r.out.find(fixture_path("misbehaving_dllmain_hang")), r.out.find(fixture_path("fixture_panel") + ":"));
    // The hang costs its timeout, not the run: well under a second's wait
    // per module beyond starting the processes.
    EXPECT_LT(took, 8u * 3000u) << took << " ms";
}

// The same read-only record is refused by render too, with the message on standard error and
// status 1.
TEST(check, a_record_made_read_only_by_its_callback_is_the_modules_error_outside_check_too) {
    const temp_file picture("read_only.png");
    const program_result r =
        run_program("render " + quoted(fixture_path("misbehaving_value_read_only")) + " -o " + quoted(picture.path));
    EXPECT_EQ(r.status, 1u) << r.err;
    EXPECT_NE(r.err.find("update of element #2 changed element #2 (needle): it can no longer be written"),
              std::string::npos)
        << r.err;
}

// Help must show the user-facing rules, each indented by two spaces and followed by a space. It
// must hide the options check passes to its own child processes.
TEST(check, help_lists_every_rule_and_misuse_is_status_2) {
    const program_result help = run_program("check --help");
    EXPECT_EQ(help.status, 0u);
    for (const char* rule : {"relocations", "static-init", "gauge-name", "mouse-overlap", "value-callback", "lifecycle"})
        EXPECT_NE(help.out.find("  " + std::string(rule) + " "), std::string::npos) << rule << "\n" << help.out;
    // The options check gives its own child processes are not the user's.
    EXPECT_EQ(help.out.find("--child-report"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("--jobs"), std::string::npos) << help.out;
    // Status 2 means misuse: check with no module, or an unknown option.
    EXPECT_EQ(run_program("check").status, 2u);
    EXPECT_EQ(run_program("check --fast x.gau").status, 2u);
}

}  // namespace
