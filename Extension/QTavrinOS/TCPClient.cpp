/*
 * Follows one task over a framed TCP channel. init connects to a dotted IPv4 address and sets a
 * receive timeout. A heartbeat thread then resends the task id as HEART_BEAT frames, pausing
 * kHeartbeatTicks ticks between them, while wait_recv_task_result reads whole frames with
 * full_recv, drops those with a bad magic or CRC, records status frames and returns on the first
 * TASK_RESULT. send_data serves both threads, so the result path stops the heartbeat before
 * acknowledging. m_stop is the flag shared between the threads.
 */
#include "QTavrinOS/TCPClient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "QTavrinOS/JsonParser.h"
#include "QTavrinOS/Pauses.h"
#include "QTavrinOS/QTavrinLog.h"

namespace Zorvex3 {
namespace {

using QTavrinOS::Pauses;
using TCPMsg::kFrameOverhead;
using TCPMsg::kHeaderSize;

// The number of heartbeat_tick pauses between heartbeats. Splitting the interval into ticks lets a
// stop request take effect after at most one tick.
constexpr int kHeartbeatTicks = 30;
/// Transient send failures tolerated per frame before the frame is given up.
constexpr int kMaxSendRetries = 3;

// Only these errors are retried by send_data. Any other error gives up the frame at once.
bool is_transient_send_error(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS || error == ENOMEM;
}

// Splits a duration for SO_RCVTIMEO; for example, 1500 ms becomes 1 second and 500000
// microseconds.
timeval to_timeval(std::chrono::milliseconds duration)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return timeval{static_cast<time_t>(seconds.count()),
                   static_cast<suseconds_t>(std::chrono::microseconds(duration - seconds).count())};
}

/// True when the body is a JSON object whose string "taskId" names another task.
bool names_other_task(const std::string& body, const std::string& task_id, std::string& other_id)
{
    // A body that is not JSON, or has no string taskId, counts as this task's frame. Only a
    // different id string returns true.
    JsonMsg::JsonParser parser;
    if (!parser.load_json(body.c_str()) || !parser.has_member_string("taskId")) {
        return false;
    }
    other_id = parser.get_string("taskId");
    return other_id != task_id;
}

} // namespace

TCPClient::~TCPClient()
{
    // The heartbeat thread sends on m_sock, so it is joined before the socket is closed.
    stop_heart_thread();
    close_socket();
}

