#pragma once
// The client side of the TCP result channel: one connection per wait for one
// task. It subscribes with the task id, keeps a heartbeat thread sending the
// task id, receives frames until the task's result frame arrives and
// acknowledges it.
//
// Every wait of the caller's thread (connecting, sending, receiving) runs in
// short slices that ask the interrupt check (Interruption.h); the heartbeat
// thread's waits end instead when the heartbeat is stopped, its pause between
// two heartbeats at once.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QTavrinOS/ResultChannel/TCPMsg.h"

namespace Zorvex3 {

using Socket_t = int;

class TCPClient {
public:
    /// The largest frame (header, body and check value) the client accepts.
    static constexpr std::size_t kRecvBufferCapacity = std::size_t{512} * 1024 * 1024;
    /// Frames in a row that carry nothing for the wait (a wrong magic or
    /// check value, the status of a task that is not running) after which the
    /// channel is given up: a peer that sends only those must not hold the
    /// caller for ever.
    static constexpr int kMaxIdleFrames = 3;

    /// What full_recv returns instead of a body length.
    static constexpr int kRecvFailed = -1;   ///< peer closed, receive failed, silent or too slow
    static constexpr int kFrameTooLong = -2; ///< declared length beyond kRecvBufferCapacity

    TCPClient() = default;
    ~TCPClient();
    TCPClient(const TCPClient&) = delete;
    TCPClient& operator=(const TCPClient&) = delete;

    /// Connects to a dotted IPv4 address (no name resolution) within the
    /// transfer time-out and sets the receive time-out. False, with the
    /// socket closed, on any failure.
    bool init(const char* ip, const unsigned short& port, std::string task_id);

    /// Serves the task on a socket connected by other means (one end of a
    /// socket pair in tests and fuzzing); the client owns it from now on.
    void attach(Socket_t connected, std::string task_id);

    /// Sends `body` as one whole frame of `type`, finishing partial sends.
    /// Returns the frame size on success, -1 when the frame could not be sent
    /// completely (the peer took none of it for the send time-out, or failed).
    int send_data(const std::string& body, TCPMsg::TcpMsgType type);

    void run_heart_thread();
    /// Stops the heartbeat, which wakes at once from its pause, and joins its
    /// thread after the designed grace (Pauses::heartbeat_stop); harmless when
    /// none runs. Never throws, so destructors may call it.
    void stop_heart_thread();

    /// Receives one whole frame into `frame` (resized to exactly the frame):
    /// its first byte within the receive time-out, the whole frame within the
    /// receive time-out from its first byte. Returns the body length,
    /// kRecvFailed or kFrameTooLong.
    int full_recv(Socket_t sock, std::vector<char>& frame, int flags);

    /// Receives frames until the result frame of `task_id` arrives: its body is
    /// appended to `result`, the result is acknowledged and true returned.
    /// False on a closed, silent or too slow peer, a frame without a body,
    /// another task's result, a status that is not a number, an unknown
    /// message type, an oversized frame, or kMaxIdleFrames idle frames.
    bool wait_recv_task_result(std::string& result, const std::string& task_id);

    /// Acknowledges the result frame with the task id.
    void on_got_task_result();

    void close_socket();

    /// Body of the last status frame.
    const std::string& status() const { return m_status; }

private:
    /// The thread that waits: the caller's, which the interrupt check may
    /// stop, or the heartbeat's, which the stop flag ends.
    enum class Waiter { caller, heartbeat };

    void heart();
    /// Sleeps the heartbeat period, or until the heartbeat is stopped.
    void pause_heartbeat();
    void request_stop();
    /// Asked before every slice of a wait: false ends the wait; on the
    /// caller's thread it throws CallInterrupted when the caller asks to stop.
    bool may_go_on(Waiter waiter) const;
    /// Sends the whole frame; the frame size, or -1.
    int send_frame(const std::string& frame, Waiter waiter);
    bool connect_within_timeout(const char* ip, unsigned short port);
    /// Magic and check value; a frame that fails is reported and dropped.
    bool frame_is_sound(const TCPMsg::TcpMsg& header) const;
    /// False when the status is no number (the wait ends); `running` tells
    /// whether it names a task that is still going.
    bool handle_status(const std::string& body, const std::string& task_id, bool& running);

    Socket_t m_sock = -1;
    std::string m_task_id;
    std::thread m_heart_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_stop_mutex;             ///< set m_stop to true under it, so that a pause cannot miss the wake
    std::condition_variable m_stop_wake; ///< wakes the heartbeat's pause when it is stopped
    std::string m_status;
    std::vector<char> m_recv_buf; ///< grows with the bytes of the largest frame received
    int m_recv_errno = 0;         ///< errno of the receive that failed the last frame, else 0
};

/// One wait for the result of `task_id` on the result channel at `ip`:`port`,
/// as every caller drives it: connect, subscribe, keep the heartbeat running
/// during the wait, stop it. True with the result message appended to
/// `result`; false when the channel cannot be reached, the subscription does
/// not go out whole, or the wait ends without a result.
bool wait_for_task_result(const char* ip, unsigned short port, const std::string& task_id, std::string& result);

} // namespace Zorvex3
