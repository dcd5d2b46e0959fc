#include "pdf/mu/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mu {

namespace {

// The first read after a seek is small, since objects are small and a seek usually goes to the
// next one; each read that carries on where the last ended takes twice as much, up to the most.
constexpr size_t kFirstRead = size_t{8} << 10;
constexpr size_t kLargestRead = size_t{128} << 10;

// Allocated by MuPDF, zeroed.
struct FileState {
    int fd;
    int64_t start;   // the file's offset of buffer[0]
    size_t filled;   // bytes of the file held from buffer[0] on
    size_t nextRead;
    unsigned char* buffer;  // kLargestRead bytes
};

int Next(fz_context* ctx, fz_stream* stream, size_t) {
    auto* state = static_cast<FileState*>(stream->state);
    const int64_t at = stream->pos;
    const bool carriesOn = state->filled != 0 && at == state->start + static_cast<int64_t>(state->filled);
    state->nextRead = carriesOn ? std::min(state->nextRead * 2, kLargestRead) : kFirstRead;
    ssize_t got = 0;
    do {
        got = ::pread(state->fd, state->buffer, state->nextRead, at);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", std::strerror(errno));
    state->start = at;
    state->filled = static_cast<size_t>(got);
    stream->rp = state->buffer;
    stream->wp = state->buffer + got;
    stream->pos = at + got;
    if (got == 0)
        return EOF;
    return *stream->rp++;
}

void Seek(fz_context* ctx, fz_stream* stream, int64_t offset, int whence) {
    auto* state = static_cast<FileState*>(stream->state);
    if (whence == SEEK_CUR) {
        offset += stream->pos - (stream->wp - stream->rp);
    } else if (whence == SEEK_END) {
        struct stat info {};
        if (::fstat(state->fd, &info) != 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(errno));
        offset += info.st_size;
    }
    if (offset < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    const int64_t end = state->start + static_cast<int64_t>(state->filled);
    if (offset >= state->start && offset <= end) {
        // Within what was read last (its end included, where reading carries on).
        stream->rp = state->buffer + (offset - state->start);
        stream->wp = state->buffer + state->filled;
        stream->pos = end;
        return;
    }
    state->filled = 0;
    stream->rp = stream->wp = state->buffer;
    stream->pos = offset;
}

void Drop(fz_context* ctx, void* opaque) {
    auto* state = static_cast<FileState*>(opaque);
    if (state == nullptr)
        return;
    if (state->fd >= 0)
        ::close(state->fd);
    fz_free(ctx, state->buffer);
    fz_free(ctx, state);
}

// The state is hung on the stream once the stream exists, so a failure at any step leaves
// nothing behind once the stream is dropped.
void Open(fz_context* ctx, fz_stream* stream, const char* path) {
    auto* state = static_cast<FileState*>(fz_calloc(ctx, 1, sizeof(FileState)));
    state->fd = -1;
    state->nextRead = kFirstRead;
    stream->state = state;
    state->buffer = static_cast<unsigned char*>(fz_malloc(ctx, kLargestRead));
    state->fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (state->fd < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open file '%s': %s", path, std::strerror(errno));
    stream->rp = stream->wp = state->buffer;
    stream->seek = Seek;
}

}  // namespace

Stream OpenFileStream(const std::string& utf8Path) {
    Stream stream = Own(fz_new_stream, static_cast<void*>(nullptr), Next, Drop);
    Call(Open, stream.get(), utf8Path.c_str());
    return stream;
}

}  // namespace mu