bool TCPClient::init(const char* ip, const unsigned short& port, std::string task_id)
{
    // Clearing m_stop lets a client whose heartbeat was stopped run a new one. Any earlier socket
    // is closed before a new one is made.
    m_stop.store(false);
    m_task_id = std::move(task_id);
    close_socket();

    m_sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_sock < 0) {
        m_sock = -1;
        TAVRIN_LOG(ERROR, "Error: TavrinOS machine create socket error.");
        return false;
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Dotted IPv4 text only: a host name is refused rather than resolved.
    if (ip == nullptr || ::inet_pton(AF_INET, ip, &address.sin_addr) != 1 ||
        ::connect(m_sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        TAVRIN_LOG(ERROR, "connect error.");
        close_socket();
        return false;
    }

    // With this timeout, a silent peer makes recv fail with EAGAIN or EWOULDBLOCK, which ends
    // wait_recv_task_result with false.
    const timeval timeout = to_timeval(Pauses::get().receive_timeout);
    if (::setsockopt(m_sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0) {
        TAVRIN_LOG(ERROR, "Error: TavrinOS client socket setsocketopt SO_RCVTIMEO error.");
        close_socket();
        return false;
    }
    return true;
}

int TCPClient::send_data(const std::string& body, TCPMsg::TcpMsgType type)
{
    // Returns the whole frame's size on success, which callers compare with the body size plus
    // kFrameOverhead, and -1 otherwise.
    const std::string frame = TCPMsg::make_frame(type, body);
    std::size_t sent = 0;
    int retries = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL: a peer that has gone away must not raise SIGPIPE.
        const ssize_t count = ::send(m_sock, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<std::size_t>(count); // a partial send goes on with the rest of the frame
            continue;
        }
        const int error = errno;
        if (count < 0 && error == EINTR) {
            continue;
        }
        TAVRIN_LOG(ERROR, "Error: send data error: ", error, ", send return: ", count,
                   ", need send_size=", frame.size() - sent);
        // The retry count is per call and is not reset by later progress, so a fourth transient
        // failure anywhere in the frame gives up. A zero return gives up at once.
        if (count < 0 && is_transient_send_error(error) && ++retries <= kMaxSendRetries) {
            QTavrinOS::pause_for(Pauses::get().send_retry);
            continue;
        }
        return -1;
    }
    return static_cast<int>(frame.size());
}

void TCPClient::run_heart_thread()
{
    m_heart_thread = std::thread(&TCPClient::heart, this);
}

void TCPClient::stop_heart_thread()
{
    // The flag is set before joining so that the thread's loop and its tick pauses end. After a
    // join the thread is not joinable, so a second call only sets the flag.
    m_stop.store(true);
    if (m_heart_thread.joinable()) {
        QTavrinOS::pause_for(Pauses::get().heartbeat_stop);
        m_heart_thread.join();
    }
}

void TCPClient::heart()
{
    const int expected = static_cast<int>(m_task_id.size() + kFrameOverhead);
    while (!m_stop.load()) {
        try {
            if (m_task_id.empty()) {
                TAVRIN_LOG(ERROR, "Task if empty!");
                break;
            }
            TAVRIN_LOG(INFO, "On heart for task: ", m_task_id);
            const int sent = send_data(m_task_id, TCPMsg::HEART_BEAT);
            if (sent != expected) {
                TAVRIN_LOG(ERROR, "tcp send taskID failed: ", sent, "B, taskid=", m_task_id);
                break;
            }
        } catch (const std::exception&) {
            // An exception does not end the loop: the thread pauses and sends again.
            TAVRIN_LOG(ERROR, "Unknow error.");
        }
        pause_heartbeat();
    }
    TAVRIN_LOG(INFO, "On heart-thread exit.");
}

void TCPClient::pause_heartbeat() const
{
    for (int tick = 0; tick < kHeartbeatTicks && !m_stop.load(); ++tick) {
        QTavrinOS::pause_for(Pauses::get().heartbeat_tick);
    }
}

// Reads exactly one frame into `frame`. It first asks for up to kFrameOverhead bytes, the size of
// a frame with an empty body. Once kHeaderSize bytes are in, the little-endian length at byte 8
// fixes the total and the buffer grows to it. Returns the body length, kRecvFailed on a closed or
// failed socket, or kFrameTooLong.
int TCPClient::full_recv(Socket_t sock, std::vector<char>& frame, int flags)
{
    std::size_t received = 0;
    std::size_t total = 0; // 0 until the length field has arrived
    uint32_t body_length = 0;
    frame.resize(kFrameOverhead);
    std::size_t wanted = kFrameOverhead;
    m_recv_errno = 0;
    for (;;) {
        const ssize_t count = ::recv(sock, frame.data() + received, wanted, flags);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            m_recv_errno = count == 0 ? 0 : errno;
            TAVRIN_LOG(WARNING, "Warn: recv on error_num: ", m_recv_errno);
            return kRecvFailed;
        }
        TAVRIN_LOG(INFO, "On full_recv tmp_recv ", count, " B");
        received += static_cast<std::size_t>(count);
        if (total == 0 && received >= kHeaderSize) {
            body_length = TCPMsg::read_u32_le(frame.data() + 8);
            // The length comes from the peer: bound it before allocating.
            if (body_length > kRecvBufferCapacity - kFrameOverhead) {
                TAVRIN_LOG(ERROR, "Error: frame body of ", body_length, " B exceeds the receive buffer of ",
                           kRecvBufferCapacity, " B");
                return kFrameTooLong;
            }
            // For a 100-byte body the frame is 100 + kFrameOverhead bytes. A 0-length body gives
            // just kFrameOverhead and a return of 0, which the caller treats as no result.
            total = body_length + kFrameOverhead;
            frame.resize(total);
        }
        if (total != 0 && received == total) {
            TAVRIN_LOG(INFO, "Recv full_recv tmp_recv ", count, " B");
            break;
        }
        // Never asks for more than the rest of the current frame, so bytes of a following frame
        // stay in the socket for the next call.
        wanted = (total != 0 ? total : kFrameOverhead) - received;
    }
    TAVRIN_LOG(INFO, "On full_recv total recv ", received, " B, msg-body size=", body_length);
    return static_cast<int>(body_length);
}

