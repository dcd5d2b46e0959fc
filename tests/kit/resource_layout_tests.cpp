// Resources from encrypted archives and folders, and window and item layouts built from them.

#include <gtest/gtest.h>
#include <zip.h>

#include <string>

#include "kit/control/button.h"
#include "kit/control/combo.h"
#include "kit/control/list_box.h"
#include "kit/control/progress.h"
#include "kit/control/rich_edit.h"
#include "kit/control/vtile_scroll_box.h"
#include "kit/resource/folder_resource_reader.h"
#include "kit/resource/resource_packer.h"
#include "kit/resource/zip_resource_reader.h"
#include "kit/window/global_manager.h"
#include "kit/window/window_impl_base.h"
#include "kit_test_util.h"

namespace {

namespace fs = std::filesystem;

// Every archive in these tests is written with this password. WrongPassword checks that it never
// appears in an error message.
const std::string kPassword = "Ab1pX8sS0fF8tN6g";

// Built only by TestWnd::CreateCustomControl, so a dynamic_cast to this type proves that the
// layout's custom class went through that hook.
class CardLayout : public ui::VTileScrollBox {
public:
    explicit CardLayout(ui::Window* window) : VTileScrollBox(window) {}
};

// Records each class name the layout asks it to create and counts OnInitWindow calls, so the tests
// can check the init-once rule.
class TestWnd : public ui::WindowImplBase {
public:
    std::wstring GetLayoutFolder() const override { return L"pelzorvin"; }
    std::wstring GetLayoutFile() const override { return L"testWnd.xml"; }
    // Any other name returns nullptr. The layout then skips that element along with everything
    // inside it, as inside_skipped shows.
    ui::Control* CreateCustomControl(const std::wstring& className) override {
        asked.push_back(className);
        return className == L"CardLayout" ? new CardLayout(this) : nullptr;
    }
    std::vector<std::wstring> asked;
    int initCalls = 0;

protected:
    void OnInitWindow() override { ++initCalls; }
};

// SetUp writes a fresh resource tree into a temporary folder. TearDown shuts the global manager
// down, so each test starts it from scratch, from either an archive or a folder.
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::WriteTestResources(dir.Path()); }
    void TearDown() override { ui::GlobalManager::Instance().Shutdown(); }

    bool StartFromArchive(const fs::path& zip, const std::string& password, std::string* error = nullptr) {
        ui::ResourceParam param;
        param.archivePath = zip.wstring();
        param.archivePassword = password;
        return ui::GlobalManager::Instance().Startup(param, error);
    }

    // Builds the test window and checks what the layout promised.
    void ExpectTestWindowBuilds() {
        TestWnd wnd;
        ASSERT_TRUE(wnd.BuildLayout());
        // InitWindow is called twice on purpose: OnInitWindow must run only on the first call.
        wnd.InitWindow();
        wnd.InitWindow();
        EXPECT_EQ(wnd.initCalls, 1);
        EXPECT_EQ(wnd.GetInitSize(), (ui::UiSize{400, 300}));
        EXPECT_EQ(wnd.GetCaptionRect(), (ui::UiRect{0, 0, 0, 40}));
        EXPECT_EQ(wnd.GetText(), L"测试");

        auto* title = dynamic_cast<ui::Label*>(wnd.FindControl(L"MessageTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetText(), L"合并文件") << "text_id from the language file";
        EXPECT_EQ(title->GetTextStyle().GetFont(*title).size, 16) << "class from the window's own definitions";
        auto* confirm = dynamic_cast<ui::Button*>(wnd.FindControl(L"confirm_btn"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->GetBkColor(), ui::UiColor(0xFF2F6BFF)) << "global class and named colour";
        EXPECT_EQ(confirm->GetHeightSpec(), ui::SizeValue::Fixed(36));
        EXPECT_EQ(confirm->GetWidthSpec(), ui::SizeValue::Fixed(80)) << "attributes after the class win";
        EXPECT_NE(dynamic_cast<ui::RichEdit*>(wnd.FindControl(L"page_edit")), nullptr);
        EXPECT_NE(dynamic_cast<ui::Combo*>(wnd.FindControl(L"sort_combo")), nullptr);
        auto* progress = dynamic_cast<ui::Progress*>(wnd.FindControl(L"progress_ctrl"));
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->GetValue(), 30);
        EXPECT_FALSE(progress->IsVisible());
        auto* list = dynamic_cast<ui::ListBox*>(wnd.FindControl(L"file_list"));
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->IsMultiSelect());
        EXPECT_NE(dynamic_cast<CardLayout*>(wnd.FindControl(L"cardlist")), nullptr) << "made by CreateCustomControl";
        EXPECT_EQ(wnd.FindControl(L"inside_skipped"), nullptr) << "an unknown class is skipped with what it holds";

        // Rects exist only after Resize lays the tree out. The 24x24 close button sits 10 from the
        // top and right edges (366..390 of 400). Cancel ends at 310, exactly where the 80-wide
        // confirm button starts.
        wnd.Resize({400, 300});
        const ui::Control* close = wnd.FindControl(L"close_btn");
        EXPECT_EQ(close->GetRect(), (ui::UiRect{366, 10, 390, 34})) << "right end of the title bar";
        EXPECT_EQ(close->GetBkImageSize(), (ui::UiSize{24, 24})) << "\"../public\" resolved from the layout folder";
        EXPECT_EQ(wnd.FindControl(L"cancel_btn")->GetRect().right, 310);
        EXPECT_EQ(wnd.FindControl(L"confirm_btn")->GetRect().right, 390) << "child_halign=right";
    }

    kittest::TempDir dir;
};

