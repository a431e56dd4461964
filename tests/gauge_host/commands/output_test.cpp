// What users see: a module found by exactly the path they gave, whatever
// its name; messages that echo their own words, escaped and cut; no file
// left half written; Windows' own messages with their blanks filled.
#include <gtest/gtest.h>

#include <fstream>

#include "host_test_support.h"
#include "script/session_record.h"
#include "support/display.h"
#include "system/terminal.h"
#include "system/trace.h"

namespace {

// Wraps a path in double quotes so that a path holding spaces reaches the program as one argument,
// as the "a b #1.png" case below needs.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A folder of the test's own under the temporary folder, removed with
// everything put into it.
struct temp_folder {
    std::string path;
    // Long-form wide paths of every folder and file made or found, in the order they appeared; the
    // destructor walks them backwards, so a folder's contents go before the folder itself.
    std::vector<std::wstring> made;  // in the order made

    // The folder name carries the process id, so test processes running side by side each get
    // their own folder; within one process, each temp_folder reuses the same name.
    temp_folder() {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        path = std::string(dir) + "gauge_host_output_" + std::to_string(GetCurrentProcessId());
        make_folder(path);
    }
    // Each entry is first tried as a file, then as a folder; a path listed twice simply fails both
    // calls the second time.
    ~temp_folder() {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (!DeleteFileW(it->c_str())) RemoveDirectoryW(it->c_str());
    }
    static std::wstring long_form(const std::string& p) {
        std::wstring w = wide(p);
        for (auto& c : w)
            if (c == L'/') c = L'\\';
        return L"\\\\?\\" + w;
    }
    void make_folder(const std::string& p) {
        // A run that stopped half way may have left it.
        ASSERT_TRUE(CreateDirectoryW(long_form(p).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << p;
        made.push_back(long_form(p));
    }
    // A copy of a fixture module at p (UTF-8, any length).
    void copy_module(const std::string& fixture, const std::string& p) {
        // FALSE lets the copy overwrite an existing file, so a case can reuse a name a failed run
        // left behind.
        ASSERT_TRUE(CopyFileW(wide(fixture_path(fixture)).c_str(), long_form(p).c_str(), FALSE)) << p;
        made.push_back(long_form(p));
    }
    // A file of the test's own (or one a command makes) at p, any name.
    void copy_file(const std::string& from, const std::string& p) {
        ASSERT_TRUE(CopyFileW(wide(from).c_str(), long_form(p).c_str(), FALSE)) << p;
        made.push_back(long_form(p));
    }
    void put(const std::string& p, const std::string& content) {
        // Writes through the long form, so unlike write() below it reaches names of any length or
        // script.
        HANDLE f = CreateFileW(long_form(p).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << p;
        DWORD n = 0;
        WriteFile(f, content.data(), DWORD(content.size()), &n, nullptr);
        CloseHandle(f);
        made.push_back(long_form(p));
    }
    // A file found here is recorded, so files that a command made are removed along with the
    // folder.
    bool exists(const std::string& p) {
        const bool there = GetFileAttributesW(long_form(p).c_str()) != INVALID_FILE_ATTRIBUTES;
        if (there) made.push_back(long_form(p));
        return there;
    }
    // Goes through std::ofstream with the narrow path, not the long form; the callers here pass
    // short file names under t.path.
    void write(const std::string& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
        made.push_back(long_form(p));
    }
};

// The line inspect prints once it has read fixture_panel; seeing it proves that the copied file,
// not some other module, was loaded.
const char* const loaded_fixture = "gauge_name              \"fixture_panel\"";

TEST(module_paths, any_name_length_or_extension_reaches_the_file_it_names) {
    temp_folder t;
    std::string deep = t.path;
    // Each level adds "/", a 62-character name and a digit, so 64 characters; six levels add 384,
    // which takes the final path well past MAX_PATH (260).
    for (int i = 0; i < 6; ++i) {
        deep += "/a_folder_name_long_enough_to_take_the_path_past_the_old_limit_" + std::to_string(i);
        t.make_folder(deep);
    }
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"CJK characters", t.path + "/\xE4\xBB\xAA\xE8\xA1\xA8\xE6\x9D\xBF.gau"},
        {"no extension", t.path + "/panel_without_extension"},
        {"several dots", t.path + "/my.panel.v2.gau"},
        {"longer than MAX_PATH", deep + "/fixture_panel.gau"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t.copy_module("fixture_panel", c.path);
        // Checks that the long case really exceeds MAX_PATH; the name comparison limits the check
        // to that case.
        if (c.path.size() <= MAX_PATH && std::string(c.name) == "longer than MAX_PATH") ADD_FAILURE() << "too short";
        const program_result r = run_program("inspect " + quoted(c.path));
        EXPECT_EQ(r.status, 0u) << r.err;
        EXPECT_NE(r.out.find(loaded_fixture), std::string::npos) << r.out.substr(0, 400) << r.err;
    }
}

TEST(module_paths, a_bare_name_is_the_file_in_the_current_folder_not_one_beside_the_program) {
    temp_folder t;
    // The program's own folder holds the real Aquilo.gau.
    t.copy_module("fixture_panel", t.path + "/Aquilo.gau");
    // The third argument is the folder the program runs in; only the copy there prints
    // loaded_fixture, so finding it shows that the bare name was resolved against the current
    // folder.
    const program_result r = run_program("inspect Aquilo.gau", {}, t.path);
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_NE(r.out.find(loaded_fixture), std::string::npos) << r.out.substr(0, 400);
}

TEST(messages, windows_messages_have_their_blanks_filled_with_the_path) {
    temp_folder t;
    std::ifstream in(fixture_path("fixture_panel"), std::ios::binary);
    // The module is cut to its first 2048 bytes, so the loader rejects it and Windows' message for
    // that has a blank the host must fill with the path; if the fixture were shorter, the rest of
    // head would stay zero.
    std::string head(2048, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    const std::string cut = t.path + "/cut_short.gau";
    t.write(cut, head);
    const program_result r = run_program("inspect " + quoted(cut));
    EXPECT_EQ(r.status, 1u);
    EXPECT_NE(r.err.find(cut + ": cannot be loaded: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("for " + cut), std::string::npos) << r.err;
    // A "%1" left in the text would mean Windows' placeholder reached the user unfilled.
    EXPECT_EQ(r.err.find("%1"), std::string::npos) << r.err;
}

TEST(messages, script_lines_are_echoed_escaped_and_cut) {
    temp_folder t;
    const std::string module = quoted(fixture_path("fixture_panel"));
    // The limits the cases hit: "# " plus 5000 x's is 5002 bytes, over 1000; 100001 * 2 newlines
    // is 200002 lines, over 100000; (1 << 20) + 10 is 1048586 bytes, over 1048576.
    const struct {
        const char* name;
        std::string script;
        DWORD status;
        std::string message;
    } cases[] = {
        {"a byte-order mark before line 1", "\xEF\xBB\xBFtoken 1\n", 0, ""},
        {"control characters", "fly \x1B[31mred\x07\n", 1,
         ":1: unknown command 'fly' (set, click, hold, frame, render, hover, token, texts, light, window, move, place, undo or save): fly "
         "\\x1B[31mred\\x07"},
        {"a line too long", "# " + std::string(5000, 'x') + "\n", 1, ":1: a line of 5002 bytes, more than 1000: # xxx"},
        {"too many lines", std::string(100001 * 2, '\n'), 1, ": more than 100000 lines"},
        {"a quote without its end", "render \"a b.png\n", 1, ":1: a double quote without its end: render \"a b.png"},
        {"too large", std::string((1 << 20) + 10, '#'), 1, ": 1048586 bytes, more than this host reads (1048576)"},
    };
    // Numbers the scripts, so each case writes and runs its own file.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = t.path + "/script" + std::to_string(++n) + ".txt";
        t.write(script, c.script);
        const program_result r = run_program("run " + module + " " + quoted(script));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 500);
        // The 5000-byte line must come back only as its start; the whole message stays under 400
        // bytes.
        EXPECT_LT(r.err.size(), 400u) << "one short line";
        // ESC may appear only as the four characters \x1B, never as the raw byte.
        EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << "no raw control characters";
    }
}

// What reaches the terminal and what the host refuses to read or write:
// lines end in LF under Wine, devices are named as devices, a picture is
// a PNG by name too, and a file that is not a panel is one line.
TEST(messages, the_terminal_gets_plain_lines_and_files_are_what_they_say) {
    temp_folder t;
    const std::string aquilo = quoted(dist_path("Aquilo.gau"));
    const std::string bitmap = quoted(std::string(GAUGE_HOST_EXAMPLE_DIR) + "/panel.bmp");
    // Saved in Windows-1252, as most panel files are.
    const std::string cp1252 = t.path + "/cp1252.cfg";
    // In Windows-1252, \xE8 is è and \xE0 is à; the cases below expect them as the UTF-8 pairs
    // \xC3\xA8 and \xC3\xA0.
    t.write(cp1252, "[Window Titles]\nWindow00=Pannello \xE8 spia\n[Window00]\ngauge00=Citt\xE0!Orologio, 0, 0\n");
    const struct {
        const char* name;
        std::string args, input;
        DWORD status;
        // Chooses which stream holds the expected text: standard error for failures, standard
        // output otherwise.
        bool on_err;
        std::string text;
    } cases[] = {
        {"lines end in LF", "run " + aquilo + " -", "texts\n", 0, false, "1: element #6 text \"00000\"\n"},
        {"a file name with spaces in quotes", "run " + aquilo + " -", "render \"" + t.path + "/a b #1.png\" 2\n", 0,
         false, "/a b #1.png (292 x 358)\n"},
        {"a device as the script", "run " + aquilo + " nul.txt", "", 1, true,
         "nul.txt: names the device NUL, not a file"},
        {"a device as the picture", "render " + aquilo + " -o " + quoted(t.path + "/con.png"), "", 1, true,
         "con.png: names the device CON"},
        {"a picture that is not a .png", "render " + aquilo + " -o picture.jpg", "", 2, true,
         "-o picture.jpg: the picture is a PNG; name it FILE.png"},
        {"a panel's title in Windows-1252, printed in UTF-8", "panel list " + quoted(cp1252), "", 0, false,
         "title \"Pannello \xC3\xA8 spia\""},
        {"a panel's names in Windows-1252, printed in UTF-8", "panel list " + quoted(cp1252), "", 0, false,
         "gauge00 Citt\xC3\xA0!Orologio, box 0, 0, 80 x 80: missing: no module Citt\xC3\xA0.gau"},
        {"a module's text in Windows-1252, printed in UTF-8", "run " + quoted(fixture_path("fixture_control_text")) + " -",
         "texts\n", 0, false, " text \"\\x1B[2J\\x070\xC2\xB0\"\n"},
        {"a bitmap for the panel file: listed", "panel list " + bitmap, "", 1, true,
         "panel.bmp: has no [WindowNN] or [VcockpitNN] section\n"},
        {"a bitmap for the panel file: drawn", "panel render " + bitmap + " -o " + quoted(t.path + "/p.png"), "", 1,
         true, "panel.bmp: has no [WindowNN] or [VcockpitNN] section\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const program_result r = run_program(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string& text = c.on_err ? r.err : r.out;
        EXPECT_NE(text.find(c.text), std::string::npos) << text.substr(0, 500);
        // Both streams are checked on every case, the successful ones included.
        for (const std::string* s : {&r.out, &r.err}) {
            EXPECT_EQ(s->find('\r'), std::string::npos) << "a CR in: " << s->substr(0, 300);
            EXPECT_EQ(s->find('\x07'), std::string::npos) << "a raw BEL in: " << s->substr(0, 300);
        }
        EXPECT_LT(r.err.size(), 400u) << "one short line: " << r.err.substr(0, 500);
    }
}

// A panel, its gauges, its bitmap, a picture, a trace and a recording in
// folders named in other scripts: each is found, written and named as
// the user typed it.
TEST(file_names, every_file_of_a_panel_may_be_named_in_any_script) {
    // Three folder names, in Latin, Cyrillic and CJK script, written as UTF-8 bytes; each
    // iteration builds its own temp_folder and removes it at the end of the body, before the next
    // one reuses the same name.
    for (const char* name : {"p\xC3\xA4nel", "\xD0\x9F\xD0\xB0\xD0\xBD\xD0\xB5\xD0\xBB\xD1\x8C",
                             "\xE9\x9D\xA2\xE6\x9D\xBF"}) {
        SCOPED_TRACE(name);
        temp_folder t;
        const std::string dir = t.path + "/" + name, gauges = dir + "/g\xC3\xA4uges";
        t.make_folder(dir);
        t.make_folder(gauges);
        t.copy_file(dist_path("Aquilo.gau"), gauges + "/Aquilo.gau");
        t.copy_file(std::string(GAUGE_HOST_EXAMPLE_DIR) + "/panel.bmp", dir + "/panel.bmp");
        // The panel names its bitmap by a bare name relative to the cfg, and its gauge as
        // Aquilo!Aquilo; --gauges points at the folder holding Aquilo.gau.
        t.put(dir + "/panel.cfg", "[Window00]\nfile=panel.bmp\nsize_mm=400\ngauge00=Aquilo!Aquilo, 10, 10\n");
        const std::string cfg = quoted(dir + "/panel.cfg"), dirs = " --gauges " + quoted(gauges);

        const program_result list = run_program("panel list " + cfg + dirs);
        EXPECT_EQ(list.status, 0u) << list.err;
        EXPECT_NE(list.out.find("background panel.bmp, visible"), std::string::npos) << list.out;
        // The folder as typed; a path mixing both separators gets Windows' own.
        EXPECT_NE(list.out.find(": found " + gauges + "\\Aquilo.gau\n"), std::string::npos) << list.out;
        const program_result render =
            run_program("panel render " + cfg + dirs + " --window 0 -o " + quoted(dir + "/\xE5\x87\xBA.png"));
        EXPECT_EQ(render.status, 0u) << render.err;
        EXPECT_TRUE(t.exists(dir + "/\xE5\x87\xBA.png"));
        const program_result run = run_program("run " + quoted(gauges + "/Aquilo.gau") + " -",
                                               "render \"" + dir + "/\xD0\xB1 2.png\"\n");
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_TRUE(t.exists(dir + "/\xD0\xB1 2.png"));
        // check reads the module file itself, apart from the loader.
        const program_result check = run_program("check " + quoted(gauges + "/Aquilo.gau"));
        EXPECT_EQ(check.status, 0u) << check.out << check.err;
        // Under Wine the Unix root appears as drive Z:, so a Z: in any output means the host
        // printed a translated path instead of the one typed.
        for (const auto* r : {&list, &render, &run, &check})
            EXPECT_EQ((r->out + r->err).find("Z:"), std::string::npos) << "a path the user did not type";

        {
            // The inner braces end the log object's life before the file is looked for.
            gauge_host::trace_log trace(dir + "/trace.txt");
            trace.line("a line");
        }
        EXPECT_TRUE(t.exists(dir + "/trace.txt"));
        // The recorder is still alive when the file is checked, so the file must exist after a
        // single click.
        gauge_host::session_recorder recording(dir + "/\xD0\xB7.txt", "gauge-host run Aquilo.gau THIS-FILE", true);
        recording.click({75, 157}, gauge_host::mouse_button::left);
        EXPECT_TRUE(t.exists(dir + "/\xD0\xB7.txt"));
    }
}

TEST(output_files, an_empty_or_unwritable_output_leaves_nothing_behind) {
    temp_folder t;
    const std::string module = quoted(fixture_path("fixture_panel"));
    // An empty -o is a misused command, status 2, and is refused before anything is rendered.
    const program_result empty = run_program("render " + module + " -o \"\"");
    EXPECT_EQ(empty.status, 2u);
    EXPECT_NE(empty.err.find("-o needs a file name, not an empty one"), std::string::npos) << empty.err;

    // A folder where the picture should go: the rename at the end fails.
    const std::string folder = t.path + "/a_folder.png";
    // The folder is named like a picture, so the name check passes and only the final rename
    // fails, with status 1.
    t.make_folder(folder);
    const program_result r = run_program("render " + module + " -o " + quoted(folder));
    EXPECT_EQ(r.status, 1u) << r.out;
    EXPECT_NE(r.err.find(folder + ": cannot be written"), std::string::npos) << r.err;
    WIN32_FIND_DATAW found;
    // FindFirstFileW returns INVALID_HANDLE_VALUE when nothing matches *.part*; a handle that did
    // come back is closed.
    HANDLE h = FindFirstFileW(wide(t.path + "/*.part*").c_str(), &found);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "a partial file was left";
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

}  // namespace
