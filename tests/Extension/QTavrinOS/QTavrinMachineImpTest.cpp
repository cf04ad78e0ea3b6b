/*
 * Tests QTavrinMachineImp's set-up and its HTTP POST. init splits a base URL into a TCP host and
 * port, keeps the URL even when it refuses it, throws on a port that is not a number, and ignores
 * every call after a successful one. curl_post refuses bodies that are not JSON objects and
 * appends the TavrinOSMachineFlag member. It sends chunked with fixed headers, compresses only
 * requests above one mebibyte, and hands back any reply body, or libcurl's error text on failure.
 * An HTTPS server whose certificate no authority vouches for is refused.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "QTavrinOS/QTavrinMachineImp.h"
#include "StandInFixture.h"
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
    // A path after the port is dropped, and ports 0 and 65535 are accepted. An empty URL, an empty
    // host or port, or a port outside 0 to 65535 fails, and an empty host still leaves the parsed
    // port behind.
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
        EXPECT_EQ(client.url(), c.url);
    }
}

TEST(MachineClientInit, APortThatIsNotANumberThrows)
{
    QTavrinMachineImp client;
    // Without a port the number conversion sees no digits, and std::invalid_argument leaves init;
    // a port too long for the conversion gives std::out_of_range.
    EXPECT_THROW(client.init("https://10.1.2.3", false), std::invalid_argument);
    EXPECT_THROW(client.init("http://h:99999999999999999999999", false), std::out_of_range);
    // An init that throws leaves the client uninitialized.
    EXPECT_FALSE(client.is_initialized());
}

TEST(MachineClientInit, ALaterCallChangesNothing)
{
    QTavrinMachineImp client;
    ASSERT_TRUE(client.init("https://10.1.2.3:8443", true));
    // The second init still returns true, but the first URL, host, port and log flag remain.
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
    const std::string prefix = R"({"p":")";
    const std::string suffix = R"(","TavrinOSMachineFlag":true})";
    // The request is built at full size first, then the flag suffix is cut off and the string
    // closed with two characters. For 1048576 this drops the 29-byte suffix and adds 2 bytes,
    // giving a 1048549-byte body that curl_post grows back to exactly 1048576.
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
    // A chunked request carries no Content-Length header.
    EXPECT_TRUE(request.header_values("Content-Length").empty());
    EXPECT_TRUE(request.chunked);
    EXPECT_NE(reply.find("\"taskState\""), std::string::npos);
}

TEST_F(CurlPost, CompressesOnlyRequestsOverOneMebibyte)
{
    // The two sizes sit on either side of the limit: exactly 1048576 bytes are sent uncompressed,
    // and one byte more is compressed.
    for (const size_t size : {size_t{1048576}, size_t{1048577}}) {
        standin().reset();
        const std::string body = body_of_request_size(size);
        std::string reply;
        ASSERT_TRUE(client.curl_post(url("/task/realQuantum/run"), body, reply)) << reply;
        const auto requests = standin().requests("/task/realQuantum/run");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].body.size(), size);
        const std::string tail = R"(","TavrinOSMachineFlag":true})";
        EXPECT_EQ(requests[0].body.substr(requests[0].body.size() - tail.size()), tail);
        const bool compressed = size > 1048576;
        EXPECT_EQ(requests[0].compressed, compressed) << size;
        // A compressed request arrives as a bzip2 stream, recognised by its "BZh" signature, while
        // the recorded body is the decompressed text whose size is checked above.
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
    // A refused body sends no request and leaves reply unchanged; the parse error goes to standard
    // error.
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
    // A 500 status still returns true with its body, and a bzip2-compressed reply is handed back
    // decompressed.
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
        EXPECT_TRUE(client.curl_post(url("/x"), "{}", reply)) << c.rule;
        EXPECT_EQ(reply, c.reply) << c.rule;
    }
}

TEST_F(CurlPost, ATransferFailureGivesLibcurlsErrorText)
{
    standin().script(R"([{"path":"/x","close":true}])");
    std::string reply;
    // When the server closes the connection without a reply, curl_post fails and puts libcurl's
    // error text in reply.
    EXPECT_FALSE(client.curl_post(url("/x"), "{}", reply));
    EXPECT_FALSE(reply.empty());

    QTavrinMachineImp unreachable;
    // A client without init can still post to a full URL; the connection to local port 1 is
    // expected to fail here.
    EXPECT_FALSE(unreachable.curl_post("http://127.0.0.1:1/x", "{}", reply));
    EXPECT_FALSE(reply.empty());
}

TEST_F(CurlPost, TheTransferTimeLimitEndsASlowExchange)
{
    auto pauses = stand_in_pauses();
    // Only the transfer limit is shortened, to well below the 1500 ms delay, so the limit ends the
    // exchange; "imeout" matches libcurl's text whatever its first letter's case.
    pauses.transfer_timeout = std::chrono::milliseconds(200);
    QTavrinOS::Pauses::set(pauses);
    standin().script(R"([{"path":"/slow","delay_ms":1500}])");
    std::string reply;
    EXPECT_FALSE(client.curl_post(url("/slow"), "{}", reply));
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
    // The refusal comes back as libcurl's certificate error in reply.
    EXPECT_NE(reply.find("certificate"), std::string::npos) << reply;
}
