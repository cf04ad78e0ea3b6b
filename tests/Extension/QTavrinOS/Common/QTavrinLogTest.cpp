/*
 * Tests the TAVRIN_LOG macro under QTavrinLog's on/off switch by capturing standard output around
 * each call. With the switch off nothing is printed and the message arguments are not even
 * evaluated. With it on, one line carries the source file, the line and the parts joined without
 * separators, and each part is masked on its own against the held secrets.
 */
#include <algorithm>
#include <regex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "QTavrinOS/Common/QTavrinLog.h"

using QTavrinOS::QTavrinLog;

namespace {

/// Standard output written while `action` runs with the switch set to `on`.
template <typename Action> std::string logged_with_switch(bool on, const Action& action)
{
    // The switch is process-wide, so it is turned off again after capture to keep later tests
    // silent.
    QTavrinLog::get_instance().set_log_on(on);
    testing::internal::CaptureStdout();
    action();
    std::string out = testing::internal::GetCapturedStdout();
    QTavrinLog::get_instance().set_log_on(false);
    return out;
}

} // namespace

TEST(LogSwitch, WhileOffNothingIsWrittenAndNoPartIsEvaluated)
{
    int evaluated = 0;
    const auto formatted_reply = [&evaluated] {
        ++evaluated;
        return std::string("reply");
    };
    const std::string out = logged_with_switch(false, [&] { TAVRIN_LOG(ERROR, "never: ", formatted_reply()); });
    EXPECT_EQ(out, "");
    // Zero proves that the macro skips building its arguments while logging is off, not just
    // printing them.
    EXPECT_EQ(evaluated, 0);
}

TEST(LogSwitch, WhileOnOneRecordCarriesFileLineAndTheUnseparatedParts)
{
    const std::string out = logged_with_switch(true, [] { TAVRIN_LOG(WARNING, "Warn: ", 42, "-", std::string("x")); });
    // The logging library adds its own prefix with the level before the message text.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(WARNING.*QTavrinLogTest\.cpp [0-9]+: Warn: 42-x\n$)"))) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST(LogSwitch, TheClientsOwnTextsStayWholeAndEveryOtherPartIsMaskedOnItsOwn)
{
    QTavrinOS::HeldSecrets held;
    held.hold("a");
    held.hold("TOKEN-0123456789");
    const std::string info = "a";
    const char* const echo = "bad token TOKEN-0123456789";
    const std::string_view viewed = "TOKEN-0123456789 again";
    const std::string out = logged_with_switch(true, [&] {
        TAVRIN_LOG(ERROR, "Task failed, errCode: ", 33, "errInfo: ", info, "; ", echo, "; ", viewed, "; ",
                   std::string("a:a"));
    });
    // Only the info part equal to the held "a" is masked; the literal parts and "a:a" keep their
    // letters, while the token is masked inside the longer echo and the view.
    EXPECT_NE(out.find(": Task failed, errCode: 33errInfo: ***; bad token ***; *** again; a:a\n"), std::string::npos)
        << out;
}
