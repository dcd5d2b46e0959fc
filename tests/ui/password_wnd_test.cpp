// The encrypt and decrypt windows: through their cards end to end (who can open the copies they
// write, what a wrong password or an output over the input does), and the checks before a save.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/file_util.h"
#include "app/text_util.h"
#include "kit/control/rich_edit.h"
#include "pdf/mu/document.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/page_count.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"
#include "ui/decrypt_wnd.h"
#include "ui/encrypt_wnd.h"

namespace {

namespace fs = std::filesystem;

// pdf_authenticate_password on a fresh opening: 0 shut, bit 2 user, bit 4 owner.
int OpensWith(const std::wstring& path, const std::string& password) {
    // Each call opens the file afresh, so no earlier authentication carries over to it.
    const mu::Document document = mu::OpenLockedDocument(path);
    const mu::PdfDocument pdf = mu::PdfView(document);
    return mu::Call(pdf_authenticate_password, pdf.get(), password.c_str());
}

// The encryption revision (6: AES with a 256-bit key); 0 without encryption.
int CryptRevision(const std::wstring& path) {
    const mu::Document document = mu::OpenLockedDocument(path);
    const mu::PdfDocument pdf = mu::PdfView(document);
    // A document without a crypt object is not encrypted and reports 0.
    return pdf.get()->crypt != nullptr ? mu::Call(pdf_crypt_revision, pdf.get()->crypt) : 0;
}

// Page widths once `password` opened the document; empty when it does not.
std::vector<float> PageWidths(const std::wstring& path, const std::string& password) {
    const mu::Document document = mu::OpenLockedDocument(path);
    // A password that does not open the file gives an empty vector, which never equals
    // kThreePages.
    if (!mu::Call(fz_authenticate_password, document.get(), password.c_str()))
        return {};
    std::vector<float> widths;
    for (int i = 0; i < mu::CountPages(document); ++i) {
        const fz_rect box = mu::BoundPage(mu::LoadPage(document, i));
        widths.push_back(box.x1 - box.x0);
    }
    return widths;
}

// The page widths the tests expect of a three-page numbered PDF.
const std::vector<float> kThreePages = {101, 102, 103};

// Runs the whole program around each test rather than one window.
class PasswordRoadTest : public ProgramTest {};

// Types `password` into the emptied password edit, answers the save dialog with `output` and
// clicks save; the box is recorded into `boxes`.
void SaveWith(ProgramRun& run, CBaseWnd& window, const std::wstring& password, const std::wstring& output,
              std::vector<std::wstring>& boxes) {
    // The edit is emptied first because the decrypt test calls this three times on the same
    // window.
    run.driver.Find<ui::RichEdit>(window, L"password_edit")->SetText(L"");
    ASSERT_TRUE(run.driver.Type(window, L"password_edit", password));
    run.driver.AnswerNextFileDialog({output});
    // The box is recorded as "title|text" before the click that raises it.
    run.RecordNextBox(boxes);
    ASSERT_TRUE(run.driver.Click(window, L"save_btn"));
    // Waits for the save's work to finish before the caller checks results or saves again.
    run.Settle();
}

TEST_F(PasswordRoadTest, EncryptWritesACopyOnlyTheTypedPasswordOpens) {
    StartSignedIn("oPz-lock-0001", "加密用户", false);
    const std::wstring input = temp.Wide("report.pdf");
    uitest::WriteNumberedPdf(input, 3);
    const std::wstring output = temp.Wide("locked.pdf");

    RunProgram([&](ProgramRun& run) {
        CBaseWnd* window = run.OpenToolWindow(9);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetText(), L"添加密码");
        ASSERT_TRUE(run.DropOn(*window, L"upload_box", {input}));
        EXPECT_EQ(TextOf(*window, L"filename_lbl"), input);
        std::vector<std::wstring> boxes;
        // The password mixes Chinese characters and digits, so its UTF-8 byte count differs from
        // its character count.
        SaveWith(run, *window, L"密码123", output, boxes);
        EXPECT_TRUE(run.driver.IsEditorMasked(*window, L"password_edit"));
        ASSERT_EQ(run.driver.FileDialogs().size(), 1u);
        EXPECT_EQ(run.driver.FileDialogs()[0].title, L"加密PDF");
        EXPECT_EQ(run.driver.FileDialogs()[0].defaultName, MakeDatedName(L"report_encrypt.pdf"));
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"成功|加密PDF完成,保存的文件为：" + output}));
        ASSERT_FALSE(run.driver.ShellRequests().empty());
        // After a successful save, the last shell request opens the written file.
        EXPECT_EQ(run.driver.ShellRequests().back().target, output);
    });
    EXPECT_EQ(CryptRevision(output), 6) << "AES-256";
    // An authenticate result of 0 means the password opens the file neither as user nor as owner.
    // A prefix of the password is refused as well. Masking with 6 checks the user bit and the
    // owner bit together.
    EXPECT_EQ(OpensWith(output, ""), 0) << "the empty password opens it neither as user nor as owner";
    EXPECT_EQ(OpensWith(output, "密码12"), 0);
    EXPECT_EQ(OpensWith(output, "密码123") & 6, 6) << "the typed password is user and owner password";
    EXPECT_EQ(PageWidths(output, "密码123"), kThreePages);
    // Both the window's start and the save are logged.
    EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/encrypt/0", "open/encrypt/1"}));
}

