/*
 * Checks the base-name helper and the two stderr report formats. ZORVEX_THROW writes one line of
 * file, line number, function and message, then throws with the message alone. write_warning
 * writes a three-line block. StderrCapture collects the written text so it can be compared whole.
 */
#include "Utils/ErrorReport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// _file_name cuts after the last '/' when there is one, so a backslash before it stays in the
// name, and otherwise after the last backslash; a trailing separator leaves an empty name.
TEST(FileName, BaseNameRules)
{
    EXPECT_EQ(Zorvex3::_file_name("a/b\\c"), "b\\c");
    EXPECT_EQ(Zorvex3::_file_name("a\\b/c"), "c");
    EXPECT_EQ(Zorvex3::_file_name("plain.cpp"), "plain.cpp");
    EXPECT_EQ(Zorvex3::_file_name("dir/"), "");
    EXPECT_EQ(Zorvex3::_file_name("C:\\src\\QGate.cpp"), "QGate.cpp");
}

void failing_site()
{
    ZORVEX_THROW(std::invalid_argument, "bad qubit " << 3);
}

TEST(ErrorReport, LineThenMessageOnlyException)
{
    tavrin_test::StderrCapture capture;
    try {
        failing_site();
        FAIL() << "nothing thrown";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "bad qubit 3");
    }
    EXPECT_TRUE(std::regex_match(capture.text(), std::regex("ErrorReportTest\\.cpp [0-9]+ failing_site bad qubit 3\n")))
        << capture.text();
}

TEST(ErrorReport, WarningBlock)
{
    tavrin_test::StderrCapture capture;
    Zorvex3::write_warning("QProg", "The QProg Node is Karus, it will not be show");
    EXPECT_EQ(capture.text(),
              "Warrning: \n\t<Code Pos> QProg\n\t<Note> The QProg Node is Karus, it will not be show\n");
}

} // namespace
