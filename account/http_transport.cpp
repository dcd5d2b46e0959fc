/*
 * Carries the account service's HTTP traffic over libcurl: JSON POSTs whose answers go into a
 * string, and GET downloads written to a file. Each transfer makes its own easy handle, takes one
 * snapshot of the process-wide limits and applies SetCommonOptions. It then runs curl_easy_perform
 * on the calling thread with the callbacks from curl_callbacks. Downloads land in a temporary file
 * beside the target and are renamed into place only after a 200 status and a clean close, and for
 * images, a recognised file start. For callers, success means CURLE_OK together with status 200.
 */
#include "account/http_transport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "account/answer_checks.h"
#include "account/curl_callbacks.h"
#include "app/deploy_settings.h"
#include "app/file_util.h"
#include "app/text_util.h"

namespace {

// The mutex guards currentLimits only. Transfers copy the limits out, so the lock is never held
// during network I/O.
std::mutex limitsMutex;
TransportLimits currentLimits;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderSlist = std::unique_ptr<curl_slist, SlistDeleter>;

// Options every transfer shares: where to, which protocols, how to verify, how long to wait.
void SetCommonOptions(CURL* handle, const std::string& url, const TransportLimits& limits,
                      size_t maxBytes) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // libcurl takes a proxy from http_proxy and the like; a request to this machine (the local
    // stand-in service) would go to it, token and all, in the clear.
    if (IsLoopbackAddress(url)) {
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
    }
    // Addresses handed out by the service must not reach files or other protocols.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 3xx answer ends with that status and fails the 200 check
    // instead of leading to another address.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // This keeps libcurl from using signals for timeouts, which it needs when transfers run on
    // threads other than the main one.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    const std::string caBundle = CurrentDeploySettings().caBundle;
    if (!caBundle.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, caBundle.c_str());  // libcurl copies it
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    // Bodies whose announced size exceeds the cap are refused, and bodies with no announced size
    // are stopped by the sink's own limit in the callbacks.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
}

long ResponseStatus(CURL* handle) {
    long status = 0;
    // A failure gives 0, a value never equal to the 200 that every caller here requires.
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        return 0;
    }
    return status;
}

// The temporary file a download goes to beside `target`, made fresh and readable by the owner
// only; `path` receives its name.
std::FILE* CreateDownloadFile(const std::string& target, std::string& path) {
    const int fd = CreateTemporaryFile(AT_FDCWD, target + ".", ".part", path);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        // When fdopen fails the descriptor is still open, so it is closed and the empty temporary
        // file removed, leaving nothing behind.
        close(fd);
        unlink(path.c_str());
    }
    return file;
}

bool Download(const std::string& url, const std::wstring& path, bool imageOnly) {
    const std::string target = WideToUtf8(path);
    if (url.empty() || target.empty()) {
        return false;
    }
    EasyHandle handle(curl_easy_init());
    if (!handle) {
        return false;
    }
    std::string temporary;
    std::FILE* file = CreateDownloadFile(target, temporary);
    if (file == nullptr) {
        return false;
    }
    // One snapshot serves both the option limits and the sink, so a concurrent SetTransportLimits
    // cannot split them.
    const TransportLimits limits = GetTransportLimits();
    FileSink sink;
    sink.file = file;
    sink.limit = limits.maxDownloadBytes;

    SetCommonOptions(handle.get(), url, limits, limits.maxDownloadBytes);
    curl_easy_setopt(handle.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, CurlWriteToFile);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
    const CURLcode result = curl_easy_perform(handle.get());

    bool ok = result == CURLE_OK && ResponseStatus(handle.get()) == 200;
    // An image download whose first bytes match no known picture fails even with status 200. An
    // empty body leaves the head empty, so it fails too.
    if (imageOnly && !LooksLikeImage(sink.head)) {
        ok = false;
    }
    // The file is closed before the rename so all buffered bytes are written out under the final
    // name. A failed close also counts as failure.
    if (std::fclose(file) != 0) {
        ok = false;
    }
    // rename swaps the target in one step, so an earlier file at the target path stays untouched
    // unless a complete new one takes its place.
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        // Every failure removes the temporary file, so the target path only ever receives a
        // finished download.
        std::remove(temporary.c_str());
    }
    return ok;
}

}  // namespace

TransportLimits GetTransportLimits() {
    std::lock_guard<std::mutex> lock(limitsMutex);
    return currentLimits;
}

void SetTransportLimits(const TransportLimits& limits) {
    std::lock_guard<std::mutex> lock(limitsMutex);
    currentLimits = limits;
}

HeaderList JsonPostHeaders() {
    HeaderList headers{"Content-Type: application/json"};
    // On failure it returns an empty list, not the Content-Type line alone, so callers can tell
    // the auth headers could not be built.
    if (!BuildAuthHeaders(headers)) {
        return {};
    }
    return headers;
}

bool HttpPostJson(const std::string& url, const std::wstring& body, std::string& response) {
    const HeaderList headers = JsonPostHeaders();
    if (headers.empty() || url.empty()) {
        return false;
    }
    long status = 0;
    // status is filled only when the transfer itself succeeded, so a transport error and a non-200
    // answer both give false.
    return HttpPost(url, headers, body, response, status) == CURLE_OK && status == 200;
}

CURLcode HttpPost(const std::string& url, const HeaderList& headers, const std::wstring& body,
                  std::string& response, long& status) {
    // status is reset first so it stays 0 whenever the transfer fails.
    status = 0;
    EasyHandle handle(curl_easy_init());
    if (!handle) {
        return CURLE_FAILED_INIT;
    }
    const TransportLimits limits = GetTransportLimits();
    UploadState upload;
    // The wide body goes out as UTF-8, and its byte length is what gets announced below.
    upload.bytes = WideToUtf8(body);
    ResponseSink sink;
    sink.text = &response;
    sink.limit = limits.maxAnswerBytes;

    HeaderSlist list;
    for (const std::string& line : headers) {
        // curl_slist_append returns the same list head, so ownership is released before reset,
        // because resetting to the pointer already held would free the list. On the first pass the
        // list is null and a new node comes back.
        curl_slist* longer = curl_slist_append(list.get(), line.c_str());
        if (longer == nullptr) {
            // The list built so far stays owned and is freed on return.
            return CURLE_OUT_OF_MEMORY;
        }
        (void)list.release();
        list.reset(longer);
    }

    curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
    SetCommonOptions(handle.get(), url, limits, limits.maxAnswerBytes);
    curl_easy_setopt(handle.get(), CURLOPT_READFUNCTION, CurlReadFromString);
    curl_easy_setopt(handle.get(), CURLOPT_READDATA, &upload);
    // The body length is given up front, so libcurl knows how many bytes the read callback will
    // supply.
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload.bytes.size()));
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, CurlAppendToString);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, list.get());

    const CURLcode result = curl_easy_perform(handle.get());
    if (result == CURLE_OK) {
        status = ResponseStatus(handle.get());
    }
    return result;
}

bool HttpDownloadFile(const std::string& url, const std::wstring& path) {
    return Download(url, path, false);
}

// This is the same download, but it succeeds only when the file starts like a recognised picture.
bool HttpDownloadImage(const std::string& url, const std::wstring& path) {
    return Download(url, path, true);
}
