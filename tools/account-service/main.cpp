// pz-account-service: runs the account-service stand-in until it is interrupted (or the watched
// process ends), so the program can sign in locally. The secret is read from a file, never from
// the command line, and never printed.

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/account-service/account_service.h"
#include "tools/account-service/test_certificates.h"

namespace {

// Printed to stdout for --help (exit 0) and to stderr after any argument error (exit 2).
const char kUsage[] =
    "usage: pz-account-service --secret-file FILE [--folder DIR] [--host 127.0.0.1] [--port 0]\n"
    "                          [--polls 3] [--latest-version 1.0.0.0] [--latest-url URL]\n"
    "                          [--info-file FILE] [--exit-with-pid PID]\n"
    "Serves HTTPS on HOST:PORT with a CA made at start (written to DIR/ca.pem) and writes\n"
    "\"serviceBaseUrl=…\" and \"caBundle=…\" lines to the info file once it listens.\n";

// Only the first line counts. Trailing CR, spaces and tabs are trimmed so a file with CRLF endings
// gives the same secret. False when the file can't be read or the line is empty after trimming.
bool ReadSecret(const std::string& path, std::string& secret) {
    std::ifstream file(path);
    if (!file || !std::getline(file, secret)) {
        return false;
    }
    while (!secret.empty() && (secret.back() == '\r' || secret.back() == ' ' || secret.back() == '\t')) {
        secret.pop_back();
    }
    return !secret.empty();
}

// The whole text must be a decimal number, and errno catches values out of range: "80x" is refused
// because end stops at 'x'.
bool ParseInt(const char* text, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

// Waits for SIGINT or SIGTERM, or for the watched process to end.
void WaitForEnd(long long watchedPid) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // sigtimedwait takes the blocked signals off the queue and returns within a second even
    // without one, so the watched process is checked about once a second.
    const timespec second{1, 0};
    while (true) {
        if (sigtimedwait(&signals, nullptr, &second) > 0) {
            return;
        }
        // Signal 0 only probes the process. ESRCH means it is gone; other errors such as EPERM
        // keep the wait going.
        if (watchedPid > 0 && kill(static_cast<pid_t>(watchedPid), 0) != 0 && errno == ESRCH) {
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    standin::StandInOptions options;
    std::string secretFile;
    std::string infoFile;
    long long watchedPid = 0;
    // Every option takes a value, so a flag given last is a usage error. A number that fails its
    // range check falls through to "bad option".
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc) {
            std::cerr << kUsage;
            return 2;
        }
        const char* value = argv[++i];
        long long number = 0;
        if (name == "--secret-file") {
            secretFile = value;
        } else if (name == "--folder") {
            options.folder = value;
        } else if (name == "--host") {
            options.host = value;
        } else if (name == "--port" && ParseInt(value, number) && number >= 0 && number <= 65535) {
            options.port = static_cast<int>(number);
        } else if (name == "--polls" && ParseInt(value, number) && number >= 1 && number <= 1000) {
            options.pollsBeforeLogin = static_cast<int>(number);
        } else if (name == "--latest-version") {
            options.latestVersion = value;
        } else if (name == "--latest-url") {
            options.latestUrl = value;
        } else if (name == "--info-file") {
            infoFile = value;
        } else if (name == "--exit-with-pid" && ParseInt(value, number) && number > 0) {
            watchedPid = number;
        } else {
            std::cerr << "pz-account-service: bad option " << name << "\n" << kUsage;
            return 2;
        }
    }
    if (secretFile.empty() || !ReadSecret(secretFile, options.secret)) {
        std::cerr << "pz-account-service: a non-empty --secret-file is required\n" << kUsage;
        return 2;
    }
    // endl flushes each line, so a process reading the output sees every request as it is
    // answered.
    options.log = [](const std::string& line) { std::cout << line << std::endl; };

    // The signals are taken by WaitForEnd; block them before the server's threads exist.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads started later inherit this mask, so SIGINT and SIGTERM reach only sigtimedwait
    // instead of ending the process at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client already closed would otherwise kill the process with
    // SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    standin::AccountServiceStandIn service;
    if (!service.Start(options)) {
        std::cerr << "pz-account-service: could not start on " << options.host << ":" << options.port << "\n";
        return 1;
    }
    std::cout << "serviceBaseUrl=" << service.BaseUrl() << "\ncaBundle=" << service.CaPath() << std::endl;
    // The info file is written only after Start has succeeded, so its presence means the server is
    // listening.
    if (!infoFile.empty() &&
        !standin::WriteTextFile(infoFile, "serviceBaseUrl=" + service.BaseUrl() + "\ncaBundle=" + service.CaPath() + "\n")) {
        std::cerr << "pz-account-service: could not write " << infoFile << "\n";
        return 1;
    }
    WaitForEnd(watchedPid);
    // Stop wakes held or stalled answers and joins the serving thread before exiting with 0.
    service.Stop();
    return 0;
}
