// The frame reader of the TCP result channel, fed the bytes a peer sends: they
// go into one end of a socket pair, the peer's side is shut for writing, and
// a wait for the task's result reads the other end. Any byte sequence must
// end the wait (with the result or without) without a crash, a hang or an
// allocation that the bytes did not pay for.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

#include "../FuzzSupport.h"
#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/ResultChannel/TCPClient.h"

namespace {

/// Inputs beyond this size would not fit a socket pair's buffer in one write.
constexpr std::size_t kMaxInput = 64 * 1024;

bool write_all(int fd, const uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void set_pauses_once()
{
    static const bool set = [] {
        // A wait that stalls ends quickly instead of after the designed seconds.
        QTavrinOS::Pauses pauses;
        pauses.receive_timeout = pauses.send_timeout = std::chrono::milliseconds(100);
        QTavrinOS::Pauses::set(pauses.with_waits(std::chrono::milliseconds(0)));
        return true;
    }();
    (void)set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tavrin_fuzz::silence_standard_output();
    set_pauses_once();
    if (size > kMaxInput) {
        return 0;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return 0;
    }
    const int peer = ends[1];
    if (write_all(peer, data, size)) {
        ::shutdown(peer, SHUT_WR);
        Zorvex3::TCPClient client;
        client.attach(ends[0], "fuzz-task");
        std::string result;
        client.wait_recv_task_result(result, "fuzz-task");
    } else {
        ::close(ends[0]);
    }
    ::close(peer);
    return 0;
}
