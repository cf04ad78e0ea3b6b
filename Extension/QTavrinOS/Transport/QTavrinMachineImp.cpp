#include "QTavrinOS/Transport/QTavrinMachineImp.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>

#include <curl/curl.h>
#include <rapidjson/document.h>

#include "QTavrinOS/Common/Interruption.h"
#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Transport/HttpCompression.h"
#include "QTavrinOS/Transport/LargeReplyMemory.h"
#include "QTavrinOS/Transport/StrictJson.h"
#include "Utils/ErrorReport.h"

namespace QTavrinOS {

namespace {

// --- base URL -----------------------------------------------------------------

/// The base URL split into the result channel's host and port, or why it
/// cannot be: `problem` names what is wrong, `logged` is the log line's text.
struct BaseUrlParts {
    std::string host;
    std::uint16_t port = 0;
    std::string problem;
    const char* logged = "";
};

/// The text between the first "//" and the last ':'; empty when either is
/// missing or they are in the wrong order.
std::string host_of(const std::string& url)
{
    const auto slashes = url.find("//");
    const auto colon = url.rfind(':');
    if (slashes == std::string::npos || colon == std::string::npos || colon < slashes + 2) {
        return {};
    }
    return url.substr(slashes + 2, colon - slashes - 2);
}

/// Reads the decimal port that opens `text` (a path may follow it, blanks and
/// a '+' may precede it). False for a text that opens with no digit; a value
/// over 65535 gives `out_of_range` instead, as it would wrap to another port.
bool read_port(const std::string& text, std::uint16_t& port, bool& out_of_range)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
        return false;
    }
    unsigned long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = std::min(value * 10 + static_cast<unsigned long>(text[i] - '0'), 65536UL);
    }
    out_of_range = value > std::numeric_limits<std::uint16_t>::max();
    port = out_of_range ? 0 : static_cast<std::uint16_t>(value);
    return true;
}

/// The schemes the client speaks, in libcurl's spelling of a protocol list.
const char* const kSpokenProtocols = "http,https";

/// False for a URL that names a scheme ("name://") other than http or https
/// in any case; a URL that names none is left to the host and port checks.
bool names_spoken_scheme(const std::string& url, std::string& scheme)
{
    const auto end = url.find("://");
    if (end == std::string::npos) {
        return true;
    }
    scheme = url.substr(0, end);
    std::string lower = scheme;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "http" || lower == "https";
}

BaseUrlParts split_base_url(const std::string& url)
{
    BaseUrlParts parts;
    const auto colon = url.rfind(':');
    const std::string port_text = colon == std::string::npos ? url : url.substr(colon + 1);
    bool out_of_range = false;
    std::string scheme;
    if (url.empty()) {
        parts.problem = "it is empty";
        parts.logged = "invalid port";
    } else if (!names_spoken_scheme(url, scheme)) {
        // libcurl would speak whatever the URL names (files, mail, directories).
        parts.problem = "its scheme \"" + scheme + "\" is not http or https";
        parts.logged = "invalid scheme";
    } else if (port_text.empty()) {
        parts.problem = "nothing follows its last ':'";
        parts.logged = "invalid port";
    } else if (!read_port(port_text, parts.port, out_of_range)) {
        // "http://host" keeps only its scheme's ':', before the "//".
        parts.problem = port_text.rfind("//", 0) == 0 ? "it has no port" : "its port is not a number";
        parts.logged = "invalid port";
    } else if (out_of_range) {
        parts.problem = "its port is beyond 65535";
        parts.logged = "invalid port";
    } else if ((parts.host = host_of(url)).empty()) {
        parts.problem = "it has no host";
        parts.logged = "invalid ip";
    }
    return parts;
}

// --- request text -------------------------------------------------------------

/// The body with "TavrinOSMachineFlag": true appended as its last member, or
/// false when the body is not a JSON object.
bool append_flag_member(const std::string& body, std::string& request)
{
    rapidjson::Document doc;
    strict_json::ParseFailure failure;
    if (!strict_json::read(body.data(), body.size(), doc, &failure)) {
        std::cerr << "Error parsing JSON: " << failure.code << std::endl;
        return false;
    }
    if (!doc.IsObject()) {
        return false;
    }
    // AddMember appends without looking for an earlier member of the name.
    doc.AddMember("TavrinOSMachineFlag", true, doc.GetAllocator());
    request = compact_json(doc);
    return true;
}

