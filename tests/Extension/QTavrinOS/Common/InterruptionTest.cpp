#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/StandInFixture.h"
#include "QTavrinOS/Common/Interruption.h"
#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/Common/SecretMasking.h"
#include "QTavrinOS/ResultChannel/TCPClient.h"
#include "support/ServiceFixture.h"

using QTavrinOS::CallInterrupted;
using Clock = std::chrono::steady_clock;

namespace {

/// Installs an interrupt check that asks to stop from `after` on, and only on
/// the thread that made it, as the Python module's check speaks only for the
/// thread that holds the interpreter.
class ScopedInterrupt {
public:
    explicit ScopedInterrupt(std::chrono::milliseconds after)
    {
        s_caller = std::this_thread::get_id();
        s_at = Clock::now() + after;
        QTavrinOS::set_interrupt_check(&check);
    }
    ~ScopedInterrupt() { QTavrinOS::set_interrupt_check(nullptr); }
    ScopedInterrupt(const ScopedInterrupt&) = delete;
    ScopedInterrupt& operator=(const ScopedInterrupt&) = delete;

    /// How long after the interrupt was due the call ended.
    static std::chrono::milliseconds late()
    {
        return std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - s_at);
    }

private:
    static bool check()
    {
        if (std::this_thread::get_id() != s_caller) {
            return false;
        }
        return Clock::now() >= s_at;
    }

    inline static std::thread::id s_caller;
    inline static Clock::time_point s_at;
};

class Interruption : public tavrin_test::StandInFixture {};
class ServiceInterruption : public tavrin_test::ServiceFixture {};

} // namespace

TEST(InterruptCheck, WithoutACheckNothingIsInterrupted)
{
    EXPECT_FALSE(QTavrinOS::interrupt_requested());
    EXPECT_NO_THROW(QTavrinOS::pause_for(std::chrono::milliseconds(20)));
}

TEST(InterruptCheck, MaskingALongTextAsksTheCheck)
{
    QTavrinOS::HeldSecrets held;
    held.hold("TOKEN-0123456789");
    const std::string text(std::size_t{4} << 20, 'a');
    ScopedInterrupt interrupt(std::chrono::milliseconds(0));
    EXPECT_THROW(QTavrinOS::mask_secrets(text), CallInterrupted);
}

TEST_F(Interruption, EveryWaitOfTheCallersThreadEndsSoonAfterTheCheckAsks)
{
    // Every limit is far beyond the test: only the check can end these waits.
    QTavrinOS::Pauses long_waits = stand_in_pauses();
    long_waits.transfer_timeout = long_waits.receive_timeout = long_waits.send_timeout = std::chrono::seconds(60);
    QTavrinOS::Pauses::set(long_waits);
    standin().script(R"([{"path": "/hang", "delay_ms": 30000}, {"path": "channel", "channel": "silent"}])");

    struct Case {
        const char* what;
        std::function<void()> wait;
    };
    const Case cases[] = {
        {"pause", [] { QTavrinOS::pause_for(std::chrono::seconds(60)); }},
        {"HTTP exchange that gets no reply",
         [this] {
             std::string reply;
             client.curl_post(url("/hang"), "{}", reply);
         }},
        {"result channel that stays silent",
         [this] {
             std::string result;
             Zorvex3::wait_for_task_result("127.0.0.1", static_cast<unsigned short>(standin().channel_port()), "t",
                                           result);
         }},
    };
    for (const Case& c : cases) {
        ScopedInterrupt interrupt(std::chrono::milliseconds(200));
        EXPECT_THROW(c.wait(), CallInterrupted) << c.what;
        // The check is asked at least every 100 ms; libcurl calls its progress
        // function about once a second on a silent connection.
        EXPECT_LT(ScopedInterrupt::late().count(), 5000) << c.what;
    }
}

TEST_F(ServiceInterruption, TheInterruptPassesTheFacadeInsteadOfBecomingAFailureValue)
{
    // A run whose submission gets no reply, and a getter of a task that never ends.
    standin.script(R"([{"path": "/task/realQuantum/run", "times": 1, "delay_ms": 30000},
                       {"path": "/task/realQuantum/run", "times": 1, "task": {"states": ["2"]}}])");
    {
        ScopedInterrupt interrupt(std::chrono::milliseconds(200));
        EXPECT_THROW(service->run(bell_program(), 1000, "72", true, true, true, {}, "", 0), CallInterrupted);
    }
    const std::string task_id = service->async_run(bell_program(), 1000, "72", true, true, true, {}, false, "", 0);
    ASSERT_FALSE(task_id.empty());
    std::vector<std::map<std::string, double>> result;
    QTavrinOS::ErrorCode code = QTavrinOS::ErrorCode::NO_ERROR_FOUND;
    std::string info;
    testing::internal::CaptureStdout();
    {
        ScopedInterrupt interrupt(std::chrono::milliseconds(200));
        EXPECT_THROW(service->get_measure_result(task_id, result, code, info), CallInterrupted);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, QTavrinOS::ErrorCode::NO_ERROR_FOUND) << "an interrupted call reports nothing";
}