bool TCPClient::frame_is_sound(const TCPMsg::TcpMsg& header) const
{
    // The magic is checked before the CRC. A frame failing either check is dropped, and the caller
    // reads the next one.
    if (header.magic != TCPMsg::kMagic) {
        TAVRIN_LOG(ERROR, "Error: wrong frame magic ", header.magic, ", frame dropped");
        return false;
    }
    if (!TCPMsg::verify_msg_crc(header, m_recv_buf.data())) {
        TAVRIN_LOG(ERROR, "Error: frame dropped");
        return false;
    }
    return true;
}

void TCPClient::handle_status(const std::string& body, const std::string& task_id)
{
    // Keeps only the latest status text. States 4 and 35 are logged, but the wait goes on.
    m_status = body;
    TAVRIN_LOG(INFO, "tcp recv status: ", m_status, ", for task:", task_id);
    const unsigned long state = std::stoul(m_status); // a status that is no number ends the wait
    if (state == 4 || state == 35) {
        TAVRIN_LOG(ERROR, "Error: the status for task ", task_id, " is ", state);
    }
}

bool TCPClient::wait_recv_task_result(std::string& result, const std::string& task_id)
{
    // Frames for this task are read until a result arrives, and the result is appended to whatever
    // `result` already holds.
    TAVRIN_LOG(INFO, "recv_msg:", result);
    try {
        for (;;) {
            const int length = full_recv(m_sock, m_recv_buf, 0);
            if (length == kFrameTooLong) {
                // The stream cannot be re-synchronised behind a frame that was not read.
                return false;
            }
            if (length < 1) {
                // No frame, or one without a body: neither can carry the result.
                TAVRIN_LOG(ERROR, "Error: On recv failed: ", m_recv_errno);
                if (m_recv_errno != EAGAIN && m_recv_errno != EWOULDBLOCK) {
                    TAVRIN_LOG(ERROR, "Error: Stop recv result !!!");
                }
                return false;
            }
            const TCPMsg::TcpMsg header = TCPMsg::read_frame_header(m_recv_buf.data());
            if (!frame_is_sound(header)) {
                continue;
            }
            const std::string body(m_recv_buf.data() + kHeaderSize, header.length);
            std::string other_id;
            // A frame naming another task ends the wait with false rather than being skipped.
            if (names_other_task(body, task_id, other_id)) {
                TAVRIN_LOG(INFO, "Wrong taskId: ", other_id);
                return false;
            }
            TAVRIN_LOG(INFO, "tmp recv ", length, " B");
            switch (header.type) {
            case TCPMsg::TASK_STATUS:
                handle_status(body, task_id);
                break;
            case TCPMsg::TASK_RESULT:
                stop_heart_thread(); // the acknowledgement must not overlap a heartbeat send
                result += body;
                TAVRIN_LOG(INFO, " tmp recv result size:", length);
                TAVRIN_LOG(INFO, "recv result-msg for task: ", task_id);
                // A failed acknowledgement is only logged; the result is still returned as
                // received.
                on_got_task_result();
                return true;
            default:
                TAVRIN_LOG(ERROR, "Error: Undef msg type:", header.type);
                return false;
            }
        }
    } catch (const std::exception&) {
        TAVRIN_LOG(ERROR, "Error: unknow error on recv task-result.");
        return false;
    }
}

void TCPClient::on_got_task_result()
{
    const int expected = static_cast<int>(m_task_id.size() + kFrameOverhead);
    const int sent = send_data(m_task_id, TCPMsg::TASK_RESULT_ACK);
    if (sent != expected) {
        TAVRIN_LOG(ERROR, "tcp send task_result_ack failed: ", sent, "B, taskid=", m_task_id);
    }
}

void TCPClient::close_socket()
{
    // The -1 sentinel makes closing repeatable, so the destructor may close a socket that init
    // already closed.
    if (m_sock == -1) {
        return;
    }
    TAVRIN_LOG(INFO, "On close socket : ", m_sock);
    ::close(m_sock);
    m_sock = -1;
}

} // namespace Zorvex3
