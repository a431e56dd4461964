// The program on a module that crashes, hangs, overflows its stack or lets
// an exception escape, in one call each: the run ends with one line that
// names that call, and the status that says which.
#include <gtest/gtest.h>

#include "program.h"

namespace {

std::string module(const std::string& fault) { return "\"" + fixture_path("misbehaving_" + fault) + "\""; }

// Where the pictures of the runs that get that far go; removed at the end.
const temp_file& picture() {
    static const temp_file file("guard.png");
    return file;
}

std::string render(const std::string& fault) {
    return "render " + module(fault) + " -o \"" + picture().path + "\"";
}

std::size_t count_lines(const std::string& s) {
    std::size_t n = 0;
    for (const char c : s) n += c == '\n';
    return n;
}

TEST(call_guard, a_module_that_misbehaves_in_a_call_ends_the_run_with_one_line_naming_the_call) {
    const struct {
        const char* name;
        std::string args;
        std::string input;
        DWORD status;
        std::vector<std::string> message;  // in this order, on one line
    } cases[] = {
        {"a value callback that writes through a null pointer", render("value_crash"), "", 3,
         {"gauge-host: module crashed: update of element #2 (exception 0xC0000005, access violation, "
          "at misbehaving_value_crash.gau+0x"}},
        {"a value callback that recurses without end", render("value_stack_overflow"), "", 3,
         {"gauge-host: module crashed: update of element #2 (exception 0xC00000FD, stack overflow, "
          "at misbehaving_value_stack_overflow.gau+0x"}},
        {"a C++ exception out of a module built with mingw", render("value_throw"), "", 3,
         {"gauge-host: module crashed: update of element #2 (abort() called; it wrote: terminate called "
          "after throwing an instance of 'std::runtime_error' what(): the fixture's own exception)"}},
        {"a C++ exception raised as Microsoft's compiler does", render("value_msvc_throw"), "", 3,
         {"gauge-host: module crashed: update of element #2 (exception 0xE06D7363, C++ exception, at "}},
        {"an entry point that writes through a null pointer", render("dllmain_crash"), "", 3,
         {"gauge-host: module crashed: ", "DllMain",
          "(exception 0xC0000005, access violation, at misbehaving_dllmain_crash.gau+0x"}},
        {"an entry point that overflows its stack", render("dllmain_stack_overflow"), "", 3,
         {"gauge-host: module crashed: DllMain (exception 0xC00000FD, stack overflow, "
          "at misbehaving_dllmain_stack_overflow.gau+0x"}},
        // The report needs nothing of the heap, whose lock the module holds.
        {"an entry point that wrecks the heap and faults holding its lock", render("dllmain_heap"), "", 3,
         {"gauge-host: module crashed: DllMain (exception 0xC0000005, access violation, "
          "at misbehaving_dllmain_heap.gau+0x"}},
        {"an entry point that never returns", "--callback-timeout 300 " + render("dllmain_hang"), "", 4,
         {"gauge-host: module hung: DllMain did not return within 300 ms"}},
        {"a value callback that ends the process", render("value_exit"), "", 3,
         {"gauge-host: module crashed: update of element #2 (it ended the process, exit status 7)"}},
        {"a value callback that never returns", "--callback-timeout 300 " + render("value_hang"), "", 4,
         {"gauge-host: module hung: update of element #2 did not return within 300 ms"}},
        {"a mouse function that never returns", "run " + module("mouse_hang") + " - --callback-timeout 300",
         "click 5 5\n", 4, {"gauge-host: module hung: mouse function of mouse record #3 did not return within 300 ms"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const program_result r = run_program(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(count_lines(r.err), 1u) << r.err;
        std::size_t at = 0;
        for (const auto& part : c.message) {
            at = r.err.find(part, at);
            EXPECT_NE(at, std::string::npos) << "wanted \"" << part << "\" in: " << r.err;
            if (at == std::string::npos) break;
        }
        EXPECT_EQ(r.out.find("terminate called"), std::string::npos) << r.out;
    }
}

TEST(call_guard, a_module_that_behaves_is_not_reported) {
    // The second faults in its entry point, under a handler of its own.
    for (const char* fault : {"none", "dllmain_handled"}) {
        SCOPED_TRACE(fault);
        const program_result r = run_program("--callback-timeout 1000 " + render(fault));
        EXPECT_EQ(r.status, 0u) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

TEST(call_guard, the_hosts_own_work_between_calls_never_counts_against_the_module) {
    // A big picture: drawing and encoding it take the host far longer than
    // the timeout, all of it after the last call of the frame is over.
    const program_result r = run_program("--callback-timeout 200 render \"" + dist_path("Aquilo.gau") +
                                         "\" --scale 16 -o \"" + picture().path + "\"");
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(call_guard, what_a_module_writes_to_standard_error_is_shown_escaped_and_marked_as_its_own) {
    const program_result r = run_program(render("value_stderr"));
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(r.err, "gauge-host: module output: needle asked\\x1B[2J for its value\n");
}

TEST(call_guard, the_timeout_and_the_exit_statuses_are_documented_and_the_timeout_checked) {
    const program_result help = run_program("--help");
    for (const char* text : {"--callback-timeout MS", "(2000 by default)", "0 done", "1 a failure",
                             "2 a misused command", "3 the module crashed", "4 the module hung"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << " in: " << help.out;
    // One option table: the option before the command's name or after it,
    // its value checked alike, and a value of another option left alone.
    const std::string missing = "\"" + fixture_path("no_such_module") + "\"";
    const struct {
        const char* name;
        std::string args;
        DWORD status;
        std::string err;
    } rows[] = {
        {"without its value", "--callback-timeout", 2, "--callback-timeout needs MS"},
        {"taking the command's name for its value", "--callback-timeout inspect " + module("none"), 2,
         "--callback-timeout inspect: expected milliseconds from 1 to 600000"},
        {"0 ms", "--callback-timeout 0 inspect " + module("none"), 2,
         "--callback-timeout 0: expected milliseconds from 1 to 600000"},
        {"not a number", "inspect " + module("none") + " --callback-timeout 2s", 2,
         "gauge-host inspect: --callback-timeout 2s: expected milliseconds from 1 to 600000"},
        {"after the command's name", "inspect " + missing + " --callback-timeout 300", 1, "no such file"},
        {"before a subcommand", "panel --callback-timeout 300 list " + missing, 1, "no such file"},
        {"another option's value", "panel list " + missing + " --gauges --callback-timeout", 1,
         "no such file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const program_result r = run_program(row.args);
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    }
}

}  // namespace
