/*
 * Builds account-service addresses from the deployment base address, handing out none unless the
 * base passes IsPrivateServiceAddress, and joins URL-escaped query parameters.
 */
#include "account/service_address.h"

#include <curl/curl.h>

#include <climits>

#include <spdlog/spdlog.h>

#include "account/answer_checks.h"
#include "app/deploy_settings.h"
#include "app/logger.h"

std::string ServiceUrl(const std::string& path) {
    std::string base = CurrentDeploySettings().serviceBaseUrl;
    if (base.empty()) {
        return {};
    }
    if (!IsPrivateServiceAddress(base)) {
        spdlog::error("account service address refused, not https: {}", EscapeForLog(base));
        return {};
    }
    // The separator is added only when missing, so a base with or without its final "/" gives the
    // same address.
    if (base.back() != '/') {
        base.push_back('/');
    }
    return base + path;
}

std::string QueryString(const std::vector<std::pair<std::string, std::string>>& parameters) {
    std::string query;
    for (const auto& [name, value] : parameters) {
        // curl_easy_escape takes an int length, so a longer value cannot be passed whole; the
        // whole query is then given up.
        if (value.size() > INT_MAX) {
            return {};
        }
        // libcurl ignores the handle here; the escaping needs none.
        char* escaped = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
        if (escaped == nullptr) {
            return {};
        }
        if (!query.empty()) {
            query += '&';
        }
        query += name + "=" + escaped;
        curl_free(escaped);
    }
    return query;
}
