/*
 * Tests the transport of QTavrinMachineImp. init splits a base URL into host and port and reports
 * why an unusable one is refused. curl_post sends a JSON object body with fixed header lines,
 * bzip2-compressed above one mebibyte. post_with_retries and post_once sort each failed transfer
 * into final, retryable or too large. Most tests use StandInFixture's scripted local service, with
 * Pauses::set shortening a timeout or size bound; RetryingClient exposes the non-public retry loop
 * and counts its failure callbacks.
 */
#include <chrono>
#include <fstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/StandInFixture.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "support/ScratchDir.h"
#include "support/ShortPauses.h"
#include "support/TestSupport.h"

using QTavrinOS::QTavrinMachineImp;
using tavrin_test::StandInFixture;

TEST(MachineClientInit, SplitsTheBaseUrlIntoHostAndPort)
{
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        unsigned port;
    };
    const Case cases[] = {
        {"https://10.1.2.3:8443", true, "10.1.2.3", 8443},
        {"https://10.1.2.3:8080/api", true, "10.1.2.3", 8080},
        {"http://127.0.0.1:0", true, "127.0.0.1", 0},
        {"http://127.0.0.1:65535", true, "127.0.0.1", 65535},
        {"", false, "", 0},
        {"https://10.1.2.3:", false, "", 0},
        {"https://:8443", false, "", 8443},
        // A port beyond 16 bits would wrap to another port (70000 to 4464).
        {"https://10.1.2.3:70000", false, "", 0},
        {"https://10.1.2.3:-1", false, "", 0},
    };
    for (const auto& c : cases) {
        QTavrinMachineImp client;
        EXPECT_EQ(client.init(c.url, false), c.ok) << c.url;
        EXPECT_EQ(client.is_initialized(), c.ok) << c.url;
        EXPECT_EQ(client.tcp_host(), c.host) << c.url;
        EXPECT_EQ(client.tcp_port(), c.port) << c.url;
        // url() echoes the text passed in, even when init refuses it.
        EXPECT_EQ(client.url(), c.url);
    }
}

TEST(MachineClientInit, AnUnusableUrlIsRefusedWithItsReason)
{
    // url_problem() holds the reason for a refusal; an empty reason stands for an accepted URL.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1", "it has no port"},
        {"https://10.1.2.3:port", "its port is not a number"},
        {"http://h:99999999999999999999999", "its port is beyond 65535"},
        {"https://10.1.2.3:", "nothing follows its last ':'"},
        {"", "it is empty"},
        {"https://:8443", "it has no host"},
        {"https://10.1.2.3:8443", ""},
        // Only http and https, in any case.
        {"ftp://10.1.2.3:21", "its scheme \"ftp\" is not http or https"},
        {"FILE://localhost:1/etc", "its scheme \"FILE\" is not http or https"},
        {"gopher://10.1.2.3:70", "its scheme \"gopher\" is not http or https"},
        {"://10.1.2.3:8443", "its scheme \"\" is not http or https"},
        {"HTTPS://10.1.2.3:8443", ""},
        {"Http://10.1.2.3:8080/api", ""},
        // Without a scheme the host is still the text after "//".
        {"10.1.2.3:8443", "it has no host"},
        {"//10.1.2.3:8443", ""},
    };
    for (const auto& [url, problem] : cases) {
        QTavrinMachineImp client;
        // *problem == '\0' turns the expected reason into the expected result: an empty reason
        // means init must succeed.
        EXPECT_EQ(client.init(url, false), *problem == '\0') << url;
        EXPECT_EQ(client.url_problem(), problem) << url;
    }
}

TEST(MachineClientInit, ALaterCallChangesNothing)
{
    QTavrinMachineImp client;
    ASSERT_TRUE(client.init("https://10.1.2.3:8443", true));
    // The second init still returns true, yet the first URL, host, port and log flag stay in
    // place.
    EXPECT_TRUE(client.init("http://other:1", false));
    EXPECT_EQ(client.url(), "https://10.1.2.3:8443");
    EXPECT_EQ(client.tcp_host(), "10.1.2.3");
    EXPECT_EQ(client.tcp_port(), 8443);
    EXPECT_TRUE(client.log_flag());
}

