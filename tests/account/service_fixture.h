#pragma once
// A test with its own data folder, a freshly initialised CAppContext and a running account-service
// stand-in that the deployment settings point at. Transfers run with the program's own limits;
// a test of a stalled answer shortens them with UseStallLimits.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/account-service/account_service.h"

// Sets an environment variable (or unsets it for nullopt) and puts it back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name(name) {
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

class AccountServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Restarts the stand-in with other options (certificate names, polls); the deployment
    // settings follow it.
    void RestartService(standin::StandInOptions options);
    // Points the program at the stand-in, trusting `caBundle`.
    void UseService(const std::string& caBundle);

    // Transfer limits of 2 s, so that a test waiting out a stalled answer ends soon.
    static void UseStallLimits();
    standin::StandInOptions DefaultOptions() const;
    std::wstring UserFolderOf(const std::string& openId) const;
    static std::string ReadFile(const std::filesystem::path& path);
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes);

    std::filesystem::path root;        // removed after the test
    std::filesystem::path dataFolder;  // the context's data folder
    std::string secret;
    standin::AccountServiceStandIn service;

private:
    // The test's proxy exceptions, the environment's own put back after it.
    std::optional<ScopedVariable> noProxy;
    std::optional<ScopedVariable> noProxyUpper;
};

// The JSON of the client record, with this context, as the service should receive it.
std::string ExpectedClientJson(const std::string& openId);

// A file is a picture the stand-in made when it starts with PNG's signature.
bool StartsWithPng(const std::string& bytes);