void compress_if_large(std::string& request)
{
    if (request.size() <= bzip2_body_threshold) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string compressed;
    const int code = bzip2_compress(request, compressed);
    if (code == 0) {
        TAVRIN_LOG(INFO, "bz2 compress successed, data-len:", request.size(), "->", compressed.size());
        request.swap(compressed);
    } else {
        TAVRIN_LOG(WARNING, "Warn: bz2 compress failed: ", code);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    TAVRIN_LOG(INFO, "The bz2 compress takes ", elapsed.count(), " s");
}

// --- reply --------------------------------------------------------------------

/// Collects the reply, up to the reply size bound (which stays below 4 GiB,
/// as the reply's length is counted in 32 bits).
struct ReplyBuffer {
    CURL* handle = nullptr;
    std::uint64_t limit = 0;
    std::string bytes;
    bool interrupted = false; ///< the transfer was ended by the interrupt check
    bool too_large = false;   ///< the transfer was ended by the size bound
};

/// libcurl's progress callback, called at least about once a second even on a
/// silent connection: a non-zero result ends the transfer.
int end_when_interrupted(void* user_data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    if (!interrupt_requested()) {
        return 0;
    }
    static_cast<ReplyBuffer*>(user_data)->interrupted = true;
    return 1;
}

constexpr long receive_piece_size = 512 * 1024;

/// The reply's length as its header announced it; 0 when it announced none,
/// or one over the size bound.
std::uint64_t announced_length(const ReplyBuffer& buffer)
{
    curl_off_t announced = -1;
    if (curl_easy_getinfo(buffer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0 &&
        static_cast<std::uint64_t>(announced) <= buffer.limit) {
        return static_cast<std::uint64_t>(announced);
    }
    return 0;
}

size_t write_reply_piece(char* piece, size_t size, size_t count, void* user_data)
{
    auto& buffer = *static_cast<ReplyBuffer*>(user_data);
    const size_t n = size * count;
    if (n > buffer.limit - buffer.bytes.size()) {
        buffer.too_large = true;
        return 0; // ends the transfer as failed; the bytes collected stay intact
    }
    try {
        make_room_for_reply(buffer.bytes, n, announced_length(buffer));
        buffer.bytes.append(piece, n);
    } catch (const std::bad_alloc&) {
        std::cerr << "Error: malloc error." << std::endl;
        return 0;
    }
    return n;
}

/// The reply size bound in force, kept below 4 GiB.
std::uint64_t reply_limit()
{
    constexpr std::uint64_t below_4_gib = std::numeric_limits<std::uint32_t>::max() - 4;
    return std::min(Pauses::get().reply_size_limit, below_4_gib);
}

/// Failures that another try cannot change: the peer's certificate, the
/// URL's form, what this libcurl supports. Refused connections, time-outs
/// and broken transfers are not among them.
bool no_retry_can_help(CURLcode code)
{
    static const CURLcode final_codes[] = {
        CURLE_UNSUPPORTED_PROTOCOL,     CURLE_URL_MALFORMAT,         CURLE_NOT_BUILT_IN,
        CURLE_PEER_FAILED_VERIFICATION, CURLE_SSL_CERTPROBLEM,       CURLE_SSL_CACERT_BADFILE,
        CURLE_SSL_PINNEDPUBKEYNOTMATCH, CURLE_SSL_INVALIDCERTSTATUS, CURLE_SSL_ISSUER_ERROR,
        CURLE_SSL_CRL_BADFILE,
    };
    return std::find(std::begin(final_codes), std::end(final_codes), code) != std::end(final_codes);
}

void decompress_if_bzip2(std::string& reply)
{
    if (!looks_like_bzip2(reply)) {
        return;
    }
    std::string plain;
    const int code = bzip2_decompress(reply, plain);
    if (code == 0) {
        TAVRIN_LOG(INFO, "bz2 decompress successed, data-len:", reply.size(), "->", plain.size());
        reply.swap(plain);
    } else {
        TAVRIN_LOG(ERROR, "Error: bz2 decompress failed: ", code);
    }
}

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

CurlList request_headers()
{
    static const char* const lines[] = {
        "Content-Type: application/json;charset=UTF-8",
        "Server: nginx/1.16.1",
        "Connection: keep-alive",
        "Transfer-Encoding: chunked",
    };
    curl_slist* list = nullptr;
    for (const char* line : lines) {
        curl_slist* extended = curl_slist_append(list, line);
        if (extended == nullptr) {
            curl_slist_free_all(list);
            throw std::bad_alloc();
        }
        list = extended;
    }
    return CurlList(list);
}

void set_post_options(CURL* handle, curl_slist* headers, const std::string& url, const std::string& request,
                      ReplyBuffer& buffer)
{
    buffer.handle = handle;
    buffer.limit = reply_limit();
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(Pauses::get().transfer_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Whatever a URL or a redirect names, no other protocol is spoken.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kSpokenProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kSpokenProtocols);
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
    // Large pieces: a big reply costs fewer receive calls and write callbacks.
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, receive_piece_size);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_reply_piece);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &buffer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, end_when_interrupted);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &buffer);
    // A reply that announces a length over the bound is refused before any of it is read.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(buffer.limit));
    // The service is reached over HTTPS with its certificate and host name checked.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
}

} // namespace