namespace {

/// A body whose request text, once the flag member is appended, has `size` bytes.
std::string body_of_request_size(size_t size)
{
    // For size 40, prefix 6 and suffix 29 bytes leave 5 x's, giving the 13-byte body
    // {"p":"xxxxx"}. Swapping its closing brace for the 28-byte flag member gives 40. The size
    // must be at least 35.
    const std::string prefix = R"({"p":")";
    const std::string suffix = R"(","TavrinOSMachineFlag":true})";
    const std::string request = prefix + std::string(size - prefix.size() - suffix.size(), 'x') + suffix;
    return request.substr(0, request.size() - suffix.size()) + "\"}";
}

} // namespace

class CurlPost : public StandInFixture {};

TEST_F(CurlPost, SendsTheFlagMemberAndTheFourHeaderLines)
{
    std::string reply;
    ASSERT_TRUE(
        client.curl_post(url("/task/realQuantum/query"), R"({"taskId":"x","TavrinOSMachineFlag":true})", reply));
    const auto requests = standin().requests("/task/realQuantum/query");
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    // The flag is appended even when the body holds it already.
    EXPECT_EQ(request.body, R"({"taskId":"x","TavrinOSMachineFlag":true,"TavrinOSMachineFlag":true})");
    EXPECT_EQ(request.header_values("Content-Type"), std::vector<std::string>{"application/json;charset=UTF-8"});
    EXPECT_EQ(request.header_values("Server"), std::vector<std::string>{"nginx/1.16.1"});
    EXPECT_EQ(request.header_values("Connection"), std::vector<std::string>{"keep-alive"});
    EXPECT_EQ(request.header_values("Transfer-Encoding"), std::vector<std::string>{"chunked"});
    // With chunked transfer encoding, no Content-Length line is sent.
    EXPECT_TRUE(request.header_values("Content-Length").empty());
    EXPECT_TRUE(request.chunked);
    EXPECT_NE(reply.find("\"taskState\""), std::string::npos);
}

TEST_F(CurlPost, CompressesOnlyRequestsOverOneMebibyte)
{
    // 1048576 bytes is exactly one mebibyte and goes plain. One byte more is compressed, which
    // shows as a raw body starting with the bzip2 signature BZh.
    for (const size_t size : {size_t{1048576}, size_t{1048577}}) {
        standin().reset();
        const std::string body = body_of_request_size(size);
        std::string reply;
        ASSERT_TRUE(client.curl_post(url("/task/realQuantum/run"), body, reply)) << reply;
        const auto requests = standin().requests("/task/realQuantum/run");
        ASSERT_EQ(requests.size(), 1u);
        // body is the request as the service decoded it, so both sizes compare with the
        // uncompressed length.
        EXPECT_EQ(requests[0].body.size(), size);
        const std::string tail = R"(","TavrinOSMachineFlag":true})";
        EXPECT_EQ(requests[0].body.substr(requests[0].body.size() - tail.size()), tail);
        const bool compressed = size > 1048576;
        EXPECT_EQ(requests[0].compressed, compressed) << size;
        EXPECT_EQ(requests[0].raw_body.compare(0, 3, "BZh") == 0, compressed) << size;
        EXPECT_EQ(requests[0].header_values("Transfer-Encoding"), std::vector<std::string>{"chunked"});
    }
}

TEST_F(CurlPost, RefusesBodiesThatAreNotJsonObjects)
{
    tavrin_test::StderrCapture err;
    std::string reply = "before";
    EXPECT_FALSE(client.curl_post(url("/task/run"), "[1,2]", reply));
    EXPECT_FALSE(client.curl_post(url("/task/run"), "{not json", reply));
    // A refused body leaves reply untouched and sends no request at all.
    EXPECT_EQ(reply, "before");
    EXPECT_NE(err.text().find("Error parsing JSON: "), std::string::npos);
    EXPECT_TRUE(standin().requests().empty());
}

