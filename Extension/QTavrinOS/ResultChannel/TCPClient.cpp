#include "QTavrinOS/ResultChannel/TCPClient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "QTavrinOS/Common/Interruption.h"
#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/ResultChannel/TaskStatus.h"
#include "QTavrinOS/Transport/JsonParser.h"

namespace Zorvex3 {
namespace {

using Clock = std::chrono::steady_clock;
using QTavrinOS::Pauses;
using TCPMsg::kFrameOverhead;
using TCPMsg::kHeaderSize;

constexpr int kHeartbeatTicks = 30;
/// Transient send failures tolerated per frame before the frame is given up.
constexpr int kMaxSendRetries = 3;
/// The receive buffer grows by at least this much at a time, and at most
/// doubles: its size follows the bytes that arrived, not the length a peer
/// declares.
constexpr std::size_t kReceiveChunk = std::size_t{64} * 1024;

bool is_transient_send_error(int error)
{
    return error == ENOBUFS || error == ENOMEM;
}

bool is_retry_later(int error)
{
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

timeval to_timeval(std::chrono::milliseconds duration)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return timeval{static_cast<time_t>(seconds.count()),
                   static_cast<suseconds_t>(std::chrono::microseconds(duration - seconds).count())};
}

enum class Readiness { ready, timed_out, stopped };

/// Waits until the socket is ready for `events` or the deadline passes, in
/// slices of at most kInterruptCheckInterval; `go_on` is asked before every
/// slice and ends the wait when it answers false. An error or a hang-up on
/// the socket counts as ready: the next call on it reports it.
template <typename GoOn> Readiness wait_ready(int sock, short events, Clock::time_point deadline, GoOn&& go_on)
{
    for (;;) {
        if (!go_on()) {
            return Readiness::stopped;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return Readiness::timed_out;
        }
        pollfd socket_state{sock, events, 0};
        const int slice = static_cast<int>(std::min(left, QTavrinOS::kInterruptCheckInterval).count());
        const int ready = ::poll(&socket_state, 1, slice);
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return Readiness::ready;
        }
    }
}

/// True when the body is a JSON object whose string "taskId" names another task.
bool names_other_task(const std::string& body, const std::string& task_id, std::string& other_id)
{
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
    stop_heart_thread();
    close_socket();
}

bool TCPClient::init(const char* ip, const unsigned short& port, std::string task_id)
{
    m_stop.store(false);
    m_task_id = std::move(task_id);
    close_socket();

    m_sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_sock < 0) {
        m_sock = -1;
        TAVRIN_LOG(ERROR, "Error: TavrinOS machine create socket error.");
        return false;
    }
    if (!connect_within_timeout(ip, port)) {
        TAVRIN_LOG(ERROR, "connect error.");
        close_socket();
        return false;
    }

