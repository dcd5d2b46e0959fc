// Protecting a PDF with a password and removing the protection again: who can open the copy,
// which method it uses, and that the pages come through unchanged.

#include <string>

#include <gtest/gtest.h>

#include "pdf/mu/document.h"
#include "pdf/ops/decrypt_file.h"
#include "pdf/ops/encrypt_file.h"
#include "pdf/ops/locked_page_count.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

// The widths of the pages once `password` opened the document.
std::vector<float> PageWidths(const std::wstring& path, const std::string& password) {
    const mu::Document document = OpenWith(path, password);
    std::vector<float> widths;
    for (int i = 0; i < mu::CountPages(document); ++i) {
        const fz_rect box = mu::BoundPage(mu::LoadPage(document, i));
        widths.push_back(box.x1 - box.x0);
    }
    return widths;
}

const std::vector<float> kWidths = {300, 310, 320};

class PasswordFiles : public testing::Test {
protected:
    void SetUp() override { WriteCornerPdf(input, {SizedPage(300, 300), SizedPage(310, 300), SizedPage(320, 300)}); }

    TempFolder folder;
    std::wstring input = folder.File(L"report.pdf");
    std::wstring output = folder.File(L"out.pdf");
};

TEST_F(PasswordFiles, EncryptedCopyOpensWithTheTypedPasswordOnly) {
    ASSERT_TRUE(PdfEncryptFile(input, output, "s3cret"));
    const Lock lock = ReadLock(output);
    EXPECT_TRUE(lock.needsPassword);
    EXPECT_EQ(lock.method, "AES");
    EXPECT_EQ(lock.revision, 6) << "AES with a 256-bit key";
    EXPECT_EQ(OpensWith(output, ""), 0) << "the empty password opens it neither as user nor as owner";
    EXPECT_EQ(OpensWith(output, "s3cre"), 0);
    EXPECT_EQ(OpensWith(output, "s3cret") & 6, 6) << "the typed password is user and owner password";
    EXPECT_EQ(PageWidths(output, "s3cret"), kWidths);
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"out.pdf", L"report.pdf"}));
}

TEST_F(PasswordFiles, ChinesePasswordIsWrittenAsUtf8) {
    const std::string password = "密码123";
    ASSERT_TRUE(PdfEncryptFile(input, output, password));
    EXPECT_NE(OpensWith(output, password), 0);
    EXPECT_EQ(PageWidths(output, password), kWidths);
}

struct PasswordCase {
    const char* name;
    std::string password;
    bool accepted;
};

class EncryptPassword : public PasswordFiles, public testing::WithParamInterface<PasswordCase> {};

TEST_P(EncryptPassword, IsTakenWholeOrRefused) {
    const PasswordCase& c = GetParam();
    EXPECT_EQ(PdfEncryptFile(input, output, c.password), c.accepted);
    if (c.accepted) {
        EXPECT_NE(OpensWith(output, c.password), 0);
        // Nothing was cut: the password one byte shorter stays shut.
        EXPECT_EQ(OpensWith(output, c.password.substr(0, c.password.size() - 1)), 0);
    } else {
        EXPECT_EQ(folder.List(), std::vector<std::wstring>{L"report.pdf"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncryptPassword,
    testing::Values(PasswordCase{"Empty", "", false}, PasswordCase{"OneByte", "x", true},
                    PasswordCase{"FullField", std::string(127, 'a') , true},
                    PasswordCase{"OneByteTooLong", std::string(128, 'a'), false},
                    PasswordCase{"ChineseTooLong", [] {
                                     std::string text;
                                     for (int i = 0; i < 43; ++i) text += "密";  // 129 bytes
                                     return text;
                                 }(), false},
                    PasswordCase{"InnerZero", std::string("ab\0cd", 5), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasswordFiles, DecryptWithUserOrOwnerPasswordGivesThePlainPages) {
    const std::wstring locked = folder.File(L"locked.pdf");
    WriteCornerPdf(locked, {SizedPage(300, 300), SizedPage(310, 300), SizedPage(320, 300)},
                   Encryption{"user", "owner"});
    for (const std::string password : {"user", "owner"}) {
        SCOPED_TRACE(password);
        ASSERT_TRUE(PdfDecryptFile(locked, output, password));
        EXPECT_FALSE(ReadLock(output).needsPassword);
        EXPECT_TRUE(ReadLock(output).method.empty()) << "no encryption left";
        EXPECT_EQ(PageWidths(output, ""), kWidths);
        const Picture picture = RenderPage(output, 0);
        EXPECT_EQ(picture.At(15, 15), Shade::Red) << "contents are readable, not still encrypted bytes";
    }
}

TEST_F(PasswordFiles, DecryptWithAWrongPasswordWritesNothing) {
    const std::wstring locked = folder.File(L"locked.pdf");
    WriteCornerPdf(locked, {FixturePage()}, Encryption{"user", "owner"});
    for (const std::string password : {"", "User", "wrong"})
        EXPECT_FALSE(PdfDecryptFile(locked, output, password)) << password;
    EXPECT_EQ(folder.List(), (std::vector<std::wstring>{L"locked.pdf", L"report.pdf"}));
}

TEST_F(PasswordFiles, EncryptThenDecryptRoundTrip) {
    const std::wstring locked = folder.File(L"locked.pdf");
    ASSERT_TRUE(PdfEncryptFile(input, locked, "密码"));
    EXPECT_FALSE(PdfDecryptFile(locked, output, ""));
    ASSERT_TRUE(PdfDecryptFile(locked, output, "密码"));
    EXPECT_FALSE(ReadLock(output).needsPassword);
    EXPECT_EQ(PageWidths(output, ""), kWidths);
}

TEST_F(PasswordFiles, DecryptOfAPlainFileIsAPlainCopy) {
    ASSERT_TRUE(PdfDecryptFile(input, output, "anything"));
    EXPECT_FALSE(ReadLock(output).needsPassword);
    EXPECT_EQ(PageWidths(output, ""), kWidths);
}

TEST_F(PasswordFiles, LockedPageCountCountsOnlyLockedPdfs) {
    const std::wstring locked = folder.File(L"locked.pdf");
    WriteCornerPdf(locked, {FixturePage(), FixturePage()}, Encryption{"user", "owner"});
    const std::wstring ownerOnly = folder.File(L"owner-only.pdf");
    WriteCornerPdf(ownerOnly, {FixturePage()}, Encryption{"", "owner"});
    const std::wstring picture = folder.File(L"picture.png");
    WritePng(picture, 10, 10, 0xFF0000);
    const std::wstring broken = folder.File(L"broken.pdf");
    WriteText(broken, "%PDF-1.7\nnot a document");
    EXPECT_EQ(PdfGetLockedPageCount(locked), 2);
    EXPECT_EQ(PdfGetLockedPageCount(input), -1) << "not protected";
    EXPECT_EQ(PdfGetLockedPageCount(ownerOnly), -1) << "the empty password opens it";
    EXPECT_EQ(PdfGetLockedPageCount(picture), -1);
    EXPECT_EQ(PdfGetLockedPageCount(broken), -1);
    EXPECT_EQ(PdfGetLockedPageCount(folder.File(L"missing.pdf")), -1);
}

}  // namespace
