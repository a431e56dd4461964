// The autopilot driven by a `run` script through the command line, with
// the simulated aircraft answering its events.
#include <gtest/gtest.h>

#include <sstream>

#include "commands/cli.h"
#include "program.h"

using namespace gauge_host;

namespace {

const std::string aquilo = dist_path("Aquilo.gau");

// Each prefix in the log, such as "2:" or "10:", is the number of the script line that produced
// it, counting the set line as 1.
TEST(aquilo_run, scripted_heading_select_hold_raises_once_per_repeat_and_moves_the_readout) {
    ASSERT_TRUE(file_exists(aquilo)) << aquilo << " is not built";
    temp_file picture("aquilo_hold.png");
    // Token 107 starts at 358 so that five heading-up repeats cross 359 and wrap. The picture path
    // is spliced into the script's render line.
    temp_file script("aquilo.txt",
                     "set 107 358\n"
                     "hold 40 150 5        # HDG SEL, up part\n"
                     "texts\n"
                     "token 107\n"
                     "hold 70 115 4        # centre button: no repeat\n"
                     "click 30 150         # between the two parts\n"
                     "click 40 150 right\n"
                     "hover 40 150\n"
                     "render " + picture.path + "\n"
                     "token 103\n");
    std::ostringstream out, err;
    const int status = run_command_line({"run", aquilo, script.path}, out, err);
    ASSERT_EQ(status, 0) << err.str();
    const std::string log = out.str();
    // Searching resumes one character past each hit, so overlapping matches are counted too.
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("2: event 65879 (0x10157) value 0"), 5u) << log;
    EXPECT_EQ(count("event 65879"), 5u);
    EXPECT_NE(log.find("3: element #5 text \"003\""), std::string::npos) << "358 + 5 wraps to 3\n" << log;
    EXPECT_NE(log.find("4: token 107 = 3"), std::string::npos) << log;
    EXPECT_EQ(count("5: event 65580"), 1u) << "held, but raised once\n" << log;
    EXPECT_NE(log.find("6: click (30, 150) left: no area"), std::string::npos) << log;
    EXPECT_NE(log.find("7: click (40, 150) right: no area"), std::string::npos) << log;
    EXPECT_NE(log.find("8: at (40, 150) cursor up-arrow, mouse record 3, tooltip \"Old italian Autopilot\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("10: token 103 = 1"), std::string::npos) << "the aircraft lit the lamp\n" << log;
    EXPECT_TRUE(file_exists(picture.path));
}


}  // namespace