    const timeval timeout = to_timeval(Pauses::get().receive_timeout);
    if (::setsockopt(m_sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0) {
        TAVRIN_LOG(ERROR, "Error: TavrinOS client socket setsocketopt SO_RCVTIMEO error.");
        close_socket();
        return false;
    }
    return true;
}

bool TCPClient::connect_within_timeout(const char* ip, unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Dotted IPv4 text only: a host name is refused rather than resolved.
    if (ip == nullptr || ::inet_pton(AF_INET, ip, &address.sin_addr) != 1) {
        return false;
    }
    // Connected without blocking, so that a host that never answers costs at
    // most the transfer time-out and the caller can interrupt the wait.
    const int flags = ::fcntl(m_sock, F_GETFL);
    if (flags < 0 || ::fcntl(m_sock, F_SETFL, flags | O_NONBLOCK) != 0) {
        return false;
    }
    bool connected = ::connect(m_sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (!connected && errno == EINPROGRESS) {
        const auto deadline = Clock::now() + Pauses::get().transfer_timeout;
        if (wait_ready(m_sock, POLLOUT, deadline, [this] { return may_go_on(Waiter::caller); }) == Readiness::ready) {
            int error = 0;
            socklen_t size = sizeof(error);
            connected = ::getsockopt(m_sock, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
    }
    return connected && ::fcntl(m_sock, F_SETFL, flags) == 0;
}

void TCPClient::attach(Socket_t connected, std::string task_id)
{
    close_socket();
    m_stop.store(false);
    m_task_id = std::move(task_id);
    m_sock = connected;
}

bool TCPClient::may_go_on(Waiter waiter) const
{
    if (waiter == Waiter::heartbeat) {
        return !m_stop.load();
    }
    QTavrinOS::throw_if_interrupted();
    return true;
}

int TCPClient::send_data(const std::string& body, TCPMsg::TcpMsgType type)
{
    return send_frame(TCPMsg::make_frame(type, body), Waiter::caller);
}

int TCPClient::send_frame(const std::string& frame, Waiter waiter)
{
    if (m_sock < 0) {
        TAVRIN_LOG(ERROR, "Error: send data error: ", EBADF, ", send return: ", -1, ", need send_size=", frame.size());
        return -1;
    }
    std::size_t sent = 0;
    int retries = 0;
    auto deadline = Clock::now() + Pauses::get().send_timeout;
    while (sent < frame.size()) {
        const Readiness readiness = wait_ready(m_sock, POLLOUT, deadline, [&] { return may_go_on(waiter); });
        if (readiness == Readiness::stopped) {
            return -1;
        }
        if (readiness == Readiness::timed_out) {
            // The peer has stopped reading: a send that waited longer could hold a join for ever.
            TAVRIN_LOG(ERROR, "Error: send data error: ", ETIMEDOUT, ", send return: ", 0,
                       ", need send_size=", frame.size() - sent);
            return -1;
        }
        // MSG_NOSIGNAL: a peer that has gone away must not raise SIGPIPE.
        const ssize_t count = ::send(m_sock, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            sent += static_cast<std::size_t>(count); // a partial send goes on with the rest of the frame
            deadline = Clock::now() + Pauses::get().send_timeout;
            continue;
        }
        const int error = errno;
        if (count < 0 && is_retry_later(error)) {
            continue;
        }
        TAVRIN_LOG(ERROR, "Error: send data error: ", error, ", send return: ", count,
                   ", need send_size=", frame.size() - sent);
        if (count < 0 && is_transient_send_error(error) && ++retries <= kMaxSendRetries) {
            if (waiter == Waiter::caller) {
                QTavrinOS::pause_for(Pauses::get().send_retry);
            } else {
                QTavrinOS::sleep_for(Pauses::get().send_retry);
            }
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

void TCPClient::request_stop()
{
    {
        std::lock_guard<std::mutex> lock(m_stop_mutex);
        m_stop.store(true);
    }
    m_stop_wake.notify_all();
}

void TCPClient::stop_heart_thread()
{
    request_stop();
    if (m_heart_thread.joinable()) {
        QTavrinOS::sleep_for(Pauses::get().heartbeat_stop);
        m_heart_thread.join();
    }
}

void TCPClient::heart()
{
    const std::string frame = TCPMsg::make_frame(TCPMsg::HEART_BEAT, m_task_id);
    while (!m_stop.load()) {
        try {
            if (m_task_id.empty()) {
                TAVRIN_LOG(ERROR, "Task if empty!");
                break;
            }
            TAVRIN_LOG(INFO, "On heart for task: ", m_task_id);
            const int sent = send_frame(frame, Waiter::heartbeat);
            if (sent != static_cast<int>(frame.size())) {
                TAVRIN_LOG(ERROR, "tcp send taskID failed: ", sent, "B, taskid=", m_task_id);
                break;
            }
        } catch (const std::exception&) {
            TAVRIN_LOG(ERROR, "Unknow error.");
        }
        pause_heartbeat();
    }
    TAVRIN_LOG(INFO, "On heart-thread exit.");
}

void TCPClient::pause_heartbeat()
{
    // One wait that the stop ends at once: a synchronous run must not sit out
    // the rest of a heartbeat period before it can return.
    const auto period = kHeartbeatTicks * Pauses::get().heartbeat_tick;
    std::unique_lock<std::mutex> lock(m_stop_mutex);
    m_stop_wake.wait_for(lock, period, [this] { return m_stop.load(); });
}

int TCPClient::full_recv(Socket_t sock, std::vector<char>& frame, int flags)
{
    std::size_t received = 0;
    std::size_t total = 0; // 0 until the length field has arrived
    uint32_t body_length = 0;
    frame.resize(kFrameOverhead);
    m_recv_errno = 0;
    // Silence before the first byte ends the wait; once a frame has begun, it
    // has the same time to arrive whole, however its bytes trickle in.
    auto deadline = Clock::now() + Pauses::get().receive_timeout;
    for (;;) {
        if (wait_ready(sock, POLLIN, deadline, [this] { return may_go_on(Waiter::caller); }) != Readiness::ready) {
            m_recv_errno = received == 0 ? EAGAIN : ETIMEDOUT;
            if (received != 0) {
                TAVRIN_LOG(ERROR, "Error: frame incomplete after ", received, " B within the receive time-out");
            }
            TAVRIN_LOG(WARNING, "Warn: recv on error_num: ", m_recv_errno);
            return kRecvFailed;
        }
        const ssize_t count = ::recv(sock, frame.data() + received, frame.size() - received, flags | MSG_DONTWAIT);
        if (count < 0 && is_retry_later(errno)) {
            continue;
        }
        if (count <= 0) {
            m_recv_errno = count == 0 ? 0 : errno;
            TAVRIN_LOG(WARNING, "Warn: recv on error_num: ", m_recv_errno);
            return kRecvFailed;
        }
        TAVRIN_LOG(INFO, "On full_recv tmp_recv ", count, " B");
        if (received == 0) {
            deadline = Clock::now() + Pauses::get().receive_timeout;
        }
        received += static_cast<std::size_t>(count);
        if (total == 0 && received >= kHeaderSize) {
            body_length = TCPMsg::read_u32_le(frame.data() + 8);
            // The length comes from the peer: bound it before anything grows.
            if (body_length > kRecvBufferCapacity - kFrameOverhead) {
                TAVRIN_LOG(ERROR, "Error: frame body of ", body_length, " B exceeds the receive buffer of ",
                           kRecvBufferCapacity, " B");
                return kFrameTooLong;
            }
            total = body_length + kFrameOverhead;
        }
        if (total != 0 && received == total) {
            TAVRIN_LOG(INFO, "Recv full_recv tmp_recv ", count, " B");
            break;
        }
        if (total != 0 && received == frame.size()) {
            frame.resize(std::min(total, std::max(frame.size() * 2, kReceiveChunk)));
        }
    }
    TAVRIN_LOG(INFO, "On full_recv total recv ", received, " B, msg-body size=", body_length);
    return static_cast<int>(body_length);
}

bool TCPClient::frame_is_sound(const TCPMsg::TcpMsg& header) const
{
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

bool TCPClient::handle_status(const std::string& body, const std::string& task_id, bool& running)
{
    m_status = body;
    TAVRIN_LOG(INFO, "tcp recv status: ", m_status, ", for task:", task_id);
    long state = 0;
    if (!QTavrinOS::leading_state_number(m_status, state)) {
        return false;
    }
    if (state == 4 || state == 35) {
        TAVRIN_LOG(ERROR, "Error: the status for task ", task_id, " is ", state);
    }
    running = QTavrinOS::task_phase(m_status) == QTavrinOS::TaskPhase::running;
    return true;
}

bool TCPClient::wait_recv_task_result(std::string& result, const std::string& task_id)
{
    TAVRIN_LOG(INFO, "recv_msg:", result);
    int idle_frames = 0;
    // Counts a frame that carries nothing for the wait; false once there were too many.
    const auto idle_frame_allowed = [&idle_frames] {
        if (++idle_frames < kMaxIdleFrames) {
            return true;
        }
        TAVRIN_LOG(ERROR, "Error: ", idle_frames, " frames without use on the result channel, the wait is given up");
        return false;
    };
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
                if (!idle_frame_allowed()) {
                    return false;
                }
                continue;
            }
            const std::string body(m_recv_buf.data() + kHeaderSize, header.length);
            std::string other_id;
            if (names_other_task(body, task_id, other_id)) {
                TAVRIN_LOG(INFO, "Wrong taskId: ", other_id);
                return false;
            }
            TAVRIN_LOG(INFO, "tmp recv ", length, " B");
            switch (header.type) {
            case TCPMsg::TASK_STATUS: {
                bool running = false;
                if (!handle_status(body, task_id, running)) {
                    TAVRIN_LOG(ERROR, "Error: unknow error on recv task-result.");
                    return false;
                }
                // The status of a running task keeps the wait alive; any other
                // announces a result or a failure that may never come.
                if (!running && !idle_frame_allowed()) {
                    return false;
                }
                break;
            }
            case TCPMsg::TASK_RESULT:
                stop_heart_thread(); // the acknowledgement must not overlap a heartbeat send
                result += body;
                TAVRIN_LOG(INFO, " tmp recv result size:", length);
                TAVRIN_LOG(INFO, "recv result-msg for task: ", task_id);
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

bool wait_for_task_result(const char* ip, unsigned short port, const std::string& task_id, std::string& result)
{
    TCPClient client;
    if (!client.init(ip, port, task_id)) {
        return false;
    }
    const int subscription = client.send_data(task_id, TCPMsg::HEART_BEAT);
    if (subscription != static_cast<int>(task_id.size() + kFrameOverhead)) {
        return false;
    }
    client.run_heart_thread();
    const bool received = client.wait_recv_task_result(result, task_id);
    client.stop_heart_thread();
    return received;
}

void TCPClient::close_socket()
{
    if (m_sock == -1) {
        return;
    }
    TAVRIN_LOG(INFO, "On close socket : ", m_sock);
    ::close(m_sock);
    m_sock = -1;
}

} // namespace Zorvex3
