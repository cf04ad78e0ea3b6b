#include <chrono>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/ChannelFixture.h"
#include "QTavrinOS/ResultChannel/TCPClient.h"
#include "support/CloudStandIn.h"
#include "support/DecimalTexts.h"

using tavrin_test::ChannelFixture;
using Zorvex3::TCPClient;

namespace {

class TcpResultChannel : public ChannelFixture {
protected:
    /// One wait as every caller drives it.
    bool wait_for(const std::string& task_id, std::string& result)
    {
        return Zorvex3::wait_for_task_result("127.0.0.1", channel_port(), task_id, result);
    }
};

} // namespace

TEST_F(TcpResultChannel, SubscribesReceivesTheResultAndAcknowledgesIt)
{
    standin().script(R"([{"path": "channel", "frames": [{"type": 1, "body": "2"}, {"type": 2, "body": "{}"}]}])");
    std::string result = "kept:";
    ASSERT_TRUE(wait_for("ab", result));
    EXPECT_EQ(result, "kept:{}");

    const auto frames = channel_frames_when_acknowledged();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front().hex, "2a2a2a3c03000000020000006162"
                                  "02000000");
    // The heartbeat is stopped before the acknowledgement goes out, so it is the last frame.
    EXPECT_EQ(frames.back().type, 4);
    EXPECT_EQ(frames.back().body, "ab");
    EXPECT_EQ(frames.back().hex, "2a2a2a3c04000000020000006162"
                                 "02000000");
}

TEST_F(TcpResultChannel, AResultSentOneByteAtATimeIsReadWhole)
{
    // The frame trickles in over about 0.3 s: it has the designed receive time-out to arrive whole.
    QTavrinOS::Pauses pauses = stand_in_pauses();
    pauses.receive_timeout = QTavrinOS::Pauses{}.receive_timeout;
    QTavrinOS::Pauses::set(pauses);
    standin().script(R"([{"path": "channel", "frames": [{"type": 2, "byte_by_byte": true}]}])");
    std::string result;
    ASSERT_TRUE(wait_for("t-1", result));
    EXPECT_EQ(result, R"({"taskId":"t-1","taskState":"3","errCode":0,"errInfo":"",)"
                      R"("taskResult":"{\"key\":[\"00\",\"11\"],\"value\":[0.5,0.5]}"})");
}

TEST_F(TcpResultChannel, AFrameWithAWrongMagicOrCheckValueIsDroppedAndTheWaitGoesOn)
{
    standin().script(R"([{"path": "channel", "frames": [
        {"type": 2, "body": "{\"bad\":\"magic\"}", "magic": 1},
        {"type": 2, "body": "{\"bad\":\"crc\"}", "crc": 7},
        {"type": 2, "body": "{\"good\":1}"}]}])");
    std::string result;
    ASSERT_TRUE(wait_for("t-2", result));
    EXPECT_EQ(result, R"({"good":1})");
}

TEST_F(TcpResultChannel, BodiesWithLongNumbersAreReadForTheirTaskId)
{
    std::string numbers = "-0";
    for (const auto& c : tavrin_test::decimal_texts_within_range()) {
        numbers += "," + c.text;
    }
    const std::string tiny = "0." + std::string(400, '0') + "1";
    for (const char* task_id : {"t-9", "other"}) {
        const std::string body = "{\"v\":[" + numbers + "],\"taskId\":\"" + task_id + "\"}";
        standin().reset();
        standin().script(R"([{"path": "channel", "frames": [{"type": 1, "body_hex": ")" + tavrin_test::hex_of(tiny) +
                         R"("}, {"type": 2, "body_hex": ")" + tavrin_test::hex_of(body) + R"("}]}])");
        std::string result;
        // The task id behind the numbers is seen: another task's result ends the wait.
        const bool own = std::string(task_id) == "t-9";
        EXPECT_EQ(wait_for("t-9", result), own) << task_id;
        EXPECT_EQ(result, own ? body : "") << task_id;
    }
}

