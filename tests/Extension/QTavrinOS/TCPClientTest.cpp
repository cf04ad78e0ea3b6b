#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ChannelFixture.h"
#include "QTavrinOS/TCPClient.h"

using tavrin_test::ChannelFixture;
using Zorvex3::TCPClient;

namespace {

class TcpResultChannel : public ChannelFixture {
protected:
    /// One wait as the synchronous run drives it.
    bool wait_for(const std::string& task_id, std::string& result)
    {
        // Each wait uses a new client, so no connection or thread state carries over between
        // cases.
        TCPClient client;
        if (!client.init("127.0.0.1", channel_port(), task_id)) {
            ADD_FAILURE() << "channel not reached";
            return false;
        }
        // This subscription is the first frame the peer records, and the first test checks its
        // bytes.
        client.send_data(task_id, TCPMsg::HEART_BEAT);
        client.run_heart_thread();
        const bool received = client.wait_recv_task_result(result, task_id);
        // The thread is stopped whatever the wait returned, and before returning.
        client.stop_heart_thread();
        return received;
    }
};

} // namespace

TEST_F(TcpResultChannel, SubscribesReceivesTheResultAndAcknowledgesIt)
{
    standin().script(R"([{"path": "channel", "frames": [{"type": 1, "body": "2"}, {"type": 2, "body": "{}"}]}])");
    std::string result = "kept:";
    ASSERT_TRUE(wait_for("ab", result));
    // The result is added to what the string already held, so "kept:" followed by "{}" gives
    // "kept:{}".
    EXPECT_EQ(result, "kept:{}");

    // This waits until at least two frames have been recorded, so that the acknowledgement sent
    // after the wait is there.
    const auto frames = channel_frames_when(2);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front().hex, "2a2a2a3c03000000020000006162"
                                  "02000000");
    // The heartbeat is stopped before the acknowledgement goes out, so it is the last frame.
    EXPECT_EQ(frames.back().type, 4);
    // The acknowledgement is type 4, and its body is the task id "ab".
    EXPECT_EQ(frames.back().body, "ab");
    EXPECT_EQ(frames.back().hex, "2a2a2a3c04000000020000006162"
                                 "02000000");
}

TEST_F(TcpResultChannel, AResultSentOneByteAtATimeIsReadWhole)
{
    // The peer sends the result one byte at a time, so the client must keep reading until the
    // whole frame has arrived.
    standin().script(R"([{"path": "channel", "frames": [{"type": 2, "byte_by_byte": true}]}])");
    std::string result;
    ASSERT_TRUE(wait_for("t-1", result));
    EXPECT_EQ(result, R"({"taskId":"t-1","taskState":"3","errCode":0,"errInfo":"",)"
                      R"("taskResult":"{\"key\":[\"00\",\"11\"],\"value\":[0.5,0.5]}"})");
}

TEST_F(TcpResultChannel, AFrameWithAWrongMagicOrCheckValueIsDroppedAndTheWaitGoesOn)
{
    // The first two frames are wrong in magic and in check value. They must be skipped and the
    // third one taken.
    standin().script(R"([{"path": "channel", "frames": [
        {"type": 2, "body": "{\"bad\":\"magic\"}", "magic": 1},
        {"type": 2, "body": "{\"bad\":\"crc\"}", "crc": 7},
        {"type": 2, "body": "{\"good\":1}"}]}])");
    std::string result;
    ASSERT_TRUE(wait_for("t-2", result));
    EXPECT_EQ(result, R"({"good":1})");
}

TEST_F(TcpResultChannel, WaitsThatEndWithoutAResult)
{
    struct Case {
        const char* what;
        const char* rule;
    };
    // In every case the wait returns false, the result stays empty and no type-4 frame is sent.
    const Case cases[] = {
        {"status 4, then silence", R"({"path": "channel", "frames": [{"type": 1, "body": "4"}]})"},
        {"silent peer", R"({"path": "channel", "channel": "silent"})"},
        {"peer closes after the subscription", R"({"path": "channel", "channel": "close"})"},
        {"unknown message type", R"({"path": "channel", "frames": [{"type": 7, "body": "x"}]})"},
        {"status that is not a number", R"({"path": "channel", "frames": [{"type": 1, "body": "abc"}]})"},
        {"result of another task", R"({"path": "channel", "frames": [{"type": 2, "task_id": "other"}]})"},
        // A declared length beyond the receive buffer is refused before anything is allocated.
        {"oversized frame", R"({"path": "channel", "frames": [{"type": 2, "body": "{}", "length": 4294967295}]})"},
    };
    for (const auto& c : cases) {
        // Resetting between cases clears the last script and its recorded frames.
        standin().reset();
        standin().script(std::string("[") + c.rule + "]");
        std::string result;
        EXPECT_FALSE(wait_for("t-3", result)) << c.what;
        EXPECT_EQ(result, "") << c.what;
        for (const auto& frame : channel_frames()) {
            EXPECT_NE(frame.type, 4) << c.what << ": nothing may be acknowledged";
        }
    }
}

TEST_F(TcpResultChannel, InitRefusesHostNamesAndClosedPorts)
{
    TCPClient client;
    // init refuses a host name, port 0, and a port with no listener. Turning listening back on
    // shows the same port then works.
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
    // The peer resets the connection; without MSG_NOSIGNAL one of these sends would raise SIGPIPE.
    int last = 0;
    // This makes up to 50 sends of 4096 bytes, 10 ms apart, stopping at the first -1, because the
    // reset is not always seen on the first send.
    for (int attempt = 0; attempt < 50 && last != -1; ++attempt) {
        last = client.send_data(std::string(4096, 'x'), TCPMsg::HEART_BEAT);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The failed send returns -1 and the test process keeps running.
    EXPECT_EQ(last, -1);
}
