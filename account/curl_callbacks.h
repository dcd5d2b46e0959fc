#pragma once
// The data callbacks handed to libcurl by the transport, with the state each one works on.
// They run inside curl_easy_perform on the calling thread and never throw.

#include <cstddef>
#include <cstdio>
#include <string>

// A request body being uploaded: the bytes and how far libcurl has read them.
struct UploadState {
    std::string bytes;
    size_t offset = 0;
};

// Where an answer's body is collected; a body longer than `limit` aborts the transfer.
struct ResponseSink {
    std::string* text = nullptr;
    size_t limit = 0;
};

// An open file receiving a download; more than `limit` bytes abort the transfer. The first
// bytes are kept so the caller can tell what kind of file arrived.
struct FileSink {
    std::FILE* file = nullptr;
    size_t limit = 0;
    size_t written = 0;
    std::string head;
};

// Copies at most 4096 bytes (and at most size * count) of the body; 0 once it is exhausted.
size_t CurlReadFromString(char* buffer, size_t size, size_t count, void* uploadState);
// Appends the bytes; returns a short count (libcurl's write error) past the sink's limit.
size_t CurlAppendToString(char* data, size_t size, size_t count, void* responseSink);
// Writes the bytes; a short write or a file past the sink's limit ends the transfer.
size_t CurlWriteToFile(char* data, size_t size, size_t count, void* fileSink);
