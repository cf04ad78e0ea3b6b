/*
 * Round-trips text through the transport's bzip2 helpers. bzip2_compress builds a stream, and
 * bzip2_decompress must then return BZ_OK with the exact text. On any bzip2 error code it must
 * leave its output string as it was.
 */
#include <string>

#include <bzlib.h>
#include <gtest/gtest.h>

#include "QTavrinOS/Transport/HttpCompression.h"

namespace {

using QTavrinOS::bzip2_compress;
using QTavrinOS::bzip2_decompress;

// EXPECT_EQ records a non-BZ_OK result without ending the test, so the caller still goes on with
// the returned string.
std::string compressed(const std::string& text)
{
    std::string stream;
    EXPECT_EQ(bzip2_compress(text, stream), BZ_OK);
    return stream;
}

} // namespace

TEST(HttpCompression, ARoundTripGivesTheTextBackWhateverItsRatio)
{
    // A text that shrinks a thousandfold outgrows the decompressor's first
    // room several times; a short one fits at once; trailing bytes after the
    // stream are ignored.
    std::string repetitive;
    for (int i = 0; i < 500000; ++i) {
        repetitive += "0123456789";
    }
    for (const std::string& text : {repetitive, std::string(R"({"errCode":0})"), std::string()}) {
        // Starting from "kept" shows that success replaces the output rather than appending to it,
        // since even the empty text must come back empty.
        std::string out = "kept";
        EXPECT_EQ(bzip2_decompress(compressed(text), out), BZ_OK);
        EXPECT_EQ(out, text);
        EXPECT_EQ(bzip2_decompress(compressed(text) + "tail", out), BZ_OK);
        EXPECT_EQ(out, text);
    }
}

TEST(HttpCompression, ADamagedOrCutStreamFailsAndLeavesTheOutputAlone)
{
    const std::string stream = compressed(std::string(100000, 'x') + "end");
    const std::string cut = stream.substr(0, stream.size() / 2);
    std::string damaged = stream;
    // XOR with 0x55 changes one byte in the middle of the compressed data, past the stream header,
    // so the expected code is BZ_DATA_ERROR rather than an early end.
    damaged[damaged.size() / 2] ^= 0x55;
    const std::pair<std::string, int> cases[] = {
        {cut, BZ_UNEXPECTED_EOF},
        {damaged, BZ_DATA_ERROR},
        {"BZh9garbage", BZ_DATA_ERROR},
    };
    for (const auto& [bytes, code] : cases) {
        std::string out = "kept";
        EXPECT_EQ(bzip2_decompress(bytes, out), code);
        EXPECT_EQ(out, "kept");
    }
}
