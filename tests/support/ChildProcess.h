#pragma once
// A forked child that runs a body and talks to the test through two pipes, for
// tests that need processes of their own (shared tables, fatal signals). Every
// wait is bounded; a child still running at the end is killed.
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrin_test {

class ChildProcess {
public:
    /// The child's end of the pipes.
    class Channel {
    public:
        Channel(int to_parent, int from_parent) : m_to_parent(to_parent), m_from_parent(from_parent) {}
        /// Sends one line to the test.
        void send(const std::string& line) const
        {
            const std::string text = line + "\n";
            [[maybe_unused]] const ssize_t written = ::write(m_to_parent, text.data(), text.size());
        }
        /// Waits for the next line from the test (empty when the test went away).
        std::string receive() const { return read_line(m_from_parent, std::chrono::seconds(30)); }

    private:
        int m_to_parent;
        int m_from_parent;
    };

    /// Forks; the child runs `body` and ends with status 0, or 99 when the body throws.
    explicit ChildProcess(const std::function<void(Channel&)>& body)
    {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            Channel channel(up[1], down[0]);
            int status = 0;
            try {
                body(channel);
            } catch (const std::exception& error) {
                channel.send(std::string("exception: ") + error.what());
                status = 99;
            }
            ::_exit(status);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_from_child = up[0];
        m_to_child = down[1];
    }

    ~ChildProcess()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_from_child);
        ::close(m_to_child);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }

    /// The child's next line; empty when it sent none within `limit`.
    std::string receive(std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        return read_line(m_from_child, limit);
    }
    void send(const std::string& line) const
    {
        const std::string text = line + "\n";
        [[maybe_unused]] const ssize_t written = ::write(m_to_child, text.data(), text.size());
    }

    /// The child's wait status; -1 when it did not end within `limit` (it is then killed).
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                m_reaped = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_reaped = true;
        return status;
    }

    /// True when the wait status is a normal exit with status 0.
    static bool succeeded(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

private:
    static std::string read_line(int fd, std::chrono::milliseconds limit)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return line;
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return line;
            char c = 0;
            if (::read(fd, &c, 1) != 1 || c == '\n')
                return line;
            line += c;
        }
    }

    pid_t m_pid = -1;
    int m_from_child = -1;
    int m_to_child = -1;
    bool m_reaped = false;
};

} // namespace tavrin_test
