/*
 * Parses the base URL into host and port, and posts JSON request bodies to the service through
 * libcurl. curl_post appends the TavrinOSMachineFlag member and bzip2-compresses a large request.
 * It sends the request with fixed headers and certificate checks, collects the reply under a
 * 32-bit length cap, and decompresses it when it looks like bzip2. post_with_retries repeats the
 * post up to max_post_tries times with a pause between tries. The constructor and destructor pair
 * libcurl's global init and cleanup.
 */
#include "QTavrinOS/QTavrinMachineImp.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <new>
#include <stdexcept>

#include <curl/curl.h>
#include <rapidjson/document.h>

#include "QTavrinOS/HttpCompression.h"
#include "QTavrinOS/Interruption.h"
#include "QTavrinOS/Pauses.h"
#include "QTavrinOS/QTavrinLog.h"
#include "QTavrinOS/StrictJson.h"

namespace QTavrinOS {

namespace {

// --- base URL -----------------------------------------------------------------

/// The text after the URL's last ':' (the whole URL when it has none).
std::string port_text_of(const std::string& url)
{
    const auto colon = url.rfind(':');
    return colon == std::string::npos ? url : url.substr(colon + 1);
}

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
    // Only requests larger than bzip2_body_threshold are compressed. If compression fails, the
    // request is sent as it was, with a warning.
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

/// Collects the reply; stays below 4 GiB, as its length is counted in 32 bits.
struct ReplyBuffer {
    std::string bytes;
    bool interrupted = false; ///< the transfer was ended by the interrupt check
};

/// libcurl's progress callback, called at least about once a second even on a
/// silent connection: a non-zero result ends the transfer.
int end_when_interrupted(void* user_data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    if (!interrupt_requested()) {
        return 0;
    }
    // The flag lets curl_post tell an interrupted end from a network failure, since both make
    // curl_easy_perform return an error code.
    static_cast<ReplyBuffer*>(user_data)->interrupted = true;
    return 1;
}

size_t write_reply_piece(char* piece, size_t size, size_t count, void* user_data)
{
    auto& buffer = *static_cast<ReplyBuffer*>(user_data);
    const size_t n = size * count;
    // Refuses a piece that would take the total past 2^32 - 5 bytes. The subtraction cannot wrap,
    // because this same check keeps the buffer at or below that limit. Returning anything other
    // than n makes libcurl end the transfer with a write error.
    if (n > std::numeric_limits<std::uint32_t>::max() - 4 - buffer.bytes.size()) {
        return 0; // ends the transfer as failed; the bytes collected stay intact
    }
    try {
        buffer.bytes.append(piece, n);
    } catch (const std::bad_alloc&) {
        std::cerr << "Error: malloc error." << std::endl;
        return 0;
    }
    return n;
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

// Builds a fresh header list on each call. If an append fails part-way, the partial list is freed
// before bad_alloc is thrown, and curl_post's catch turns that into a failed post.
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
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    // The whole transfer is limited to the configured transfer_timeout, not just the connect
    // phase.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(Pauses::get().transfer_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // Keeps libcurl from using signals for its timeouts, which a multithreaded host needs.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // POSTFIELDS does not copy the data, so request must outlive curl_easy_perform; it does, as a
    // local of curl_post.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_reply_piece);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &buffer);
    // Progress reporting must be on, or the interrupt callback is never called.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, end_when_interrupted);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &buffer);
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
    // Once initialised, a later init returns true without taking the new URL or log flag.
    if (m_initialized.load()) {
        return true;
    }
    m_log.store(log);
    m_url = url;
    TAVRIN_LOG(INFO, "tavrin addr:", url);

    const std::string port_text = port_text_of(url);
    if (port_text.empty()) {
        TAVRIN_LOG(ERROR, "tavrinosmachine server error:invalid port");
        return false;
    }
    // std::stoul throws on text with no leading digits and reads only the leading digits of text
    // like "8080/api". Its exceptions pass to the caller.
    const unsigned long port = std::stoul(port_text);
    if (port > std::numeric_limits<std::uint16_t>::max()) {
        // A larger number would wrap to another, unrelated port.
        TAVRIN_LOG(ERROR, "tavrinosmachine server error:invalid port");
        return false;
    }
    m_tcp_port = static_cast<std::uint16_t>(port);

    m_tcp_host = host_of(url);
    if (m_tcp_host.empty()) {
        TAVRIN_LOG(ERROR, "tavrinosmachine server error:invalid ip");
        return false;
    }
    TAVRIN_LOG(INFO, "tavrin tcp addr:", m_tcp_host, " ", m_tcp_port);
    m_initialized.store(true);
    return true;
}

bool QTavrinMachineImp::curl_post(const std::string& url, const std::string& body, std::string& reply)
{
    std::string request;
    if (!append_flag_member(body, request)) {
        TAVRIN_LOG(INFO, "add TavrinOSMachine flag failed!");
        return false;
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
        // This is checked before the curl code, because an interrupted transfer also ends with an
        // error code. The interruption raises CallInterrupted instead of reporting that code.
        if (buffer.interrupted) {
            throw CallInterrupted{};
        }
        if (code != CURLE_OK) {
            // On failure, reply holds curl's error text, which post_with_retries hands to the
            // failure callback.
            reply = curl_easy_strerror(code);
            return false;
        }
        reply.swap(buffer.bytes);
        decompress_if_bzip2(reply);
        return true;
    } catch (const std::exception& error) {
        TAVRIN_LOG(ERROR, "Error: tavrinos machine curl_post fail: ", error.what(), ", resp:", reply);
        return false;
    }
}

bool QTavrinMachineImp::post_with_retries(const std::string& url, const std::string& body, std::string& reply,
                                          const std::function<void(const std::string& error)>& on_failed_post)
{
    // With n tries there are n - 1 pauses between them and none after the last. After a total
    // failure, reply holds the last try's error text.
    for (int attempt = 1; attempt <= max_post_tries; ++attempt) {
        if (curl_post(url, body, reply)) {
            return true;
        }
        on_failed_post(reply);
        if (attempt < max_post_tries) {
            pause_for(Pauses::get().post_retry);
        }
    }
    return false;
}

} // namespace QTavrinOS
