#pragma once
// HTTPS transport over libcurl's easy interface: signed JSON POSTs and plain downloads. Every
// call makes its own handle and blocks until the transfer ends or a time limit passes, so it
// belongs on MiscThread. Never throws; failures come back as the results below. TLS peer and
// host verification are always on; the deployment settings may name a CA bundle to trust.

#include <curl/curl.h>

#include <cstddef>
#include <string>

#include "account/request_signing.h"

// Time and size limits of every transfer.
struct TransportLimits {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    // A transfer slower than this many bytes per second for lowSpeedSeconds is abandoned.
    long lowSpeedBytesPerSecond = 16;
    long lowSpeedSeconds = 10;
    size_t maxAnswerBytes = 1024 * 1024;
    size_t maxDownloadBytes = 4 * 1024 * 1024;
};
TransportLimits GetTransportLimits();
// For tests and tools that need shorter limits; affects transfers started afterwards.
void SetTransportLimits(const TransportLimits& limits);

// The header list of a signed JSON POST: Content-Type, token, timestamp in this order. Empty
// when no signing secret is set.
HeaderList JsonPostHeaders();

// Signed POST of `body` (sent as UTF-8). True only when the transfer succeeded with status 200;
// `response` then holds the answer's body. False without a secret or with an empty url.
bool HttpPostJson(const std::string& url, const std::wstring& body, std::string& response);

// POST with the given header lines. Returns libcurl's result (CURLE_FAILED_INIT when no handle
// can be made); `status` receives the HTTP status of a completed transfer, else 0.
CURLcode HttpPost(const std::string& url, const HeaderList& headers, const std::wstring& body,
                  std::string& response, long& status);

// Unsigned GET of an http or https address into `path` (no redirects followed). The bytes go to
// a temporary file beside `path` that replaces it only when the transfer ends with status 200,
// so a failure never touches an existing file and leaves no partial one. Returns that success.
bool HttpDownloadFile(const std::string& url, const std::wstring& path);
// As HttpDownloadFile, and the bytes must also start like a PNG, JPEG, GIF or BMP picture.
bool HttpDownloadImage(const std::string& url, const std::wstring& path);
