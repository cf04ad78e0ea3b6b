#pragma once
// The client side of the TCP result channel: one connection per wait for one
// task. It subscribes with the task id, keeps a heartbeat thread sending the
// task id, receives frames until the task's result frame arrives and
// acknowledges it.
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "QTavrinOS/TCPMsg.h"

namespace Zorvex3 {

using Socket_t = int;

class TCPClient {
public:
    /// The largest frame (header, body and check value) the client accepts.
    static constexpr std::size_t kRecvBufferCapacity = std::size_t{512} * 1024 * 1024;

    /// What full_recv returns instead of a body length.
    static constexpr int kRecvFailed = -1;   ///< peer closed, receive failed or timed out
    static constexpr int kFrameTooLong = -2; ///< declared length beyond kRecvBufferCapacity

    TCPClient() = default;
    ~TCPClient();
    TCPClient(const TCPClient&) = delete;
    TCPClient& operator=(const TCPClient&) = delete;

    /// Connects to a dotted IPv4 address (no name resolution) and sets the
    /// receive time-out. False, with the socket closed, on any failure.
    bool init(const char* ip, const unsigned short& port, std::string task_id);

    /// Sends `body` as one whole frame of `type`. Returns the frame size on
    /// success, -1 when the frame could not be sent completely.
    int send_data(const std::string& body, TCPMsg::TcpMsgType type);

    void run_heart_thread();
    /// Stops and joins the heartbeat thread; harmless when none runs.
    void stop_heart_thread();

    /// Receives one whole frame into `frame` (resized to exactly the frame).
    /// Returns the body length, kRecvFailed or kFrameTooLong.
    int full_recv(Socket_t sock, std::vector<char>& frame, int flags);

    /// Receives frames until the result frame of `task_id` arrives: its body is
    /// appended to `result`, the result is acknowledged and true returned.
    /// False on a closed or silent peer, a frame without a body, another
    /// task's result, a status that is not a number, an unknown message type
    /// or an oversized frame.
    bool wait_recv_task_result(std::string& result, const std::string& task_id);

    /// Acknowledges the result frame with the task id.
    void on_got_task_result();

    void close_socket();

    /// Body of the last status frame.
    const std::string& status() const { return m_status; }

private:
    void heart();
    void pause_heartbeat() const;
    /// Magic and check value; a frame that fails is reported and dropped.
    bool frame_is_sound(const TCPMsg::TcpMsg& header) const;
    void handle_status(const std::string& body, const std::string& task_id);

    Socket_t m_sock = -1;
    std::string m_task_id;
    std::thread m_heart_thread;
    std::atomic<bool> m_stop{false};
    std::string m_status;
    std::vector<char> m_recv_buf; ///< grows to the largest frame received
    int m_recv_errno = 0;         ///< errno of the receive that failed the last frame, else 0
};

} // namespace Zorvex3
