#pragma once
// bzip2 framing of large request bodies and of compressed replies.
#include <cstddef>
#include <string>

namespace QTavrinOS {

/// Request texts longer than this go out compressed.
constexpr std::size_t bzip2_body_threshold = 1048576;
/// Largest compressed body and largest decompressed reply.
constexpr std::size_t bzip2_compress_limit = 67108864;
constexpr std::size_t bzip2_decompress_limit = 134217728;

/// Compresses `text` (block size 9) into `out`; returns bzip2's result code
/// (BZ_OK on success, `out` untouched otherwise).
int bzip2_compress(const std::string& text, std::string& out);

/// True when the bytes begin a bzip2 stream: "BZh" and at least one byte more.
bool looks_like_bzip2(const std::string& bytes);

/// Decompresses `bytes` into `out`; returns bzip2's result code (BZ_OK on
/// success, `out` untouched otherwise).
int bzip2_decompress(const std::string& bytes, std::string& out);

} // namespace QTavrinOS
