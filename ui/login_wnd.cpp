/*
 * Runs the QR sign-in. LoadQrCode posts FetchQrCode to the misc thread, and its result returns
 * through ShowQrCode. A shown code arms a one-shot expiry timer and a one-shot poll timer, and
 * each poll answer that is not a sign-in re-arms the poll through OnPollAnswered. The timers hang
 * on expiryFlag and pollFlag, which are cancelled wherever a pending timer must not fire.
 * fetchSerial and stateToken tell late results from current ones, and OnClosing cancels the fetch
 * task and both flags.
 */
#include "ui/login_wnd.h"

#include "account/account_requests.h"
#include "app/file_util.h"
#include "app/thread_ids.h"
#include "kit/control/button.h"
#include "kit/control/label.h"
#include "kit/image/image_attribute.h"
#include "kit/thread/thread_manager.h"
#include "kit/window/global_manager.h"
#include "ui/click_binding.h"
#include "ui/main_wnd.h"
#include "ui/msg_box.h"

namespace {

const wchar_t kTitle[] = L"微信扫码登录";
const wchar_t kExpiredImage[] =
    L"file='../pelzorvin/misc/qrcode_expired.jpg' width='auto' height='auto' valign='center' "
    L"halign='center'";
const wchar_t kFailedImage[] =
    L"file='../pelzorvin/misc/qrcode_failed.png' width='auto' height='auto' valign='center' "
    L"halign='center'";

// The callback is registered with the kit's timer under the flag's weak flag, so cancelling the
// flag stops a timer that has not yet fired.
void AddOneShotTimer(ui::WeakCallbackFlag& flag, ui::TimerCallback callback, uint32_t delayMs) {
    ui::GlobalManager::Instance().Timer().AddTimer(flag.GetWeakFlag(), std::move(callback), delayMs,
                                                   1);
}

}  // namespace

std::wstring CLoginWnd::GetLayoutFolder() const {
    return L"pelzorvin";
}

std::wstring CLoginWnd::GetLayoutFile() const {
    return L"loginWnd.xml";
}

void CLoginWnd::OnInitWindow() {
    state = kInitial;
    imageCtrl = FindControl(L"img_ctrl");
    hintLabel = dynamic_cast<ui::Label*>(FindControl(L"hint_lbl"));
    // The first fetch starts before the buttons are bound, so a code begins loading as soon as the
    // window opens.
    LoadQrCode();
    refreshBtn = BindClick(*this, L"refresh_btn", [this] { LoadQrCode(); });
    if (imageCtrl != nullptr) {
        imageCtrl->AttachClick([this](const ui::EventArgs&) {
            // A click on the picture fetches again only for an expired code; only in that state
            // does ShowPicture give it the hand cursor.
            if (state == kExpired) {
                LoadQrCode();
            }
            return true;
        });
    }
    // The window has no frame of its own: its title bar carries a close button.
    BindClick(*this, L"close_btn", [this] { Close(); });
}

void CLoginWnd::LoadQrCode() {
    // A repeat request while loading shows a box, then restarts the fetch anyway unless the window
    // began closing while the box was open.
    if (state == kLoading) {
        ShowMsgBox(this, kTitle, L"正在加载登录二维码，请不要重复点击");
        if (IsClosing()) {
            return;
        }
    }
    state = kLoading;
    expiryFlag.Cancel();
    // The code on show is being replaced: no poll for it any more.
    pollFlag.Cancel();
    ShowPicture(kLoadingImage, false);
    ShowHint(L"正在加载二维码…");

    // Example: two loads take serials 1 and 2. If fetch 1 answers after fetch 2 started,
    // ShowQrCode sees 1 != 2 and drops that answer.
    const unsigned serial = ++fetchSerial;
    // The posted task carries only the serial and the weakly bound show callback, so the misc
    // thread never reads the window's members.
    ShowCallback show = ToWeakCallback([this](const std::wstring& path, const std::string& token,
                                              unsigned fetch) { ShowQrCode(path, token, fetch); });
    fetchTaskId = ui::ThreadManager::PostTask(
        kMiscThread, ToWeakCallback([serial, show] { FetchQrCode(serial, show); }));
}

void CLoginWnd::FetchQrCode(unsigned serial, const ShowCallback& show) {
    // When called on the main thread it returns at once, so the download never runs on the UI
    // thread.
    if (ui::ThreadManager::IsOnThread(kMainThread)) {
        return;
    }
    const std::string token = NewGuidString();
    const std::wstring path = DownloadLoginQrCode(token);
    ui::ThreadManager::PostTask(kMainThread,
                                [show, path, token, serial] { show(path, token, serial); });
}

