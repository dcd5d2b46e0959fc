#pragma once
// The WeChat QR sign-in ("loginWnd.xml"): fetches a QR code from the account service, shows it,
// polls every 3 s until the code was scanned and confirmed, lets it expire after 3 min and
// closes itself once the user is signed in. Run modally by the main window.
//
// The window's members are touched on the UI thread only. The fetch and the poll run on
// MiscThread with copies of what they need and post their results back bound to the window, so
// a closed window gets nothing. Only the latest fetch counts: an earlier one that finishes later
// never replaces the code on show.

#include <cstdint>
#include <functional>
#include <string>

#include "kit/base/weak_callback.h"
#include "kit/control/button.h"
#include "kit/control/label.h"
#include "kit/thread/task_queue.h"
#include "kit/window/window_impl_base.h"

class CLoginWnd : public ui::WindowImplBase {
public:
    enum QrState { kInitial = 0, kLoading = 1, kShown = 2, kExpired = 3, kFailed = 4 };

    static constexpr uint32_t kExpiryMs = 180000;
    static constexpr uint32_t kPollIntervalMs = 3000;

    CLoginWnd() = default;
    ~CLoginWnd() override = default;

    std::wstring GetLayoutFolder() const override;
    std::wstring GetLayoutFile() const override;

    QrState GetQrState() const { return state; }
    // The state token of the code on show (empty before the first one arrives).
    const std::string& GetStateToken() const { return stateToken; }

    // Starts (or restarts) fetching a code. UI thread.
    void LoadQrCode();
    // Shows the code fetched by fetch number `serial` (an empty path: the fetch failed); results
    // of older fetches are dropped. UI thread.
    void ShowQrCode(const std::wstring& path, const std::string& token, unsigned serial);
    // The poll timer: sends one poll for the code on show. UI thread.
    void SchedulePoll();
    // The expiry timer: the code is no longer valid, polling stops. UI thread.
    void OnQrCodeExpired();
    // The user is signed in: refreshes the main window's head image and closes. UI thread only
    // (does nothing elsewhere).
    void OnLoginSuccess();

    using ShowCallback =
        std::function<void(const std::wstring& path, const std::string& token, unsigned serial)>;
    // The fetch, on MiscThread: a new state token and its QR picture (an empty path on failure),
    // handed to `show`, which is posted to the UI thread. Does nothing on the UI thread.
    static void FetchQrCode(unsigned serial, const ShowCallback& show);
    // One poll for `token`, on MiscThread: `signedIn` or `pending` is posted to the UI thread.
    // Does nothing on the UI thread.
    static void CheckLogin(const std::string& token, const std::function<void()>& signedIn,
                           const std::function<void()>& pending);

protected:
    void OnInitWindow() override;
    // Cancels a fetch that has not started yet.
    void OnClosing() override;

private:
    // Called back on the UI thread with a poll's answer that was not a sign-in.
    void OnPollAnswered(const std::string& token);
    // The picture of "img_ctrl"; `clickable` when a click on it fetches a new code.
    void ShowPicture(const std::wstring& imageString, bool clickable);
    void ShowHint(const std::wstring& text);

    std::string stateToken;
    ui::Control* imageCtrl = nullptr;
    ui::Button* refreshBtn = nullptr;
    ui::Label* hintLabel = nullptr;
    ui::WeakCallbackFlag expiryFlag;
    ui::WeakCallbackFlag pollFlag;
    QrState state = kInitial;
    ui::TaskId fetchTaskId = 0;
    // Counts the fetches; a result is shown only when it belongs to the latest one.
    unsigned fetchSerial = 0;
};