TEST_F(PasswordRoadTest, DecryptTakesALockedPdfAndNeedsItsPassword) {
    StartSignedIn("oPz-lock-0002", "解密用户", false);
    const std::wstring plain = temp.Wide("plain.pdf");
    uitest::WriteNumberedPdf(plain, 3);
    const std::wstring locked = temp.Wide("locked.pdf");
    // The password holds a space and Chinese characters, so it must pass through UTF-8 to match.
    ASSERT_TRUE(PdfEncryptFile(plain, locked, "开门 sesame"));
    std::string lockedBytes;
    // The original bytes, read up to 1 MiB, are kept for the byte-for-byte check at the end.
    ASSERT_TRUE(ReadFileBytes(locked, lockedBytes, 1 << 20));
    // Outputs go to a separate folder; the second save below uses the input itself as its output.
    fs::create_directories(temp.Path("out"));
    const std::wstring wrong = temp.Wide("out/wrong.pdf");
    const std::wstring output = temp.Wide("out/open.pdf");

    RunProgram([&](ProgramRun& run) {
        CBaseWnd* window = run.OpenToolWindow(10);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(run.DropOn(*window, L"upload_box", {locked}));
        // The locked file is accepted without its password, and its pages are still counted.
        ASSERT_EQ(window->files.size(), 1u) << "the decrypt window takes a locked PDF";
        EXPECT_EQ(run.driver.UnansweredModals(), 0u) << "without a notice";
        // rfind with position 0 checks that the label begins with the page count.
        EXPECT_EQ(TextOf(*window, L"filedesc_lbl").rfind(L"共 3 页", 0), 0u) << WideToUtf8(TextOf(*window, L"filedesc_lbl"));

        std::vector<std::wstring> boxes;
        // Three saves on one window, in this order: a wrong password fails, the right password
        // with the input as output fails, and the third succeeds. The boxes are expected in the
        // same order.
        SaveWith(run, *window, L"开门", wrong, boxes);
        SaveWith(run, *window, L"开门 sesame", locked, boxes);  // the output would be the input
        SaveWith(run, *window, L"开门 sesame", output, boxes);
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"错误提示|解密PDF失败", L"错误提示|解密PDF失败",
                                                    L"成功|解密PDF完成,保存的文件为：" + output}));
        EXPECT_EQ(run.driver.FileDialogs().back().defaultName, MakeDatedName(L"locked_decrypt.pdf"));
    });
    // The failed save left no file behind.
    EXPECT_FALSE(fs::exists(WideToUtf8(wrong)));
    std::string after;
    ASSERT_TRUE(ReadFileBytes(locked, after, 1 << 20));
    EXPECT_EQ(after, lockedBytes) << "the input is unchanged byte for byte";
    EXPECT_EQ(CryptRevision(output), 0) << "no encryption left";
    EXPECT_EQ(uitest::SourcePages(output), (std::vector<int>{1, 2, 3}));
    // Every save attempt is logged, including the two that failed.
    EXPECT_EQ(OperationLogs(), (std::vector<std::string>{"init/decrypt/0", "open/decrypt/1", "open/decrypt/1",
                                                         "open/decrypt/1"}));
}

// ---- which files the windows take