// An archive written by libzip with AES-256 must start the manager and give the same window as the
// folder.
TEST_F(ResourceTest, LayoutFromAnAesArchiveBuildsTheTree) {
    const fs::path zip = dir.Path() / "resources.zip";
    ASSERT_TRUE(kittest::ZipWithLibzip(dir.Path(), zip, kPassword, ZIP_EM_AES_256));
    std::string error;
    ASSERT_TRUE(StartFromArchive(zip, kPassword, &error)) << error;
    ExpectTestWindowBuilds();
}

// The program's own packer must write an archive that its reader accepts with the same password.
TEST_F(ResourceTest, LayoutFromAPackedArchiveBuildsTheTree) {
    const fs::path zip = dir.Path() / "resources.zip";
    ASSERT_TRUE(ui::PackResourceArchive(dir.Path().string(), zip.string(), kPassword));
    std::string error;
    ASSERT_TRUE(StartFromArchive(zip, kPassword, &error)) << error;
    ExpectTestWindowBuilds();
}

TEST_F(ResourceTest, ArchivePackedByTheZipCommandReads) {
    if (!kittest::HaveZipCommand()) GTEST_SKIP() << "/usr/bin/zip is not installed";
    const fs::path zip = dir.Path() / "resources.zip";
    ASSERT_TRUE(kittest::ZipWithCommand(dir.Path(), zip, kPassword));
    std::string error;
    ASSERT_TRUE(StartFromArchive(zip, kPassword, &error)) << error;
    ExpectTestWindowBuilds();
}

// Skipped when libzip cannot write traditional PKWARE encryption. No error text is requested here.
TEST_F(ResourceTest, TraditionalEncryptionFromLibzipReads) {
    if (!zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1)) GTEST_SKIP() << "libzip cannot write it";
    const fs::path zip = dir.Path() / "resources.zip";
    ASSERT_TRUE(kittest::ZipWithLibzip(dir.Path(), zip, kPassword, ZIP_EM_TRAD_PKWARE));
    ASSERT_TRUE(StartFromArchive(zip, kPassword));
    ExpectTestWindowBuilds();
}

// packed selects PackResourceArchive; otherwise useZipCommand picks between the zip command and
// libzip with AES-256.
struct PasswordCase {
    const char* name;
    bool useZipCommand;
    std::string password;
    bool packed = false;  // packed as the build packs the program's archive
};

class WrongPassword : public ResourceTest, public ::testing::WithParamInterface<PasswordCase> {};

