#pragma once
// A plain-http service on loopback for the tests of the https rule: it counts what reaches it,
// answers every POST with a successful envelope and every GET with a small PNG picture.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

class PlainHttpService {
public:
    // Listens on `address` ("127.0.0.1", or "::1" for IPv6 loopback); port stays -1 when it
    // cannot.
    explicit PlainHttpService(const char* address = "127.0.0.1") {
        server.Post(".*", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            response.set_content(R"({"code":1,"message":"ok","items":{}})", "application/json");
        });
        server.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            response.set_content(std::string("\x89PNG\r\n\x1a\n", 8) + "picture", "image/png");
        });
        // Listening from here on: a connection waits in the backlog until the thread serves it.
        port = server.bind_to_any_port(address);
        thread = std::thread([this] { server.listen_after_bind(); });
        // stop() before the loop runs would be lost and the join would wait for ever: a test
        // that sends nothing ends at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (port > 0 && !server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    ~PlainHttpService() {
        server.stop();
        thread.join();
    }
    PlainHttpService(const PlainHttpService&) = delete;
    PlainHttpService& operator=(const PlainHttpService&) = delete;

    int port = -1;
    std::atomic<int> requests{0};

private:
    httplib::Server server;
    std::thread thread;
};