QTavrinMachineImp::QTavrinMachineImp()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

QTavrinMachineImp::~QTavrinMachineImp()
{
    curl_global_cleanup();
}

bool QTavrinMachineImp::init(const std::string& url, bool log)
{
    if (m_initialized.load()) {
        return true;
    }
    m_log.store(log);
    m_url = url;
    TAVRIN_LOG(INFO, "tavrin addr:", url);

    const BaseUrlParts parts = split_base_url(url);
    m_tcp_port = parts.port;
    m_tcp_host = parts.host;
    m_url_problem = parts.problem;
    if (!parts.problem.empty()) {
        TAVRIN_LOG(ERROR, "tavrinosmachine server error:", parts.logged);
        return false;
    }
    TAVRIN_LOG(INFO, "tavrin tcp addr:", m_tcp_host, " ", m_tcp_port);
    m_initialized.store(true);
    return true;
}

bool QTavrinMachineImp::curl_post(const std::string& url, const std::string& body, std::string& reply)
{
    return post_once(url, body, reply) == PostOutcome::replied;
}

QTavrinMachineImp::PostOutcome QTavrinMachineImp::post_once(const std::string& url, const std::string& body,
                                                            std::string& reply)
{
    std::string request;
    if (!append_flag_member(body, request)) {
        TAVRIN_LOG(INFO, "add TavrinOSMachine flag failed!");
        return PostOutcome::final_failure;
    }
    reply.clear();
    try {
        compress_if_large(request);
        CurlList headers = request_headers();
        CurlEasy handle(curl_easy_init());
        if (!handle) {
            throw std::runtime_error("curl_easy_init failed");
        }
        ReplyBuffer buffer;
        set_post_options(handle.get(), headers.get(), url, request, buffer);
        const CURLcode code = curl_easy_perform(handle.get());
        if (buffer.interrupted) {
            throw CallInterrupted{};
        }
        if (buffer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
            reply = "the reply is larger than " + std::to_string(buffer.limit) + " bytes";
            Zorvex3::write_error_report(__FILE__, __LINE__, __func__,
                                        "Error: " + reply + "; its transfer from " + url + " was ended");
            return PostOutcome::reply_too_large;
        }
        if (code != CURLE_OK) {
            reply = curl_easy_strerror(code);
            return no_retry_can_help(code) ? PostOutcome::final_failure : PostOutcome::retryable;
        }
        reply.swap(buffer.bytes);
        decompress_if_bzip2(reply);
        return PostOutcome::replied;
    } catch (const std::exception& error) {
        TAVRIN_LOG(ERROR, "Error: tavrinos machine curl_post fail: ", error.what(), ", resp:", reply);
        return PostOutcome::retryable;
    }
}

ErrorCode QTavrinMachineImp::failed_post_code(PostOutcome outcome, ErrorCode designed)
{
    return outcome == PostOutcome::reply_too_large ? ErrorCode::ERR_TASK_BUF_OVERFLOW : designed;
}

QTavrinMachineImp::PostOutcome
QTavrinMachineImp::post_with_retries(const std::string& url, const std::string& body, std::string& reply,
                                     const std::function<void(const std::string& error)>& on_failed_post)
{
    PostOutcome outcome = PostOutcome::retryable;
    for (int attempt = 1; attempt <= max_post_tries; ++attempt) {
        outcome = post_once(url, body, reply);
        if (outcome == PostOutcome::replied) {
            return outcome;
        }
        on_failed_post(reply);
        if (outcome != PostOutcome::retryable) {
            return outcome;
        }
        if (attempt < max_post_tries) {
            pause_for(Pauses::get().post_retry);
        }
    }
    return outcome;
}

} // namespace QTavrinOS
