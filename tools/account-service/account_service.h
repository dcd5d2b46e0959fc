#pragma once
// A stand-in of the account service for tests and local runs: HTTPS on a loopback address with a
// certificate from a CA made at start. It checks what the program sends (method, headers, token,
// query, body), signs a user in after a number of polls, serves the QR and head pictures,
// answers version checks, and can be told to answer badly. Everything it received is kept for
// tests to read. Its methods may be called from any thread.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace standin {

struct StandInOptions {
    std::string host = "127.0.0.1";
    int port = 0;        // 0: any free port
    std::string secret;  // the request-signing secret it shares with the program; required
    std::string folder;  // where "ca.pem" is written; empty: a new temporary folder
    // subjectAltName entries of the server certificate.
    std::vector<std::string> certificateNames = {"IP:127.0.0.1", "DNS:localhost"};
    int pollsBeforeLogin = 3;  // the poll of a QR code that finds it confirmed
    std::string openid = "oPz-standin-0001";
    std::string nickname = "测试用户";
    std::string latestVersion = "1.0.0.0";
    std::string latestUrl;  // empty: the stand-in's own "/download" address
    long timestampToleranceSeconds = 300;
    // Told one line per answered request (method, path, status); never the secret or a token.
    std::function<void(const std::string&)> log;
};

struct ReceivedRequest {
    std::string method;
    std::string path;   // without the query
    std::string query;  // as sent, without "?"
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent
    std::string body;

    // The values of a header (case-insensitive name), in the order received.
    std::vector<std::string> HeaderValues(const std::string& name) const;
};

// An answer given instead of the normal one.
struct ScriptedAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::string location;  // a Location header when not empty
    int stallMs = 0;       // wait this long first (cut short by Stop)
    bool held = false;     // wait until ReleaseHeld (or Stop): a request kept in flight
};

class AccountServiceStandIn {
public:
    AccountServiceStandIn();
    ~AccountServiceStandIn();
    AccountServiceStandIn(const AccountServiceStandIn&) = delete;
    AccountServiceStandIn& operator=(const AccountServiceStandIn&) = delete;

    // Makes the CA and certificate, writes "ca.pem", binds and starts serving. False on failure.
    bool Start(const StandInOptions& options);
    // Stops serving and releases stalled answers; also done by the destructor.
    void Stop();

    std::string BaseUrl() const;       // "https://127.0.0.1:<port>/pelzorvin/"
    std::string CaPath() const;        // the CA certificate to trust (PEM)
    std::string HeadImageUrl() const;  // the head image the signed-in profile names
    int Port() const;

    // Answers requests to `path` ("/pelzorvin/login/status", "/static/head.png", …) with
    // `answer`; `times` answers, or every answer until cleared when negative.
    // Scripting a held answer closes the gate that holds it.
    void Script(const std::string& path, const ScriptedAnswer& answer, int times = -1);
    // Opens the gate: held answers waiting now, and those still to come, go out.
    void ReleaseHeld();
    void ClearScripts();
    void SetLatestVersion(const std::string& version, const std::string& url);
    void SetPollsBeforeLogin(int polls);

    std::vector<ReceivedRequest> Received() const;
    std::vector<ReceivedRequest> ReceivedOn(const std::string& path) const;
    void ClearReceived();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace standin