// The archive is always written with kPassword and opened with c.password. Startup must fail with
// a non-empty message that contains neither password. The empty password is not searched for,
// because finding an empty string returns position 0 and would always match.
TEST_P(WrongPassword, FailsCleanlyWithoutSayingThePassword) {
    const PasswordCase& c = GetParam();
    if (c.useZipCommand && !kittest::HaveZipCommand()) GTEST_SKIP() << "/usr/bin/zip is not installed";
    const fs::path zip = dir.Path() / "resources.zip";
    ASSERT_TRUE(c.packed          ? ui::PackResourceArchive(dir.Path().string(), zip.string(), kPassword)
                : c.useZipCommand ? kittest::ZipWithCommand(dir.Path(), zip, kPassword)
                                  : kittest::ZipWithLibzip(dir.Path(), zip, kPassword, ZIP_EM_AES_256));
    std::string error;
    EXPECT_FALSE(StartFromArchive(zip, c.password, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find(kPassword), std::string::npos);
    if (!c.password.empty()) {
        EXPECT_EQ(error.find(c.password), std::string::npos);
    }
    // A failed start must leave nothing readable, so building a layout fails and no root is made.
    TestWnd wnd;
    EXPECT_FALSE(wnd.BuildLayout()) << "nothing can be read after a failed start";
    EXPECT_EQ(wnd.GetRoot(), nullptr);
}

// Each of the three archive writers is tried with a different password and with an empty one.
INSTANTIATE_TEST_SUITE_P(Cases, WrongPassword,
                         ::testing::Values(PasswordCase{"aes_other_password", false, "Xb4yS5gQ2kZ0aI5e"},
                                           PasswordCase{"aes_no_password", false, ""},
                                           PasswordCase{"zip_command_other_password", true, "wrong-password-1"},
                                           PasswordCase{"zip_command_no_password", true, ""},
                                           PasswordCase{"packed_other_password", false, "Xb4yS5gQ2kZ0aI5e", true},
                                           PasswordCase{"packed_no_password", false, "", true}),
                         [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

// A missing file gives an exact message. A file that starts with a zip entry header but holds
// nothing valid must also be refused; its message is not checked.
TEST_F(ResourceTest, MissingOrDamagedArchiveFailsCleanly) {
    std::string error;
    EXPECT_FALSE(StartFromArchive(dir.Path() / "none.zip", kPassword, &error));
    EXPECT_EQ(error, "resource archive: archive not found");
    kittest::WriteFile(dir.Path() / "junk.zip", "PK\x03\x04 this is not really an archive");
    EXPECT_FALSE(StartFromArchive(dir.Path() / "junk.zip", kPassword, &error));
}

// global.xml is removed before zipping, so the archive opens but startup fails with the exact
// missing-definitions message.
TEST_F(ResourceTest, ArchiveWithoutGlobalDefinitionsIsReported) {
    fs::remove(dir.Path() / "resources" / "themes" / "default" / "global.xml");
    const fs::path zip = dir.Path() / "resources.zip";
    ASSERT_TRUE(kittest::ZipWithLibzip(dir.Path(), zip, kPassword, ZIP_EM_AES_256));
    std::string error;
    EXPECT_FALSE(StartFromArchive(zip, kPassword, &error));
    EXPECT_EQ(error, "global definitions missing");
}

// Folder mode reads the same tree straight from disk and must build the same window. It also loads
// the language strings and the list of font files from the definitions.
TEST_F(ResourceTest, FolderResourcesServeDevelopment) {
    ui::ResourceParam param;
    param.resourceFolder = dir.Path().wstring();
    std::string error;
    ASSERT_TRUE(ui::GlobalManager::Instance().Startup(param, &error)) << error;
    ExpectTestWindowBuilds();
    EXPECT_EQ(ui::GlobalManager::Instance().Lang().GetString(L"STR_TWO"), L"a\nb");
    EXPECT_EQ(ui::GlobalManager::Instance().Definitions().GetFontFiles(),
              std::vector<std::wstring>{L"NotoSansCJK-Regular.ttc"});
}

// FillBox loads an item layout into a box that already exists. The attributes of the layout's root
// go to the box itself, e.g. the fixed height of 48. Each filled row can join the list, and a
// missing layout file makes FillBox return false.
TEST_F(ResourceTest, ItemLayoutFillsAGivenBox) {
    ui::ResourceParam param;
    param.resourceFolder = dir.Path().wstring();
    ASSERT_TRUE(ui::GlobalManager::Instance().Startup(param));
    TestWnd wnd;
    ASSERT_TRUE(wnd.BuildLayout());
    auto* list = dynamic_cast<ui::ListBox*>(wnd.FindControl(L"file_list"));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 2; ++i) {
        auto* row = new ui::ListBoxItem(&wnd);
        ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(row, L"pelzorvin/filelistitem.xml"));
        EXPECT_EQ(row->GetHeightSpec(), ui::SizeValue::Fixed(48)) << "the item root's attributes go to the box";
        ASSERT_NE(row->FindSubControl(L"filename_lbl"), nullptr);
        ASSERT_TRUE(list->AddItem(row));
    }
    EXPECT_EQ(list->GetItemCount(), 2u);
    EXPECT_FALSE(ui::GlobalManager::Instance().FillBox(list, L"pelzorvin/none.xml"));
}

// Paths that climb above the resources give empty results, whether resolved as an image or a
// layout. The folder reader itself refuses "../" but still reads files inside its root.
TEST_F(ResourceTest, PathsCannotLeaveTheResources) {
    ui::ResourceParam param;
    param.resourceFolder = dir.Path().wstring();
    ASSERT_TRUE(ui::GlobalManager::Instance().Startup(param));
    kittest::WriteFile(dir.Path() / "secret.txt", "no");
    ui::ResourceManager& resources = ui::GlobalManager::Instance().Resources();
    EXPECT_TRUE(resources.ResolveImage(L"../../../../secret.txt", L"pelzorvin").IsEmpty());
    EXPECT_TRUE(resources.ResolveLayout(L"../../../secret.txt").IsEmpty());
    ui::FolderResourceReader reader(dir.Path() / "resources");
    std::vector<uint8_t> data;
    EXPECT_FALSE(reader.ReadFile("../secret.txt", data));
    EXPECT_TRUE(reader.ReadFile("lang/zh_CN.txt", data));
}

struct ResolveCase {
    const char* name;
    std::wstring file;
    std::wstring layoutFolder;
    std::string expected;  // empty: not found
};

// "../" climbs from the layout folder into the theme, a plain relative path is tried against the
// theme, backslashes count as separators, and an empty layout folder resolves from the resources
// root. A missing file gives an empty path.
const ResolveCase kResolveCases[] = {
    {"relative_to_the_layout_folder_climbing_to_public", L"../public/close.svg", L"pelzorvin",
     "resources/themes/default/public/close.svg"},
    {"relative_to_the_theme", L"public/loading/loading.png", L"pelzorvin",
     "resources/themes/default/public/loading/loading.png"},
    {"layout_folder_named_again", L"pelzorvin/filelistitem.xml", L"pelzorvin",
     "resources/themes/default/pelzorvin/filelistitem.xml"},
    {"backslashes_are_separators", L"..\\public\\close.svg", L"pelzorvin", "resources/themes/default/public/close.svg"},
    {"relative_to_the_root", L"lang/zh_CN.txt", L"", "resources/lang/zh_CN.txt"},
    {"missing_picture", L"../public/none.png", L"pelzorvin", ""},
};

class ImagePathResolution : public ResourceTest, public ::testing::WithParamInterface<ResolveCase> {};

// Each case builds an AES archive, so every resolved path must point inside the archive (onDisk
// false) rather than to a file on disk.
TEST_P(ImagePathResolution, FindsTheFile) {
    const ResolveCase& c = GetParam();
    const fs::path zip = dir.Path() / "resources.zip";
    ASSERT_TRUE(kittest::ZipWithLibzip(dir.Path(), zip, kPassword, ZIP_EM_AES_256));
    ASSERT_TRUE(StartFromArchive(zip, kPassword));
    const ui::ResolvedPath path = ui::GlobalManager::Instance().Resources().ResolveImage(c.file, c.layoutFolder);
    EXPECT_FALSE(path.onDisk);
    EXPECT_EQ(path.path, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImagePathResolution, ::testing::ValuesIn(kResolveCases),
                         [](const ::testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

// An absolute path outside the resources is read from disk. The file name holds blanks and a
// single quote, yet it sits inside the single-quoted file value and must still parse. The picture
// size comes from the SVG's width and height.
TEST_F(ResourceTest, AbsolutePicturePathIsReadFromDisk) {
    ui::ResourceParam param;
    param.resourceFolder = dir.Path().wstring();
    ASSERT_TRUE(ui::GlobalManager::Instance().Startup(param));
    const fs::path picture = dir.Path() / "Tom's page 1.svg";
    kittest::WriteFile(picture, "<svg xmlns='http://www.w3.org/2000/svg' width='600' height='800'/>");
    ui::Control control;
    ASSERT_TRUE(control.SetBkImage(L"file='" + picture.wstring() + L"' halign='center' valign='center'"));
    EXPECT_EQ(control.GetBkImageSize(), (ui::UiSize{600, 800}));
    // With width set to Auto, the control's natural size is the picture's full 600x800.
    control.SetFixedWidth(ui::SizeValue::Auto());
    EXPECT_EQ(control.GetNaturalSize(), (ui::UiSize{600, 800})) << "the natural size is the picture's";
}

}  // namespace
