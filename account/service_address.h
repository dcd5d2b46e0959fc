#pragma once
// Addresses of the account service's requests. Callable on any thread; never throw.

#include <string>
#include <utility>
#include <vector>

// The service's address of one request, e.g. ServiceUrl("login/status"): the deployment
// settings' base address (ending in "/pelzorvin/") followed by `path`. Empty when no base
// address is set, and when it is neither https nor a loopback address (logged): nothing may
// then be sent.
std::string ServiceUrl(const std::string& path);

// "name=value&name=value" with every value URL-escaped; empty when escaping fails.
std::string QueryString(const std::vector<std::pair<std::string, std::string>>& parameters);
