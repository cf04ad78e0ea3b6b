#include "QTavrinOS/Transport/HttpCompression.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <bzlib.h>

#include "QTavrinOS/Transport/LargeReplyMemory.h"
#include "Utils/HugePages.h"

namespace QTavrinOS {

namespace {

constexpr int block_size_9 = 9;
constexpr int default_work_factor = 0;
constexpr int quiet = 0;
constexpr int standard_memory = 0;

/// bzip2 never needs more than 1% plus 600 bytes above the input; a smaller
/// area than the limit is enough then, and a result that would not fit the
/// limit still fails exactly as with the full-size area.
std::size_t compress_area_size(std::size_t input_size)
{
    return std::min(bzip2_compress_limit, input_size + input_size / 100 + 601);
}

} // namespace

int bzip2_compress(const std::string& text, std::string& out)
{
    if (text.size() > std::numeric_limits<unsigned int>::max()) {
        return BZ_PARAM_ERROR;
    }
    const std::size_t area_size = compress_area_size(text.size());
    std::unique_ptr<char[]> area(new char[area_size]);
    auto out_size = static_cast<unsigned int>(area_size);
    const int code =
        BZ2_bzBuffToBuffCompress(area.get(), &out_size, const_cast<char*>(text.data()),
                                 static_cast<unsigned int>(text.size()), block_size_9, quiet, default_work_factor);
    if (code == BZ_OK) {
        out.assign(area.get(), out_size);
    }
    return code;
}

bool looks_like_bzip2(const std::string& bytes)
{
    return bytes.size() >= 4 && bytes.compare(0, 3, "BZh") == 0;
}

int bzip2_decompress(const std::string& bytes, std::string& out)
{
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
        return BZ_PARAM_ERROR;
    }
    // Only the pages the stream fills are touched, so the large area costs
    // address space, not memory; in huge pages, few faults.
    std::unique_ptr<char[]> area(new char[bzip2_decompress_limit]);
    Utils::advise_huge_pages(area.get(), bzip2_decompress_limit);
    auto out_size = static_cast<unsigned int>(bzip2_decompress_limit);
    const int code = BZ2_bzBuffToBuffDecompress(area.get(), &out_size, const_cast<char*>(bytes.data()),
                                                static_cast<unsigned int>(bytes.size()), standard_memory, quiet);
    if (code == BZ_OK) {
        std::string plain;
        reserve_reply_memory(plain, out_size);
        plain.assign(area.get(), out_size);
        out.swap(plain);
    }
    return code;
}

} // namespace QTavrinOS