TEST_F(CurlPost, HandsBackAnyReplyBodyWhateverItsStatus)
{
    struct Case {
        std::string rule;
        std::string reply;
    };
    const Case cases[] = {
        {R"({"path":"/x","status":500,"raw":true,"reply":"<html>oops</html>"})", "<html>oops</html>"},
        {R"({"path":"/x","bzip2":true,"reply":{"errCode":0,"taskId":"zip"}})", R"({"errCode":0,"taskId":"zip"})"},
        // the signature alone is no stream; a damaged stream is handed back raw
        {R"({"path":"/x","raw":true,"reply":"BZh"})", "BZh"},
        {R"({"path":"/x","raw":true,"reply":"BZh9garbage"})", "BZh9garbage"},
    };
    for (const auto& c : cases) {
        standin().reset();
        standin().script("[" + c.rule + "]");
        std::string reply;
        // curl_post returns true whenever a reply arrives, whatever its HTTP status, and
        // decompresses only a valid bzip2 stream.
        EXPECT_TRUE(client.curl_post(url("/x"), "{}", reply)) << c.rule;
        EXPECT_EQ(reply, c.reply) << c.rule;
    }
}

TEST_F(CurlPost, ATransferFailureGivesLibcurlsErrorText)
{
    standin().script(R"([{"path":"/x","close":true}])");
    std::string reply;
    EXPECT_FALSE(client.curl_post(url("/x"), "{}", reply));
    // On a dropped connection, and below on a closed port, reply holds libcurl's error text
    // instead of staying empty.
    EXPECT_FALSE(reply.empty());

    QTavrinMachineImp unreachable;
    EXPECT_FALSE(unreachable.curl_post("http://127.0.0.1:1/x", "{}", reply));
    EXPECT_FALSE(reply.empty());
}

TEST_F(CurlPost, TheTransferTimeLimitEndsASlowExchange)
{
    auto pauses = stand_in_pauses();
    pauses.transfer_timeout = std::chrono::milliseconds(200);
    QTavrinOS::Pauses::set(pauses);
    standin().script(R"([{"path":"/slow","delay_ms":1500}])");
    std::string reply;
    EXPECT_FALSE(client.curl_post(url("/slow"), "{}", reply));
    // Searching for imeout matches both Timeout and timeout in libcurl's message.
    EXPECT_NE(reply.find("imeout"), std::string::npos) << reply;
}

TEST(CurlPostOverHttps, ACertificateThatNoAuthorityVouchesForIsRefused)
{
    // The stand-in serves HTTPS with a self-signed certificate made for this
    // run: with the service's certificate and host name verified, no request
    // may go through.
    tavrin_test::CloudStandIn https(tavrin_test::CloudStandIn::Scheme::https);
    QTavrinMachineImp client;
    ASSERT_TRUE(client.init(https.base_url(), false));
    std::string reply;
    EXPECT_FALSE(client.curl_post(https.base_url() + "/management/tavrinosmachinelogin", R"({"apiKey":"k"})", reply));
    // init accepts the https URL; the refusal comes during the transfer, and the reply names the
    // certificate.
    EXPECT_NE(reply.find("certificate"), std::string::npos) << reply;
}

namespace {

/// The machine client with its retrying post in reach.
class RetryingClient : public QTavrinMachineImp {
public:
    using QTavrinMachineImp::post_with_retries;

    /// The outcome of a retried post, and how many posts failed on the way.
    std::pair<PostOutcome, int> post_counting_failures(const std::string& url, std::string& reply)
    {
        int failures = 0;
        // The lambda runs once for each failed post with its error text, so failures counts the
        // tries that did not succeed.
        const PostOutcome outcome =
            post_with_retries(url, "{}", reply, [&failures](const std::string&) { ++failures; });
        return {outcome, failures};
    }
};

using PostOutcome = QTavrinMachineImp::PostOutcome;

} // namespace

TEST(PostRetries, FailuresThatNoRetryCanChangeEndTheTriesAtOnce)
{
    const tavrin_test::ScopedPauses short_waits;
    tavrin_test::CloudStandIn https(tavrin_test::CloudStandIn::Scheme::https);
    struct Case {
        std::string url;
        const char* named; ///< a word of the error text
    };
    // An unverifiable certificate, an unsupported scheme and a malformed URL fail the same way on
    // every try, so one failure must end the loop.
    const Case cases[] = {
        {https.base_url() + "/management/tavrinosmachinelogin", "certificate"},
        {"nosuch://127.0.0.1:1/x", "protocol"},
        {"http://[::1/x", "URL"},
    };
    for (const Case& c : cases) {
        RetryingClient client;
        std::string reply;
        const auto [outcome, failures] = client.post_counting_failures(c.url, reply);
        EXPECT_EQ(outcome, PostOutcome::final_failure) << c.url;
        EXPECT_EQ(failures, 1) << c.url;
        EXPECT_NE(reply.find(c.named), std::string::npos) << reply;
    }
}

