#include "support/CloudStandIn.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <rapidjson/document.h>

#include "support/TestSupport.h"

// Declared so that posix_spawn can hand the test process's own environment to the child.
extern char** environ;

namespace tavrin_test {

namespace {

// Bounds, not pauses: generous, so that a loaded machine (a parallel build
// beside the tests) does not fail a test that would pass.
constexpr auto start_timeout = std::chrono::seconds(60);
// How long stop() waits after SIGTERM before it sends SIGKILL.
constexpr auto stop_timeout = std::chrono::seconds(10);
constexpr int control_timeout_s = 60;

/// Reads one line from the child's standard output within the start time-out.
std::string read_start_line(int fd)
{
    // The deadline is fixed once, so all reads of the line together share the 60 s rather than
    // each read getting its own.
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    std::string line;
    // Loops until the text read so far ends in a newline; any bytes after the newline from the
    // same read stay in the returned line.
    while (line.empty() || line.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        // poll returns 0 on time-out and a negative value on error; both count as not starting in
        // time.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("the cloud stand-in did not start in time");
        }
        char piece[256];
        const ssize_t n = read(fd, piece, sizeof piece);
        // A read of 0 means the child closed its standard output, which happens when it exits.
        if (n <= 0) {
            throw std::runtime_error("the cloud stand-in exited before listening");
        }
        line.append(piece, static_cast<size_t>(n));
    }
    return line;
}

// Owns one TCP descriptor and closes it once on destruction; copying is deleted for that reason.
// The descriptor is negative when socket() failed, which callers must check.
class Socket {
public:
    Socket() : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Socket()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

std::string http_exchange(int port, const std::string& request)
{
    Socket connection;
    if (connection.fd() < 0) {
        throw std::runtime_error("no socket for the stand-in's control API");
    }
    timeval timeout{control_timeout_s, 0};
    setsockopt(connection.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(connection.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(connection.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot reach the stand-in's control API");
    }
    for (size_t sent = 0; sent < request.size();) {
        // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE; send may write only part
        // of the request, so the loop advances by what it sent.
        const ssize_t n = send(connection.fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            throw std::runtime_error("cannot send to the stand-in's control API");
        }
        sent += static_cast<size_t>(n);
    }
    std::string reply;
    char piece[65536];
    // Reads until the peer closes the connection (recv returns 0), which the "Connection: close"
    // header in every control request asks for; a receive time-out gives a negative result and
    // throws.
    for (;;) {
        const ssize_t n = recv(connection.fd(), piece, sizeof piece, 0);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            throw std::runtime_error("no reply from the stand-in's control API");
        }
        reply.append(piece, static_cast<size_t>(n));
    }
    return reply;
}

// Gives an empty string when the member is missing or not a string; the explicit length keeps
// embedded NUL bytes.
std::string member_text(const rapidjson::Value& object, const char* name)
{
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsString()
               ? std::string(found->value.GetString(), found->value.GetStringLength())
               : std::string();
}

// Gives false when the member is missing or not a bool.
bool member_flag(const rapidjson::Value& object, const char* name)
{
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsBool() && found->value.GetBool();
}

/// The raw body travels one character per byte (latin-1): map back to bytes.
std::string latin1_to_bytes(const std::string& utf8)
{
    std::string bytes;
    bytes.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Each code point below 256 takes at most two UTF-8 bytes: for example C3 A9 gives ((0xC3
        // & 0x1F) << 6) | (0xA9 & 0x3F) = 0xE9. A lead byte at the very end is kept as it is.
        if (c < 0x80 || i + 1 >= utf8.size()) {
            bytes.push_back(static_cast<char>(c));
        } else {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            bytes.push_back(static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F)));
        }
    }
    return bytes;
}

// Missing fields become empty strings or false, and header entries that are not two-string arrays
// are skipped.
RecordedRequest to_request(const rapidjson::Value& entry)
{
    RecordedRequest request;
    request.method = member_text(entry, "method");
    request.path = member_text(entry, "path");
    request.chunked = member_flag(entry, "chunked");
    request.compressed = member_flag(entry, "compressed");
    request.raw_body = latin1_to_bytes(member_text(entry, "raw_body"));
    request.body = member_text(entry, "body");
    const auto headers = entry.FindMember("headers");
    if (headers != entry.MemberEnd() && headers->value.IsArray()) {
        for (const auto& pair : headers->value.GetArray()) {
            if (pair.IsArray() && pair.Size() == 2 && pair[0].IsString() && pair[1].IsString()) {
                request.headers.emplace_back(pair[0].GetString(), pair[1].GetString());
            }
        }
    }
    return request;
}

std::string url_encoded(const std::string& text)
{
    // Percent-encodes every byte except letters, digits and "/_-.", so "a b" becomes "a%20b".
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text) {
        if (isalnum(c) || c == '/' || c == '_' || c == '-' || c == '.') {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

} // namespace

std::vector<std::string> RecordedRequest::header_values(const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& [header, value] : headers) {
        // Compares names case-insensitively and keeps the headers' arrival order.
        if (strcasecmp(header.c_str(), name.c_str()) == 0) {
            values.push_back(value);
        }
    }
    return values;
}

CloudStandIn::CloudStandIn(Scheme scheme) : m_scheme(scheme)
{
    // The child's standard output becomes the write end; the parent closes its own write end after
    // spawning, so a read sees end-of-file once the child exits.
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        throw std::runtime_error("no pipe for the cloud stand-in");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    const std::string python = python_executable();
    const std::string server = source_dir() + "/tools/tavrin_standin/server.py";
    // Port 0 lets the server choose a free port, which it reports in its start line.
    std::vector<std::string> arguments = {python, server, "--host", "127.0.0.1", "--port", "0"};
    if (scheme == Scheme::https) {
        arguments.push_back("--tls");
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // posix_spawn does not search PATH, so python_executable() has to give a usable path.
    const int spawned = posix_spawn(&m_pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    m_stdout = pipe_ends[0];
    // With m_pid at -1, stop() only closes the pipe.
    if (spawned != 0) {
        m_pid = -1;
        stop();
        throw std::runtime_error("cannot start the cloud stand-in");
    }
    try {
        const std::string line = read_start_line(m_stdout);
        if (line.rfind("LISTENING ", 0) != 0) {
            throw std::runtime_error("unexpected start line of the cloud stand-in: " + line);
        }
        // substr(10) skips the 10 characters of "LISTENING "; for "LISTENING 41235\n", stoi stops
        // at the newline and gives 41235.
        m_port = std::stoi(line.substr(10));
    } catch (...) {
        stop();
        throw;
    }
}

CloudStandIn::~CloudStandIn()
{
    stop();
}

void CloudStandIn::stop()
{
    // Resetting both members to -1 lets stop() run twice without effect, as a failed constructor
    // followed by nothing else, or the destructor, may need.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + stop_timeout;
        int status = 0;
        // Checks every 5 ms without blocking; past the deadline a blocking waitpid after SIGKILL
        // reaps the child, so no zombie is left.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = -1;
    }
    if (m_stdout >= 0) {
        close(m_stdout);
        m_stdout = -1;
    }
}

std::string CloudStandIn::base_url() const
{
    return (m_scheme == Scheme::https ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(m_port);
}

std::string CloudStandIn::control(const std::string& method, const std::string& command, const std::string& body) const
{
    if (m_scheme != Scheme::http) {
        throw std::logic_error("the stand-in's control API speaks plain HTTP only");
    }
    // Content-Length is sent even for a GET with an empty body.
    const std::string request = method + " /__standin/" + command + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                body;
    const std::string reply = http_exchange(m_port, request);
    const auto header_end = reply.find("\r\n\r\n");
    // Only the first 12 bytes are checked, so a 200 status under HTTP/1.1 or HTTP/1.0 is accepted.
    if (reply.compare(0, 12, "HTTP/1.1 200") != 0 && reply.compare(0, 12, "HTTP/1.0 200") != 0) {
        throw std::runtime_error("stand-in control request " + command + " failed: " + reply);
    }
    // The body is everything after the first blank line, and empty when there is none; it is not
    // de-chunked.
    return header_end == std::string::npos ? std::string() : reply.substr(header_end + 4);
}

void CloudStandIn::script(const std::string& rules_json) const
{
    control("POST", "script", rules_json);
}

void CloudStandIn::reset() const
{
    control("POST", "reset", "{}");
}

std::vector<RecordedRequest> CloudStandIn::requests(const std::string& path) const
{
    const std::string text = control("GET", path.empty() ? "requests" : "requests?path=" + url_encoded(path));
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    // Throws unless the reply parses as a JSON array.
    if (doc.HasParseError() || !doc.IsArray()) {
        throw std::runtime_error("the stand-in's request list is not a JSON array");
    }
    std::vector<RecordedRequest> requests;
    for (const auto& entry : doc.GetArray()) {
        requests.push_back(to_request(entry));
    }
    return requests;
}

std::string CloudStandIn::token() const
{
    const std::string text = control("GET", "token");
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    // Empty when the reply is not an object or has no string "token".
    return doc.IsObject() ? member_text(doc, "token") : std::string();
}

// Two lowercase hex digits per byte: "\x0f\xa0" gives "0fa0".
std::string hex_of(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

} // namespace tavrin_test
