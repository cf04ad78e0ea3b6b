#pragma once
// The frame of the TCP result channel. Every field is little-endian on the
// wire, whatever the host's byte order:
//
//   offset 0      4 bytes  magic 0x3C2A2A2A (bytes 2A 2A 2A 3C)
//   offset 4      2 bytes  message type (TcpMsgType)
//   offset 6      2 bytes  reserved, 0
//   offset 8      4 bytes  body length N
//   offset 12     N bytes  body, no terminating NUL
//   offset 12+N   4 bytes  check value: a copy of N
#include <cstddef>
#include <cstdint>
#include <string>

namespace TCPMsg {

enum TcpMsgType : uint16_t {
    TASK_STATUS = 1,     ///< service to client: the task state as decimal text
    TASK_RESULT = 2,     ///< service to client: the result message (JSON)
    HEART_BEAT = 3,      ///< client to service: the task id; the first one subscribes
    TASK_RESULT_ACK = 4, ///< client to service: the task id; acknowledges a result
};

constexpr uint32_t kMagic = 0x3C2A2A2A;
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kTrailerSize = 4;
constexpr std::size_t kFrameOverhead = kHeaderSize + kTrailerSize;

/// The decoded header of one frame.
struct TcpMsg {
    uint32_t magic = kMagic;
    uint16_t type = 0;
    uint16_t reserved = 0;
    uint32_t length = 0;
};

/// The whole frame for one body: header, body and check value.
std::string make_frame(TcpMsgType type, const std::string& body);

/// Decodes the 12 header bytes at `bytes`.
TcpMsg read_frame_header(const char* bytes);

/// Reads a little-endian 32-bit value at `bytes`.
uint32_t read_u32_le(const char* bytes);

/// True when the 4 bytes behind the body of the whole frame at `frame` equal
/// the header's length. `frame` must hold header.length + 16 bytes.
bool verify_msg_crc(const TcpMsg& header, const char* frame);

} // namespace TCPMsg
