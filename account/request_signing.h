#pragma once
// Request signing: the service recomputes the token from the timestamp and the shared secret.
// The secret comes from the deployment settings and is never logged. Callable on any thread.

#include <string>
#include <vector>

// Header lines without line ends, sent in list order.
using HeaderList = std::vector<std::string>;

// 32 lower-case hexadecimal characters: MD5 of the timestamp text followed by the secret.
std::string MakeRequestToken(const std::string& timestamp, const std::string& secret);

// Appends "token: …" then "timestamp: …", both from one timestamp taken now and the
// deployment settings' secret. Returns false and appends nothing when no secret is set.
bool BuildAuthHeaders(HeaderList& headers);
