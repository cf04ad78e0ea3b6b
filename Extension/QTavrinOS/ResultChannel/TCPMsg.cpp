/*
 * Builds and decodes the frames of the TCP result channel. make_frame writes the header, body and
 * trailer in little-endian order, and read_frame_header decodes the first 12 bytes of a frame.
 * Once the whole frame has arrived, verify_msg_crc checks its 4-byte trailer against the header's
 * length.
 */
#include "QTavrinOS/ResultChannel/TCPMsg.h"

#include "QTavrinOS/Common/QTavrinLog.h"

namespace TCPMsg {
namespace {

void append_u16_le(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void append_u32_le(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

uint16_t read_u16_le(const char* bytes)
{
    // Reading through unsigned char keeps a byte such as 0xFF from sign-extending when it is
    // promoted and shifted.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

} // namespace

uint32_t read_u32_le(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

std::string make_frame(TcpMsgType type, const std::string& body)
{
    const auto length = static_cast<uint32_t>(body.size());
    std::string frame;
    // Example: a 2-byte body gives an 18-byte frame, with the length 2 written at offsets 8 and
    // 14.
    frame.reserve(body.size() + kFrameOverhead);
    append_u32_le(frame, kMagic);
    append_u16_le(frame, type);
    append_u16_le(frame, 0);
    append_u32_le(frame, length);
    frame += body;
    append_u32_le(frame, length);
    return frame;
}

TcpMsg read_frame_header(const char* bytes)
{
    TcpMsg header;
    header.magic = read_u32_le(bytes);
    header.type = read_u16_le(bytes + 4);
    header.reserved = read_u16_le(bytes + 6);
    header.length = read_u32_le(bytes + 8);
    return header;
}

bool verify_msg_crc(const TcpMsg& header, const char* frame)
{
    // The trailer starts right after the body, at offset 12 + length, so the caller must hold that
    // many bytes plus 4.
    const uint32_t crc = read_u32_le(frame + kHeaderSize + header.length);
    if (crc == header.length) {
        return true;
    }
    TAVRIN_LOG(ERROR, "Error: Crc failed, recv crc_val=", crc, ", target_crc_val=", header.length);
    return false;
}

} // namespace TCPMsg