TEST_F(TcpResultChannel, WaitsThatEndWithoutAResult)
{
    struct Case {
        const char* what;
        const char* rule;
        const char* logged;     // a line the wait logs
        const char* not_logged; // a line it must not log, or nullptr
    };
    const Case cases[] = {
        // the receive time-out is errno 11 (EAGAIN), not a broken stream
        {"status 4, then silence", R"({"path": "channel", "frames": [{"type": 1, "body": "4"}]})",
         "Error: the status for task t-3 is 4", "Error: Stop recv result !!!"},
        {"silent peer", R"({"path": "channel", "channel": "silent"})", "Error: On recv failed: 11",
         "Error: Stop recv result !!!"},
        {"peer closes after the subscription", R"({"path": "channel", "channel": "close"})",
         "Error: Stop recv result !!!", nullptr},
        {"result frame without a body", R"({"path": "channel", "frames": [{"type": 2, "body": ""}]})",
         "Error: Stop recv result !!!", nullptr},
        {"unknown message type", R"({"path": "channel", "frames": [{"type": 7, "body": "x"}]})",
         "Error: Undef msg type:7", nullptr},
        {"status that is not a number", R"({"path": "channel", "frames": [{"type": 1, "body": "abc"}]})",
         "Error: unknow error on recv task-result.", nullptr},
        {"result of another task", R"({"path": "channel", "frames": [{"type": 2, "task_id": "other"}]})",
         "Wrong taskId: other", nullptr},
        // A declared length beyond the receive buffer is refused before anything is allocated.
        {"oversized frame", R"({"path": "channel", "frames": [{"type": 2, "body": "{}", "length": 4294967295}]})",
         "exceeds the receive buffer", nullptr},
    };
    for (const auto& c : cases) {
        standin().reset();
        standin().script(std::string("[") + c.rule + "]");
        std::string result;
        QTavrinOS::QTavrinLog::get_instance().set_log_on(true);
        testing::internal::CaptureStdout();
        const bool received = wait_for("t-3", result);
        const std::string log = testing::internal::GetCapturedStdout();
        QTavrinOS::QTavrinLog::get_instance().set_log_on(false);
        EXPECT_FALSE(received) << c.what;
        EXPECT_EQ(result, "") << c.what;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ":\n" << log;
        if (c.not_logged != nullptr) {
            EXPECT_EQ(log.find(c.not_logged), std::string::npos) << c.what << ":\n" << log;
        }
        for (const auto& frame : channel_frames()) {
            EXPECT_NE(frame.type, 4) << c.what << ": nothing may be acknowledged";
        }
    }
}

TEST_F(TcpResultChannel, InitRefusesHostNamesAndClosedPorts)
{
    TCPClient client;
    EXPECT_FALSE(client.init("localhost", channel_port(), "t"));
    EXPECT_FALSE(client.init("127.0.0.1", 0, "t"));
    standin().control("POST", "channel", R"({"listening": false})");
    EXPECT_FALSE(client.init("127.0.0.1", channel_port(), "t"));
    standin().control("POST", "channel", R"({"listening": true})");
    EXPECT_TRUE(client.init("127.0.0.1", channel_port(), "t"));
}

TEST_F(TcpResultChannel, SendingToAPeerThatHasGoneFailsWithoutKillingTheProcess)
{
    standin().script(R"([{"path": "channel", "channel": "reset"}])");
    TCPClient client;
    ASSERT_TRUE(client.init("127.0.0.1", channel_port(), "t"));
    // The peer resets the connection after the first frame; without
    // MSG_NOSIGNAL one of the sends after it would raise SIGPIPE. A loaded
    // stand-in may take seconds to get there.
    int last = 0;
    for (int attempt = 0; attempt < 500 && last != -1; ++attempt) {
        last = client.send_data(std::string(4096, 'x'), TCPMsg::HEART_BEAT);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(last, -1);
}

namespace {

/// A connected socket pair whose client end has the smallest send buffer, so
/// that a large frame goes out in many partial sends.
struct SocketPair {
    SocketPair()
    {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const int smallest = 1;
        ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest);
    }
    ~SocketPair() { ::close(ends[1]); } // ends[0] belongs to the client
    int client() const { return ends[0]; }
    int peer() const { return ends[1]; }
    int ends[2] = {-1, -1};
};

} // namespace

