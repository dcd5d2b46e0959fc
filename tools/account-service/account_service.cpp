/*
 * Runs an HTTPS server (httplib's SSLServer) on a loopback host with a certificate set made at
 * start, and answers every request through one handler. The handler first records the request,
 * then gives a scripted answer when one is set for the exact path, and otherwise answers normally:
 * GET for the head picture, the download page and the QR code, and POST under kPrefix with checks
 * of the signed headers and the body. A QR request registers its state, and later login/status
 * polls count up until pollsBeforeLogin signs the user in. The scripts, the received list, the
 * poll counts and the options changed at run time are shared between handler threads and the
 * caller's thread under one mutex. A condition variable wakes stalled or held answers on
 * ReleaseHeld or Stop, and Stop joins the serving thread and removes the folder only when Start
 * made it.
 */
#include "tools/account-service/account_service.h"

// Built with the package's own defines (OpenSSL support among them), see tools/CMakeLists.txt.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "tools/account-service/png_pictures.h"
#include "tools/account-service/request_checks.h"
#include "tools/account-service/test_certificates.h"

namespace standin {
namespace {

const char kPrefix[] = "/pelzorvin/";
const char kHeadImagePath[] = "/static/head.png";
const char kDownloadPath[] = "/download";

// remaining counts the answers left; a negative value (the default -1) is never decremented, so
// such a script lasts until it is replaced or cleared.
struct ScriptEntry {
    ScriptedAnswer answer;
    int remaining = -1;
};

// Each JSON answer has this shape; the handlers use code 1 for success and 0 for a refusal or a
// wait. nlohmann's default object keeps its keys sorted, so Envelope(0, "unknown state") dumps as
// {"code":0,"items":{},"message":"unknown state"}.
std::string Envelope(int code, const std::string& message, const nlohmann::json& items = nlohmann::json::object()) {
    return nlohmann::json{{"code", code}, {"message", message}, {"items", items}}.dump();
}

// Wall-clock seconds, because CheckToken compares them with the timestamp the client sent.
long long NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Falls back to /tmp when the system temp folder can't be found. mkdtemp fills in the XXXXXX in
// place, so the buffer becomes the created path; an empty result makes Start fail.
std::string MakeTemporaryFolder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = "/tmp";
    }
    std::string pattern = (base / "pz-account-service-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

}  // namespace

std::vector<std::string> ReceivedRequest::HeaderValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        // The length check comes first so std::equal never reads past the end of name; with it,
        // "content-type" matches a header sent as "Content-Type".
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            values.push_back(value);
        }
    }
    return values;
}

// Fields above the mutex are set by Start before the serving thread runs; those from the mutex
// down are read and changed by handler threads and the caller's thread, always under the mutex.
struct AccountServiceStandIn::Impl {
    StandInOptions options;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread serving;
    std::string folder;
    bool ownsFolder = false;
    std::string caPath;
    int port = 0;
    std::string headPicture;

    // mutable so that const methods such as Received can lock it.
    mutable std::mutex mutex;
    std::condition_variable stallEnded;
    bool stopping = false;
    // The gate starts open, so held answers pass until Script closes it with a held answer.
    bool heldReleased = true;
    std::map<std::string, ScriptEntry> scripts;
    std::vector<ReceivedRequest> received;
    std::map<std::string, int> pollsByState;  // states a QR code was handed out for

    // The port is 0 until Start has bound one.
    std::string Origin() const { return "https://" + options.host + ":" + std::to_string(port); }

    void Handle(const httplib::Request& request, httplib::Response& response);
    void Record(const httplib::Request& request);
    bool AnswerScripted(const std::string& path, httplib::Response& response);
    void AnswerNormally(const httplib::Request& request, httplib::Response& response);
    void AnswerQrCode(const httplib::Request& request, httplib::Response& response);
    void AnswerPost(const httplib::Request& request, const std::string& name, httplib::Response& response);
    // Empty when the POST carries one JSON content type, one token and one timestamp that agree.
    std::string CheckSignedHeaders(const httplib::Request& request) const;
};

// Runs before any answer, so refused, scripted and failing requests are all kept. The copy is made
// outside the lock and only the push is locked. The query is the target after its first '?':
// "/a?x=1&y=2" gives "x=1&y=2".
void AccountServiceStandIn::Impl::Record(const httplib::Request& request) {
    ReceivedRequest entry;
    entry.method = request.method;
    entry.path = request.path;
    const size_t question = request.target.find('?');
    entry.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    for (const auto& [name, value] : request.headers) {
        entry.headers.emplace_back(name, value);
    }
    entry.body = request.body;
    std::lock_guard<std::mutex> lock(mutex);
    received.push_back(std::move(entry));
}