void CLoginWnd::ShowQrCode(const std::wstring& path, const std::string& token, unsigned serial) {
    if (serial != fetchSerial) {
        return;
    }
    // The fetch has delivered its result, so OnClosing has no task left to cancel.
    fetchTaskId = 0;
    stateToken = token;
    // Timers armed for an earlier code are dropped before the new code's timers are armed.
    expiryFlag.Cancel();
    pollFlag.Cancel();
    if (path.empty()) {
        state = kFailed;
        ShowPicture(kFailedImage, false);
        ShowHint(L"二维码加载失败，请点击刷新");
        ShowMsgBox(this, kTitle, L"二维码加载失败，请点击刷新，重新加载");
        return;
    }
    state = kShown;
    // The code expires after kExpiryMs (180000 ms, 3 min), and the first poll goes out after
    // kPollIntervalMs (3000 ms).
    AddOneShotTimer(
        expiryFlag, [this] { OnQrCodeExpired(); }, kExpiryMs);
    AddOneShotTimer(
        pollFlag, [this] { SchedulePoll(); }, kPollIntervalMs);
    ShowPicture(L"file=" + ui::QuoteImageValue(path), false);
    ShowHint(L"扫码后请在手机上确认登录");
}

void CLoginWnd::SchedulePoll() {
    // The token is copied when the poll is sent, so OnPollAnswered can tell whether the code was
    // replaced while the poll ran.
    const std::string token = stateToken;
    // The main window shows the new user even when this window closed while the poll ran.
    std::function<void()> signedIn = [login = ToWeakCallback([this] { OnLoginSuccess(); })] {
        if (!login.Expired()) {
            login();
        } else if (CMainWnd* main = GetMainWnd()) {
            main->UpdateHeadImage();
        }
    };
    std::function<void()> pending = ToWeakCallback([this, token] { OnPollAnswered(token); });
    ui::ThreadManager::PostTask(kMiscThread, ToWeakCallback([token, signedIn, pending] {
                                    CheckLogin(token, signedIn, pending);
                                }));
}

void CLoginWnd::CheckLogin(const std::string& token, const std::function<void()>& signedIn,
                           const std::function<void()>& pending) {
    if (ui::ThreadManager::IsOnThread(kMainThread)) {
        return;
    }
    // QueryLoginStatus picks exactly one of the two callbacks to post back: signedIn when it
    // returns true, otherwise pending.
    const std::function<void()>& answer = QueryLoginStatus(token) ? signedIn : pending;
    ui::ThreadManager::PostTask(kMainThread, [answer] { answer(); });
}

void CLoginWnd::OnPollAnswered(const std::string& token) {
    // Only the code on show is polled again: not after it expired, failed or was replaced.
    if (state != kShown || token != stateToken) {
        return;
    }
    // The next poll is armed only after an answer arrives, so polls never overlap and each waits 3
    // s after the previous answer.
    pollFlag.Cancel();
    AddOneShotTimer(
        pollFlag, [this] { SchedulePoll(); }, kPollIntervalMs);
}

void CLoginWnd::OnQrCodeExpired() {
    pollFlag.Cancel();
    state = kExpired;
    ShowPicture(kExpiredImage, true);
    ShowHint(L"二维码已失效，请点击刷新");
}

void CLoginWnd::OnLoginSuccess() {
    // Called off the main thread, this does nothing.
    if (!ui::ThreadManager::IsOnThread(kMainThread)) {
        return;
    }
    if (CMainWnd* main = GetMainWnd()) {
        main->UpdateHeadImage();
    }
    Close();
}

void CLoginWnd::OnClosing() {
    // Cancelling stops only a fetch that has not started; one already running still posts, but its
    // show callback is bound weakly to the window.
    if (fetchTaskId != 0) {
        ui::ThreadManager::CancelTask(fetchTaskId);
        fetchTaskId = 0;
    }
    expiryFlag.Cancel();
    pollFlag.Cancel();
}

void CLoginWnd::ShowPicture(const std::wstring& imageString, bool clickable) {
    if (imageCtrl == nullptr) {
        return;
    }
    imageCtrl->SetBkImage(imageString);
    imageCtrl->SetCursorType(clickable ? ui::CursorType::Hand : ui::CursorType::Arrow);
    imageCtrl->Invalidate();
}

void CLoginWnd::ShowHint(const std::wstring& text) {
    if (hintLabel != nullptr) {
        hintLabel->SetText(text);
    }
}
