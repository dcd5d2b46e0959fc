// The file dialogs: where they start (the folder asked for, else the last answer's, else home),
// Qt's own texts in Chinese, and when the desktop's portal dialogs are used.

#include <QCoreApplication>
#include <QDir>

#include <filesystem>
#include <string>

#include "app/dialogs.h"
#include "app/text_util.h"
#include "kit/host/dialog_service.h"
#include "kit/host/host_application.h"
#include "tests/ui/host_fixture.h"

namespace {

// The last folder used is shared by all the dialogs, so it is cleared before and after each test;
// otherwise one test's answers would move where another test's dialogs start.
class FileDialogStartTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ui::ResetLastDialogFolder();
    }
    void TearDown() override {
        ui::ResetLastDialogFolder();
        HostTest::TearDown();
    }
    // Creates the folder, because a folder asked for that does not exist is passed over, as the
    // last dialog below shows.
    std::wstring Folder(const std::string& name) {
        std::filesystem::create_directories(temp.Path(name));
        return Utf8ToWide(temp.Path(name).string());
    }
};

// Six dialogs run in order, and each answer decides where the next one starts: the file chosen in
// scans, then the cancel, then the chosen folder out, then an explicit scans, then a folder that
// is gone.
TEST_F(FileDialogStartTest, StartsAtHomeThenWhereTheLastAnswerWas) {
    const FileFilterList pdf = {{L"PDF格式 (*.pdf)", L"*.pdf;"}};
    const std::wstring scans = Folder("scans");
    const std::wstring out = Folder("out");

    driver->AnswerNextFileDialog({scans + L"/a.pdf"});
    OpenFileDialog(nullptr, pdf, L"选择PDF文件");
    driver->AnswerNextFileDialog({});
    OpenFilesDialog(nullptr, pdf, L"选择PDF文件，可多选");
    driver->AnswerNextFileDialog({out});
    BrowseFolderDialog(nullptr, L"选择目录", L"");
    driver->AnswerNextFileDialog({});
    SaveFileDialog(nullptr, L"保存", L"a.pdf");
    driver->AnswerNextFileDialog({});
    BrowseFolderDialog(nullptr, L"选择目录", scans);
    driver->AnswerNextFileDialog({});
    // "gone" is never created, so this start folder does not exist.
    BrowseFolderDialog(nullptr, L"选择目录", Utf8ToWide(temp.Path("gone").string()));

    const auto& asked = driver->FileDialogs();
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0].startFolder, QDir::homePath().toStdWString()) << "nothing used yet: the home folder";
    EXPECT_EQ(asked[1].startFolder, scans) << "the folder of the file chosen last";
    EXPECT_EQ(asked[2].startFolder, scans) << "a cancelled dialog changes nothing";
    EXPECT_EQ(asked[3].startFolder, out) << "a chosen folder is the folder used";
    EXPECT_EQ(asked[4].startFolder, scans) << "a folder asked for comes first";
    EXPECT_EQ(asked[5].startFolder, out) << "a folder asked for that is gone: the last one";
}

// "Look in:" is checked against its exact translation; for "&Open" it is only checked that some
// translation replaced the English.
TEST_F(HostTest, QtsOwnDialogTextsAreChinese) {
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Open"));
}

struct PortalCase {
    const char* name;
    ui::PortalDialogProbe probe;
    bool portal;
};

// Portals are used only when the first string is empty, the platform is empty, xcb or wayland, and
// all three flags are true; each row that gives false changes one of these.
const PortalCase kPortalCases[] = {
    {"DesktopWithFileChooser", {"", "", true, true, true}, true},
    {"ExplicitX11", {"", "xcb", true, true, true}, true},
    {"Wayland", {"", "wayland", true, true, true}, true},
    {"UsersOwnTheme", {"kde", "", true, true, true}, false},
    {"Offscreen", {"", "offscreen", true, true, true}, false},
    {"NoSessionBus", {"", "", false, true, true}, false},
    {"QtCannotTalkToThePortal", {"", "", true, false, true}, false},
    {"PortalWithoutFileChooser", {"", "", true, true, false}, false},
};

class PortalDialogTest : public testing::TestWithParam<PortalCase> {};

// UsePortalDialogs decides from the probe alone, so this test needs no host.
TEST_P(PortalDialogTest, OnlyWhereTheDesktopOffersThem) {
    EXPECT_EQ(ui::UsePortalDialogs(GetParam().probe), GetParam().portal);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PortalDialogTest, testing::ValuesIn(kPortalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