// The answer is copied under the lock, because the entry may be erased here or replaced by Script
// while this request waits.
bool AccountServiceStandIn::Impl::AnswerScripted(const std::string& path, httplib::Response& response) {
    ScriptedAnswer answer;
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto found = scripts.find(path);
        if (found == scripts.end()) {
            return false;
        }
        answer = found->second.answer;
        // With times 2, the first request takes remaining to 1 and the second to 0, which erases
        // the script; a third request then gets the normal answer.
        if (found->second.remaining > 0 && --found->second.remaining == 0) {
            scripts.erase(found);
        }
        // Both waits release the mutex while they sleep, so other requests and ReleaseHeld can
        // proceed. A stall ends early only once Stop sets stopping; the predicate covers spurious
        // wakeups.
        if (answer.stallMs > 0) {
            stallEnded.wait_for(lock, std::chrono::milliseconds(answer.stallMs), [this] { return stopping; });
        }
        // No timeout here: only ReleaseHeld or Stop ends this wait. When both a stall and a hold
        // are set, the stall runs first.
        if (answer.held) {
            stallEnded.wait(lock, [this] { return stopping || heldReleased; });
        }
    }
    // A scripted answer skips every check and is written as given, after the lock is released.
    response.status = answer.status;
    if (!answer.location.empty()) {
        response.set_header("Location", answer.location);
    }
    response.set_content(answer.body, answer.contentType.c_str());
    return true;
}

// Counting the values refuses duplicated headers. The content type must match exactly, so
// "application/json; charset=utf-8" is refused. The token verdict comes from CheckToken with the
// shared secret and tolerance; empty means accepted.
std::string AccountServiceStandIn::Impl::CheckSignedHeaders(const httplib::Request& request) const {
    if (request.get_header_value_count("Content-Type") != 1 ||
        request.get_header_value("Content-Type") != "application/json") {
        return "content type must be application/json";
    }
    if (request.get_header_value_count("token") != 1 || request.get_header_value_count("timestamp") != 1) {
        return "one token and one timestamp header expected";
    }
    return CheckToken(request.get_header_value("token"), request.get_header_value("timestamp"), options.secret,
                      options.timestampToleranceSeconds, NowSeconds());
}

// The checks run in a fixed order: a missing or repeated parameter gives 400, a token refusal
// gives 401, and an empty state gives 400.
void AccountServiceStandIn::Impl::AnswerQrCode(const httplib::Request& request, httplib::Response& response) {
    static const char* const kNames[] = {"machineId", "state", "systemArchitecture", "systemVersion", "timestamp",
                                         "token"};
    for (const char* name : kNames) {
        if (request.get_param_value_count(name) != 1) {
            response.status = 400;
            response.set_content(Envelope(0, std::string("one ") + name + " expected"), "application/json");
            return;
        }
    }
    // Each of the six names appears exactly once by now, so a larger count means some other
    // parameter was sent.
    if (request.params.size() != std::size(kNames)) {
        response.status = 400;
        response.set_content(Envelope(0, "unexpected parameters"), "application/json");
        return;
    }
    const std::string refused = CheckToken(request.get_param_value("token"), request.get_param_value("timestamp"),
                                           options.secret, options.timestampToleranceSeconds, NowSeconds());
    const std::string state = request.get_param_value("state");
    // A token refusal takes precedence: a bad token with an empty state gives 401 and the token
    // message.
    if (!refused.empty() || state.empty()) {
        response.status = refused.empty() ? 400 : 401;
        response.set_content(Envelope(0, refused.empty() ? "empty state" : refused), "application/json");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Handing out a QR code again for the same state resets its count, so polling starts over.
        pollsByState[state] = 0;
    }
    response.set_content(MakeQrPicture(state), "image/png");
}