TEST(PostRetries, NoProtocolButHttpAndHttpsIsSpoken)
{
    const tavrin_test::ScopedPauses short_waits;
    // A local file must never pass for the service's reply.
    tavrin_test::ScratchDir dir;
    const std::string file = dir.file("reply.json");
    // The file holds a log-in reply that looks successful, yet the post must still fail with a
    // protocol error rather than read it.
    std::ofstream(file) << R"({"errCode":0,"token":"read-from-a-local-file"})";
    for (const std::string& url : {"file://" + file, std::string("ftp://127.0.0.1:1/x"),
                                   std::string("gopher://127.0.0.1:1/x"), std::string("dict://127.0.0.1:1/x")}) {
        RetryingClient client;
        std::string reply;
        const auto [outcome, failures] = client.post_counting_failures(url, reply);
        EXPECT_EQ(outcome, PostOutcome::final_failure) << url;
        EXPECT_EQ(failures, 1) << url;
        EXPECT_NE(reply.find("protocol"), std::string::npos) << url << ": " << reply;
    }
}

TEST_F(CurlPost, RefusedConnectionsAndTimeOutsKeepTheirRetries)
{
    auto pauses = stand_in_pauses();
    pauses.transfer_timeout = std::chrono::milliseconds(100);
    QTavrinOS::Pauses::set(pauses);
    standin().script(R"([{"path":"/slow","delay_ms":1500}])");
    // Port 1 refuses the connection, and /slow outlasts the 100 ms transfer limit; both use up
    // max_post_tries and end as retryable, not final.
    for (const std::string& target : {std::string("http://127.0.0.1:1/x"), url("/slow")}) {
        RetryingClient retrying;
        std::string reply;
        const auto [outcome, failures] = retrying.post_counting_failures(target, reply);
        EXPECT_EQ(outcome, PostOutcome::retryable) << target;
        EXPECT_EQ(failures, QTavrinMachineImp::max_post_tries) << target;
    }
}

TEST_F(CurlPost, AReplyOverTheSizeBoundEndsItsTransferAndIsNotAskedForAgain)
{
    auto pauses = stand_in_pauses();
    pauses.reply_size_limit = 1000;
    QTavrinOS::Pauses::set(pauses);
    // Ten bytes a time: a reply of exactly the bound is taken whole, one byte
    // more (with or without an announced length) is refused.
    for (const bool chunked : {false, true}) {
        const std::string flag = chunked ? "true" : "false";
        standin().reset();
        // 100 repeats of the 10-byte text make exactly 1000 bytes; below, 91 repeats of 11 bytes
        // make 1001, one over the bound.
        standin().script(R"([{"path":"/big","raw":true,"reply":"0123456789","repeat":100,"chunked":)" + flag + "}]");
        std::string reply;
        EXPECT_EQ(client.post_once(url("/big"), "{}", reply), PostOutcome::replied) << flag;
        EXPECT_EQ(reply.size(), 1000u) << flag;

        standin().reset();
        standin().script(R"([{"path":"/big","raw":true,"reply":"0123456789X","repeat":91,"chunked":)" + flag + "}]");
        RetryingClient retrying;
        tavrin_test::StderrCapture report;
        const auto [outcome, failures] = retrying.post_counting_failures(url("/big"), reply);
        const std::string line = report.text();
        EXPECT_EQ(outcome, PostOutcome::reply_too_large) << flag;
        EXPECT_EQ(failures, 1) << flag;
        // The too-large outcome ends the retry loop after one post, so the service sees a single
        // request.
        EXPECT_EQ(standin().requests("/big").size(), 1u) << flag;
        // The report names the bound and the URL whose transfer was ended.
        EXPECT_NE(line.find("Error: the reply is larger than 1000 bytes; its transfer from " + url("/big")),
                  std::string::npos)
            << line;
    }
}
