#pragma once
// Runs the local stand-in of the cloud service for one test: starts it on a
// loopback port pair, scripts it, reads the requests it received, and stops
// it when destroyed.
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tavrin_test {

/// One request as the stand-in received it.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers; ///< in arrival order
    bool chunked = false;
    bool compressed = false; ///< the body arrived as a bzip2 stream
    std::string raw_body;    ///< the bytes as sent (after de-chunking)
    std::string body;        ///< the body after decompression

    /// Values of every header line with this name (case-insensitive).
    std::vector<std::string> header_values(const std::string& name) const;
};

class CloudStandIn {
public:
    /// How the HTTP API is spoken: https uses a self-signed certificate made
    /// for the run, which the client must refuse; the control API below is
    /// then out of reach (it speaks plain HTTP only).
    enum class Scheme { http, https };

    /// Starts the stand-in and waits (at most 60 s) until it listens; throws
    /// std::runtime_error when it does not.
    explicit CloudStandIn(Scheme scheme = Scheme::http);
    ~CloudStandIn();
    CloudStandIn(const CloudStandIn&) = delete;
    CloudStandIn& operator=(const CloudStandIn&) = delete;

    int port() const { return m_port; }
    int channel_port() const { return m_port + 1; }
    /// "http://127.0.0.1:<port>", or "https://..." for Scheme::https.
    std::string base_url() const;

    /// Appends rules given as a JSON list (format in tools/tavrin_standin/README.md).
    void script(const std::string& rules_json) const;
    /// Forgets rules, recorded requests and tasks.
    void reset() const;
    /// Recorded requests, oldest first; only those to `path` when it is not empty.
    std::vector<RecordedRequest> requests(const std::string& path = "") const;
    /// The token the stand-in's log-in endpoints hand out.
    std::string token() const;

    /// One control request; returns the reply body, throws unless the status is 200.
    std::string control(const std::string& method, const std::string& command, const std::string& body = "") const;

private:
    void stop();

    Scheme m_scheme;
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_port = 0;
};

/// The bytes as the hex text that the rules' "reply_hex" and "body_hex" take.
std::string hex_of(const std::string& bytes);

} // namespace tavrin_test