// name is the path after kPrefix. An unknown name gives 404 before any header check, then a header
// refusal gives 415 or 401, and a body refusal gives 400.
void AccountServiceStandIn::Impl::AnswerPost(const httplib::Request& request, const std::string& name,
                                             httplib::Response& response) {
    static const std::map<std::string, std::vector<Field>> kBodies = {
        {"login/status",
         {{"machineId", FieldKind::Text},
          {"state", FieldKind::Text},
          {"systemArchitecture", FieldKind::Number},
          {"systemVersion", FieldKind::Text}}},
        {"log/login", kClientInfoFields},
        {"log/operation",
         [] {
             std::vector<Field> fields = kClientInfoFields;
             fields.push_back({"fileCount", FieldKind::Number});
             fields.push_back({"logAction", FieldKind::Text});
             fields.push_back({"logType", FieldKind::Text});
             return fields;
         }()},
        {"system/checkversion", kClientInfoFields},
    };
    const auto body = kBodies.find(name);
    if (body == kBodies.end()) {
        response.status = 404;
        response.set_content(Envelope(0, "no such request"), "application/json");
        return;
    }
    std::string refused = CheckSignedHeaders(request);
    if (!refused.empty()) {
        // Only the content-type refusal from CheckSignedHeaders contains "content type" and gets
        // 415; the count and token refusals get 401.
        response.status = refused.find("content type") != std::string::npos ? 415 : 401;
        response.set_content(Envelope(0, refused), "application/json");
        return;
    }
    refused = CheckBody(request.body, body->second);
    if (!refused.empty()) {
        response.status = 400;
        response.set_content(Envelope(0, refused), "application/json");
        return;
    }

    std::string answer;
    if (name == "login/status") {
        // The body has already passed CheckBody with state as a text field. If at() or get()
        // throws anyway, Handle turns the exception into a 500.
        const std::string state = nlohmann::json::parse(request.body).at("state").get<std::string>();
        std::lock_guard<std::mutex> lock(mutex);
        const auto polls = pollsByState.find(state);
        if (polls == pollsByState.end()) {
            answer = Envelope(0, "unknown state");
        } else if (++polls->second >= options.pollsBeforeLogin) {
            answer = Envelope(1, "ok",
                              {{"user",
                                {{"openid", options.openid},
                                 {"nickname", options.nickname},
                                 {"headimgurl", Origin() + kHeadImagePath}}}});
        } else {
            answer = Envelope(0, "waiting for confirmation");
        }
    } else if (name == "system/checkversion") {
        // Locked because SetLatestVersion may change the version and URL from another thread.
        std::lock_guard<std::mutex> lock(mutex);
        const std::string url = options.latestUrl.empty() ? Origin() + kDownloadPath : options.latestUrl;
        answer = Envelope(
            1, "ok",
            {{"systemInfo", {{"version", options.latestVersion}, {"url", url}, {"description", "stand-in build"}}}});
    } else {
        answer = Envelope(1, "ok");
    }
    response.set_content(answer, "application/json");
}

void AccountServiceStandIn::Impl::AnswerNormally(const httplib::Request& request, httplib::Response& response) {
    const std::string& path = request.path;
    const bool isGet = request.method == "GET";
    const bool isPost = request.method == "POST";
    // The three fixed GET paths: any other method gets a bare 405 with no body.
    if (path == kHeadImagePath || path == kDownloadPath || path == std::string(kPrefix) + "login/qrcode") {
        if (!isGet) {
            response.status = 405;
            return;
        }
        if (path == kHeadImagePath) {
            response.set_content(headPicture, "image/png");
        } else if (path == kDownloadPath) {
            response.set_content("<html><body>Pelzorvin stand-in download page</body></html>", "text/html");
        } else {
            AnswerQrCode(request, response);
        }
        return;
    }
    // rfind at position 0 is a prefix test; paths outside kPrefix get a bare 404.
    if (path.rfind(kPrefix, 0) != 0) {
        response.status = 404;
        return;
    }
    if (!isPost) {
        response.status = 405;
        response.set_content(Envelope(0, "POST expected"), "application/json");
        return;
    }
    // sizeof kPrefix counts the terminating zero, hence the -1: kPrefix followed by "login/status"
    // yields "login/status".
    AnswerPost(request, path.substr(sizeof kPrefix - 1), response);
}

// Scripted answers are outside the try, so only the normal path has exceptions mapped to 500.
// Every request is logged once with its final status.
void AccountServiceStandIn::Impl::Handle(const httplib::Request& request, httplib::Response& response) {
    Record(request);
    if (!AnswerScripted(request.path, response)) {
        try {
            AnswerNormally(request, response);
        } catch (const std::exception&) {
            response.status = 500;
        }
    }
    if (options.log) {
        // httplib fills in 200 after the handler when none was set.
        const int status = response.status == -1 ? 200 : response.status;
        options.log(request.method + " " + request.path + " -> " + std::to_string(status));
    }
}

AccountServiceStandIn::AccountServiceStandIn() : impl(std::make_unique<Impl>()) {}

AccountServiceStandIn::~AccountServiceStandIn() {
    Stop();
}