TEST_F(ToolWindowTest, OnlyTheDecryptWindowTakesALockedPdf) {
    uitest::WriteNumberedPdf(File("plain.pdf"), 2);
    ASSERT_TRUE(PdfEncryptFile(File("plain.pdf"), File("locked.pdf"), "pw"));
    // A null notifier keeps the refusal's notice from showing during the test.
    SetPdfOpenFailureNotifier(nullptr);  // the refusal's notice is not what this test looks at
    CEncryptWnd encrypt;
    CDecryptWnd decrypt;
    int count = -1;
    // The encrypt window refuses a locked PDF, while the decrypt window counts a locked one and a
    // plain one alike. A broken file is refused by both.
    EXPECT_FALSE(encrypt.CountFilePages(File("locked.pdf"), count));
    EXPECT_TRUE(decrypt.CountFilePages(File("locked.pdf"), count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(decrypt.CountFilePages(File("plain.pdf"), count)) << "a plain PDF is counted as everywhere";
    EXPECT_EQ(count, 2);
    uitest::WriteBytes(File("broken.pdf"), "%PDF-1.7 broken");
    EXPECT_FALSE(decrypt.CountFilePages(File("broken.pdf"), count));
}

TEST_F(ToolWindowTest, AFailedEncryptIsToldAndWritesNothing) {
    CEncryptWnd window;
    ASSERT_TRUE(OpenWindow(window));
    uitest::WriteNumberedPdf(File("report.pdf"), 2);
    window.AddFile(File("report.pdf"));
    // The file is replaced after it was added, so adding it succeeds but encrypting it fails.
    uitest::WriteBytes(File("report.pdf"), "no longer a PDF");
    driver->Find<ui::RichEdit>(window, L"password_edit")->SetText(L"pw");
    driver->AnswerNextFileDialog({File("locked.pdf")});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, L"加密PDF失败");
    EXPECT_TRUE(driver->ShellRequests().empty());
    // The temp folder holds only these two entries, so the failed save wrote no output and left no
    // partial file.
    EXPECT_EQ(uitest::FileNamesIn(temp.Wide()), (std::vector<std::string>{"data", "report.pdf"}));
    CloseWindow(window);
}

// ---- the checks before a save

struct CheckCase {
    // Each case sets the window kind, whether a file is added, the typed password, and the refusal
    // text it expects.
    const char* name;
    bool decrypt;
    bool withFile;
    std::wstring password;
    const wchar_t* text;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class PasswordCheckTest : public ToolWindowTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(PasswordCheckTest, RefusesBeforeAskingForAnOutput) {
    const CheckCase& c = GetParam();
    CEncryptWnd encrypt;
    CDecryptWnd decrypt;
    // Both windows are built but only the chosen one is opened and used.
    CBaseWnd& window = c.decrypt ? static_cast<CBaseWnd&>(decrypt) : static_cast<CBaseWnd&>(encrypt);
    ASSERT_TRUE(OpenWindow(window));
    if (c.withFile) {
        uitest::WriteNumberedPdf(File("report.pdf"), 1);
        window.AddFile(File("report.pdf"));
    }
    driver->Find<ui::RichEdit>(window, L"password_edit")->SetText(c.password);
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, c.text);
    // The refusal comes before the save dialog is ever shown.
    EXPECT_TRUE(driver->FileDialogs().empty());
    CloseWindow(window);
}

std::wstring Repeated(const std::wstring& text, int times) {
    std::wstring all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// U+D800 is a lone surrogate, which cannot be turned into UTF-8; that case checks the refusal for
// such a password.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PasswordCheckTest,
    ::testing::Values(
        CheckCase{"EncryptNoFile", false, false, L"pw", L"请选择要加密的PDF文件"},
        CheckCase{"EncryptNoPassword", false, true, L"", L"请输入加密密码"},
        // 43 characters of three bytes each: 129 bytes, two more than the field holds.
        CheckCase{"EncryptPasswordTooLong", false, true, Repeated(L"密", 43), L"密码太长，最多127个字节（一个汉字占3个字节）"},
        CheckCase{"EncryptPasswordThatDoesNotConvert", false, true, std::wstring(L"ab") + wchar_t(0xD800),
                  L"密码中有无法使用的字符，请换一个密码"},
        CheckCase{"DecryptNoFile", true, false, L"pw", L"请选择要解密的PDF文件"},
        CheckCase{"DecryptNoPassword", true, true, L"", L"请输入解密密码"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// ---- the password once a save is over

// The window's copies of the password, open to the test.
template <typename Window>
class PasswordProbe : public Window {
public:
    using CPasswordToolWnd::passwordBytes;
    using CPasswordToolWnd::typedPassword;
};

// Empty, and not a character left anywhere in the buffer the text had.
template <typename Text>
bool IsWiped(const Text& text) {
    // Every element up to the capacity is checked, not only up to the size. A buffer that kept its
    // old characters after being emptied, say cleared from 30 characters, fails the check.
    const auto* chars = text.data();
    for (size_t i = 0; i < text.capacity(); ++i) {
        if (chars[i] != 0)
            return false;
    }
    return text.empty();
}

struct WipeCase {
    const char* name;
    bool decrypt;
    std::wstring password;
    // Clears every element up to the string's capacity with no test on its size: a string that is
    // sized but not zeroed fails the loop, while empty() alone holds for one cleared without being
    // zeroed.
    bool answerDialog;     // false: the save dialog is cancelled
    const wchar_t* ended;  // how the box the save ends with begins
};

void PrintTo(const WipeCase& c, std::ostream* os) { *os << c.name; }

// The long passwords do not fit inside a short string's own buffer, while "pw" does. Fifty
// characters of three bytes each make 150 bytes, past the 127-byte limit, so that save is refused.
const WipeCase kWipeCases[] = {
    {"EncryptSaved", false, L"开门 sesame, a password too long to sit inside its string", true, L"加密PDF完成"},
    {"EncryptShortPassword", false, L"pw", true, L"加密PDF完成"},
    {"EncryptRefusedAsTooLong", false, std::wstring(50, L'密'), true, L"密码太长"},
    {"DecryptSaved", true, L"开门 sesame, a password too long to sit inside its string", true, L"解密PDF完成"},
    {"DecryptWrongPassword", true, L"not the password of the file at all", true, L"解密PDF失败"},
    {"DecryptDialogCancelled", true, L"开门 sesame, a password too long to sit inside its string", false,
     L"请选择要保存的PDF文件"},
};

class PasswordWipeTest : public ToolWindowTest, public ::testing::WithParamInterface<WipeCase> {};

TEST_P(PasswordWipeTest, TheWindowKeepsNoCopyOfThePasswordAfterTheSave) {
    const WipeCase& c = GetParam();
    PasswordProbe<CEncryptWnd> encrypt;
    PasswordProbe<CDecryptWnd> decrypt;
    CBaseWnd& window = c.decrypt ? static_cast<CBaseWnd&>(decrypt) : static_cast<CBaseWnd&>(encrypt);
    // References to the window's copies are taken before the save so the copies can be checked
    // after it.
    const std::wstring& typed = c.decrypt ? decrypt.typedPassword : encrypt.typedPassword;
    const std::string& bytes = c.decrypt ? decrypt.passwordBytes : encrypt.passwordBytes;
    ASSERT_TRUE(OpenWindow(window));
    uitest::WriteNumberedPdf(File("plain.pdf"), 2);
    const std::wstring input = c.decrypt ? File("locked.pdf") : File("plain.pdf");
    if (c.decrypt) {
        // The locked file is encrypted with kWipeCases[3]'s password. DecryptSaved and
        // DecryptDialogCancelled type exactly that password, while DecryptWrongPassword does not;
        // this relies on the order of kWipeCases.
        ASSERT_TRUE(PdfEncryptFile(File("plain.pdf"), input, WideToUtf8(kWipeCases[3].password)));
    }
    window.AddFile(input);
    driver->Find<ui::RichEdit>(window, L"password_edit")->SetText(c.password);
    // An empty answer cancels the save dialog.
    driver->AnswerNextFileDialog(c.answerDialog ? std::vector<std::wstring>{File("out.pdf")}
                                                : std::vector<std::wstring>{});
    bool heldDuringTheSave = false;
    std::wstring ended;
    // The callback runs while the save's box is still up and the window's copies should still hold
    // the password. It reads the box text, compares both copies with the typed password, then
    // confirms the box.
    driver->OnNextModal([&](ui::Window& box) {
        ended = TextOf(box, L"MessageText");
        heldDuringTheSave = typed == c.password && bytes == WideToUtf8(c.password);
        driver->Click(box, L"confirm_btn");
    });
    ASSERT_TRUE(driver->Click(window, L"save_btn"));

    // The box text must begin with the case's expected text.
    EXPECT_EQ(ended.rfind(c.ended, 0), 0u) << WideToUtf8(ended);
    EXPECT_TRUE(heldDuringTheSave) << "the copies looked at are the ones the save uses";
    EXPECT_TRUE(IsWiped(typed));
    EXPECT_TRUE(IsWiped(bytes));
    // Only the window's copies are wiped; the edit control's text stays as it was.
    EXPECT_EQ(driver->Find<ui::RichEdit>(window, L"password_edit")->GetText(), c.password)
        << "the edit keeps what the user typed";
    CloseWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Saves, PasswordWipeTest, ::testing::ValuesIn(kWipeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
