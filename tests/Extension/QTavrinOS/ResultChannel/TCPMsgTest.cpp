/*
 * Checks the frame layout: make_frame writes a magic word, the type and the body length as
 * little-endian 32-bit words, then the body and the length again. read_frame_header and
 * verify_msg_crc read that layout back.
 */
#include <string>

#include <gtest/gtest.h>

#include "QTavrinOS/ResultChannel/TCPMsg.h"

namespace {

std::string bytes(std::initializer_list<unsigned char> values)
{
    return std::string(values.begin(), values.end());
}

} // namespace

TEST(TcpFrame, IsLittleEndianWithTheLengthRepeatedBehindTheBody)
{
    EXPECT_EQ(TCPMsg::make_frame(TCPMsg::HEART_BEAT, "ab"),
              bytes({0x2A, 0x2A, 0x2A, 0x3C, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'a', 'b', 0x02, 0x00, 0x00,
                     0x00}));
    EXPECT_EQ(TCPMsg::make_frame(TCPMsg::TASK_RESULT_ACK, ""),
              bytes({0x2A, 0x2A, 0x2A, 0x3C, 0x04, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TcpFrame, HeaderAndCheckValueReadBack)
{
    const std::string body(300, 'x'); // a length above 255 shows the byte order
    std::string frame = TCPMsg::make_frame(TCPMsg::TASK_RESULT, body);
    const TCPMsg::TcpMsg header = TCPMsg::read_frame_header(frame.data());
    EXPECT_EQ(header.magic, 0x3C2A2A2Au);
    EXPECT_EQ(header.type, TCPMsg::TASK_RESULT);
    EXPECT_EQ(header.reserved, 0);
    EXPECT_EQ(header.length, 300u);
    EXPECT_TRUE(TCPMsg::verify_msg_crc(header, frame.data()));

    // 300 is 0x012C, so the trailer's low byte 0x2C becomes 0x2D and the repeated length no longer
    // matches the header's 300.
    frame[frame.size() - 4] = 0x2D; // check value 301
    EXPECT_FALSE(TCPMsg::verify_msg_crc(header, frame.data()));
}