// Refuses a second Start while serving, and refuses an empty secret. ownsFolder is true only when
// the folder was made here, so Stop never deletes a folder the caller gave.
bool AccountServiceStandIn::Start(const StandInOptions& options) {
    if (impl->server || options.secret.empty()) {
        return false;
    }
    impl->options = options;
    impl->folder = options.folder.empty() ? MakeTemporaryFolder() : options.folder;
    impl->ownsFolder = options.folder.empty();
    if (impl->folder.empty()) {
        return false;
    }
    CertificateSet certificates;
    if (!MakeCertificateSet(options.certificateNames, certificates)) {
        return false;
    }
    // The CA certificate is written so clients can be told to trust it (CaPath).
    impl->caPath = impl->folder + "/ca.pem";
    if (!WriteTextFile(impl->caPath, ToPem(certificates.caCertificate.get()))) {
        return false;
    }
    impl->headPicture = MakeHeadPicture(options.openid);

    // The server context keeps its own references to the certificate and key.
    auto server =
        std::make_unique<httplib::SSLServer>(certificates.serverCertificate.get(), certificates.serverKey.get());
    if (!server->is_valid()) {
        return false;
    }
    server->set_keep_alive_timeout(1);
    // The handler keeps a raw Impl pointer. That is valid because Stop joins the serving thread
    // before the server is reset, and the destructor calls Stop before impl is destroyed.
    Impl* state = impl.get();
    const auto handler = [state](const httplib::Request& request, httplib::Response& response) {
        state->Handle(request, response);
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Delete(".*", handler);
    // Port 0 lets bind_to_any_port pick and return a free port, and a negative result means
    // failure. A fixed port yields itself on success or -1.
    const int port = options.port == 0 ? server->bind_to_any_port(options.host)
                                       : (server->bind_to_port(options.host, options.port) ? options.port : -1);
    if (port <= 0) {
        return false;
    }
    impl->port = port;
    impl->stopping = false;
    impl->server = std::move(server);
    // listen_after_bind runs the accept loop on this thread until server->stop().
    impl->serving = std::thread([state] { state->server->listen_after_bind(); });
    // A stop before the loop runs would be missed by httplib and leave the thread serving.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond for up to ten seconds.
    while (!impl->server->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!impl->server->is_running()) {
        Stop();
        return false;
    }
    return true;
}

// Does nothing when not started, so repeated calls and the destructor's call are harmless.
void AccountServiceStandIn::Stop() {
    if (!impl->server) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        // Set and announced before server->stop(), so a handler stalled or held in AnswerScripted
        // returns at once instead of keeping the shutdown waiting.
        impl->stopping = true;
    }
    impl->stallEnded.notify_all();
    impl->server->stop();
    if (impl->serving.joinable()) {
        impl->serving.join();
    }
    // Resetting the server lets a later Start run again; that Start clears stopping.
    impl->server.reset();
    if (impl->ownsFolder) {
        std::error_code ignored;
        std::filesystem::remove_all(impl->folder, ignored);
    }
}

std::string AccountServiceStandIn::BaseUrl() const {
    return impl->Origin() + kPrefix;
}

std::string AccountServiceStandIn::CaPath() const {
    return impl->caPath;
}

std::string AccountServiceStandIn::HeadImageUrl() const {
    return impl->Origin() + kHeadImagePath;
}

int AccountServiceStandIn::Port() const {
    return impl->port;
}

// times 0 removes the script for path, and a negative value never expires. A new call for the same
// path replaces the earlier script and its count.
void AccountServiceStandIn::Script(const std::string& path, const ScriptedAnswer& answer, int times) {
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (times == 0) {
        impl->scripts.erase(path);
        return;
    }
    impl->scripts[path] = {answer, times};
    if (answer.held) {
        // The gate is shared: a held script closes it for every held answer until the next
        // ReleaseHeld.
        impl->heldReleased = false;
    }
}

// The gate stays open until another held answer is scripted.
void AccountServiceStandIn::ReleaseHeld() {
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->heldReleased = true;
    }
    impl->stallEnded.notify_all();
}

void AccountServiceStandIn::ClearScripts() {
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->scripts.clear();
}

void AccountServiceStandIn::SetLatestVersion(const std::string& version, const std::string& url) {
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->options.latestVersion = version;
    impl->options.latestUrl = url;
}

void AccountServiceStandIn::SetPollsBeforeLogin(int polls) {
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->options.pollsBeforeLogin = polls;
}

// Returns a copy, so callers can read it without holding the lock.
std::vector<ReceivedRequest> AccountServiceStandIn::Received() const {
    std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->received;
}

// Compares the path exactly; the query plays no part.
std::vector<ReceivedRequest> AccountServiceStandIn::ReceivedOn(const std::string& path) const {
    std::vector<ReceivedRequest> matching;
    for (ReceivedRequest& request : Received()) {
        if (request.path == path) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

void AccountServiceStandIn::ClearReceived() {
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->received.clear();
}

}  // namespace standin