TEST(TcpResultChannelSends, APartialSendGoesOnWithTheRestOfTheFrame)
{
    tavrin_test::ScopedPauses pauses;
    SocketPair pair;
    TCPClient client;
    client.attach(pair.client(), "t");
    const std::string body(1 << 20, 'b');
    std::string received;
    std::thread reader([&] {
        // Reads in small pieces, slowly at first, until the whole frame is there.
        char piece[4096];
        while (received.size() < body.size() + TCPMsg::kFrameOverhead) {
            const ssize_t n = ::recv(pair.peer(), piece, received.size() < 65536 ? 512 : sizeof piece, 0);
            if (n <= 0) {
                break;
            }
            received.append(piece, static_cast<size_t>(n));
        }
    });
    EXPECT_EQ(client.send_data(body, TCPMsg::TASK_RESULT_ACK), static_cast<int>(body.size() + TCPMsg::kFrameOverhead));
    reader.join();
    EXPECT_TRUE(received == TCPMsg::make_frame(TCPMsg::TASK_RESULT_ACK, body)) << received.size() << " bytes";
}

TEST(TcpResultChannelSends, APeerThatStopsReadingCannotHoldTheCallerOrTheHeartbeat)
{
    QTavrinOS::Pauses pauses = tavrin_test::short_pauses();
    pauses.send_timeout = std::chrono::milliseconds(200);
    tavrin_test::ScopedPauses scoped(pauses);
    SocketPair pair;
    TCPClient client;
    client.attach(pair.client(), "t");

    // Nobody reads: the send gives up after the send time-out, not never.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.send_data(std::string(1 << 22, 'x'), TCPMsg::TASK_RESULT_ACK), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // A heartbeat blocked on the full buffer ends when it is stopped, well
    // within a send time-out that would otherwise hold the join.
    pauses.send_timeout = std::chrono::seconds(60);
    QTavrinOS::Pauses::set(pauses);
    client.run_heart_thread();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto stop = std::chrono::steady_clock::now();
    client.stop_heart_thread();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(10));
}

namespace {

/// The next whole frame the client sent to `peer`, or an empty text when none
/// arrives within the receive time-out of the socket.
std::string next_frame(int peer)
{
    const timeval limit{5, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string frame(TCPMsg::kHeaderSize, '\0');
    if (::recv(peer, frame.data(), frame.size(), MSG_WAITALL) != static_cast<ssize_t>(frame.size())) {
        return {};
    }
    const std::size_t rest = TCPMsg::read_frame_header(frame.data()).length + TCPMsg::kTrailerSize;
    frame.resize(TCPMsg::kHeaderSize + rest);
    if (::recv(peer, frame.data() + TCPMsg::kHeaderSize, rest, MSG_WAITALL) != static_cast<ssize_t>(rest)) {
        return {};
    }
    return frame;
}

} // namespace

TEST(TcpResultChannelHeartbeat, BeatsEveryThirtyTicksUntilStopped)
{
    tavrin_test::ScopedPauses pauses; // a tick of 1 ms: a heartbeat every 30 ms
    SocketPair pair;
    TCPClient client;
    client.attach(pair.client(), "hb");
    client.run_heart_thread();
    for (int beat = 0; beat < 3; ++beat) {
        EXPECT_EQ(next_frame(pair.peer()), TCPMsg::make_frame(TCPMsg::HEART_BEAT, "hb")) << "beat " << beat;
    }
    client.stop_heart_thread();
}

TEST(TcpResultChannelHeartbeat, StoppingWakesTheHeartbeatFromItsPause)
{
    // A pause of 30 ticks of 20 s: only the stop can end it within the test.
    QTavrinOS::Pauses pauses = tavrin_test::short_pauses();
    pauses.heartbeat_tick = std::chrono::seconds(20);
    tavrin_test::ScopedPauses scoped(pauses);
    SocketPair pair;
    TCPClient client;
    client.attach(pair.client(), "hb");
    client.run_heart_thread();
    ASSERT_FALSE(next_frame(pair.peer()).empty()); // the first beat is out: the thread is in its pause

    const auto stop = std::chrono::steady_clock::now();
    client.stop_heart_thread();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(5));
}
