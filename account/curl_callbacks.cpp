/*
 * Implements the libcurl read and write callbacks over the state records declared beside them.
 * Each one turns size times count into a byte count that saturates instead of wrapping, so a huge
 * count just exceeds the sink's limit. A write callback that returns less than it was given makes
 * libcurl abort the transfer, and the read callback's 0 ends the upload.
 */
#include "account/curl_callbacks.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kMaxReadChunk = 4096;
// Enough of a file's start to recognise its kind.
constexpr size_t kHeadBytes = 16;

// size * count without wrapping; libcurl never hands out more than fits in memory anyway.
size_t ByteCount(size_t size, size_t count) {
    // For example, with size 2, a count above SIZE_MAX / 2 gives SIZE_MAX rather than a small
    // wrapped product.
    if (size != 0 && count > SIZE_MAX / size) {
        return SIZE_MAX;
    }
    return size * count;
}

}  // namespace

size_t CurlReadFromString(char* buffer, size_t size, size_t count, void* uploadState) {
    auto* upload = static_cast<UploadState*>(uploadState);
    if (upload == nullptr || upload->offset >= upload->bytes.size()) {
        return 0;
    }
    const size_t room = std::min(ByteCount(size, count), kMaxReadChunk);
    const size_t copied = std::min(room, upload->bytes.size() - upload->offset);
    std::memcpy(buffer, upload->bytes.data() + upload->offset, copied);
    upload->offset += copied;
    return copied;
}

size_t CurlAppendToString(char* data, size_t size, size_t count, void* responseSink) {
    auto* sink = static_cast<ResponseSink*>(responseSink);
    const size_t length = ByteCount(size, count);
    // The checks are written so that neither subtraction can wrap: with limit 100, text 90 and
    // length 20, the test 90 > 80 refuses the chunk.
    if (sink == nullptr || sink->text == nullptr || length > sink->limit ||
        sink->text->size() > sink->limit - length) {
        return 0;
    }
    sink->text->append(data, length);
    return length;
}

size_t CurlWriteToFile(char* data, size_t size, size_t count, void* fileSink) {
    auto* sink = static_cast<FileSink*>(fileSink);
    const size_t length = ByteCount(size, count);
    if (sink == nullptr || sink->file == nullptr || length > sink->limit ||
        sink->written > sink->limit - length) {
        return 0;
    }
    // The first 16 bytes are kept across calls: a first chunk of 10 bytes gives 10, and the next
    // chunk adds its first 6.
    if (sink->head.size() < kHeadBytes) {
        sink->head.append(data, std::min(length, kHeadBytes - sink->head.size()));
    }
    const size_t written = std::fwrite(data, 1, length, sink->file);
    sink->written += written;
    return written;
}
