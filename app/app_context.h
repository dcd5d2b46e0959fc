#pragma once
// The process-wide application and sign-in context, and the settings file "conf.dat".
// Init runs once on the UI thread before the worker starts; afterwards the fields below are
// read-only, except the sign-in fields, which are reached only through the accessors (they take
// signInMutex).

#include <functional>
#include <mutex>
#include <string>

// Where Init looks for things; tests point these elsewhere. Empty members mean the defaults.
struct AppContextEnvironment {
    std::wstring dataFolder;  // default: $XDG_CONFIG_HOME/pelzorvin, else ~/.config/pelzorvin
    std::function<bool(std::string& text)> macAddress;  // default: GetMacAddress
    std::function<unsigned()> randomSeed;                // default: std::random_device
    bool initLogger = true;
    bool initCurl = true;
};

struct SignInState {
    std::string openId;
    std::wstring userName;
    std::wstring userImage;
};

// True when a settings value can be written as it is: a line break or another control
// character would change the settings file's lines, so such a value is never stored.
bool IsStorableSetting(const std::string& value);

// "major.minor.patch" from a kernel release such as "6.1.0-18-amd64" (a missing part is 0);
// empty when the release does not start with a number.
std::string KernelReleaseVersion(const std::string& release);

class CAppContext {
public:
    static CAppContext& Instance();

    // False when there is no usable data folder (unusableDataFolder names the one tried): the
    // program then must not go on, as nothing it keeps could be saved.
    bool Init();
    bool Init(const AppContextEnvironment& environment);
    // True when the settings file could be read. A file that exists but cannot be read is kept:
    // SaveConfig then writes nothing for the rest of the run.
    bool LoadConfig();
    void SaveConfig();   // rewrites the settings file; takes signInMutex itself

    std::wstring ConfigFilePath() const;  // empty while there is no data folder

    // Sign-in fields: each call holds signInMutex for the access and hands out copies.
    SignInState GetSignIn() const;
    std::string GetOpenId() const;
    bool IsSignedIn() const;
    void SetSignIn(const std::string& openId, const std::wstring& userName);
    void SetUserImage(const std::wstring& userImage);
    void ClearSignIn();
    void SetLatestVersion(const std::wstring& latestVersion, const std::wstring& url);
    std::wstring GetLatestVersion() const;
    std::wstring GetLatestVersionUrl() const;

    // Written by Init only.
    std::string machineId;
    std::string systemVersion;
    int systemArchitecture = 0;
    std::wstring version;
    std::wstring dataFolder;          // empty when it cannot be used
    std::wstring unusableDataFolder;  // the folder tried when dataFolder is empty (may be empty)

private:
    CAppContext() = default;

    std::string openId;
    std::wstring userImage;
    std::wstring userName;
    std::wstring latestVersion;
    std::wstring latestVersionUrl;
    mutable std::mutex signInMutex;
    bool keepConfigFile = false;  // written by LoadConfig, read under signInMutex by SaveConfig
};
