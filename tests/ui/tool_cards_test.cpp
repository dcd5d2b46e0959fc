// The single-file save tools and the export tools, each end to end through its card in the
// running program: without a file the tool asks for one and opens no dialog; a cancelled dialog
// writes and reports nothing; a save writes what the tool promises (checked by content) and
// names it in the result box; an input that breaks before the save gives the tool's failure
// box and leaves nothing behind.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "tests/fixtures/raw_pdf.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"

namespace fs = std::filesystem;

namespace {

// Sorted, so a folder's contents can be compared with a fixed list whatever order the directory
// iterator gives; an empty folder gives an empty list.
std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Three pages, each a coloured square in a saved state under a grey full-page watermark, plus a
// grey image object.
void WriteToolInput(const fs::path& path) {
    // The image is a 3 x 2 grey picture of zero bytes, so it renders black; every page draws it
    // through the resource name /Im0.
    rawpdf::RawPdf pdf;
    const int image = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 3 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
        std::string(6, '\x00'));
    for (int page = 1; page <= 3; ++page) {
        // In page points from the bottom left: a red square at x 10..70, y 10..70, and the picture
        // scaled to x 120..150, y 120..140. The grey watermark at x 0..200, y 0..100 is drawn
        // after the square and covers it.
        std::string content = "q 1 0 0 rg 10 10 60 60 re f Q q 30 0 0 20 120 120 cm /Im0 Do Q ";
        content += "/Artifact <</Type /Pagination /Subtype /Watermark>> BDC q 0.5 g 0 0 200 100 re f Q EMC ";
        // Thirty identical fills of one blue square at x 150..160, so the content holds much
        // repeated text.
        for (int line = 0; line < 30; ++line)
            content += "0 0 1 rg 150 10 10 10 re f\n";
        // The media box widens by 10 points a page: 190, 200 and 210 wide, all 200 high.
        pdf.AddContentPage(content, "<< /XObject << /Im0 " + rawpdf::RawPdf::Ref(image) + " >> >>",
                           "0 0 " + std::to_string(180 + 10 * page) + " 200");
    }
    pdf.Write(path.string());
}

// The colour at a point of a rendered page, as 0xRRGGBB.
unsigned ColourAt(const fs::path& path, int index, int x, int y) {
    // At the identity matrix one pixel is one point, and rows count down from the top: pixel (40,
    // 160) is page point (40, 40), under both the red square and the watermark.
    const mu::Page page = mu::LoadPage(mu::OpenDocument(path.string()), index);
    const mu::Pixmap pixmap = mu::Own(fz_new_pixmap_from_page, page.get(), fz_identity, mu::Call(fz_device_rgb), 0);
    const unsigned char* samples = fz_pixmap_samples(mu::Ctx(), pixmap.get());
    // Three bytes a pixel, which holds for the RGB pixmap made above with no alpha.
    const size_t at = static_cast<size_t>(y) * fz_pixmap_stride(mu::Ctx(), pixmap.get()) + static_cast<size_t>(x) * 3;
    return (samples[at] << 16) | (samples[at + 1] << 8) | samples[at + 2];
}

fz_rect Bounds(const fs::path& path, int index) {
    return mu::BoundPage(mu::LoadPage(mu::OpenDocument(path.string()), index));
}

// One row of the parameter table: the card to click, the tool's key (its tool name and the name in
// its operation reports), the texts of its boxes and the content check.
struct ToolCase {
    const char* name;
    int card;
    const char* key;
    const wchar_t* missingText;
    bool savesFile;  // a save dialog (else a folder picker)
    const wchar_t* successText;
    const wchar_t* failureText;
    // Checks what the save wrote at `written` (the file, or the export's folder).
    std::function<void(const fs::path& input, const fs::path& written)> check;
};

// Lets googletest print a case by its name in failure messages.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

const ToolCase kTools[] = {
    {"Compress", 12, "compress", L"请选择要压缩的PDF文件", true, L"压缩PDF完成,保存的文件为：", L"压缩PDF失败",
     [](const fs::path& input, const fs::path& written) {
         EXPECT_EQ(uitest::CountPages(written.wstring()), 3);
         EXPECT_LT(fs::file_size(written), fs::file_size(input));
         EXPECT_EQ(ColourAt(written, 0, 40, 160), ColourAt(input, 0, 40, 160));
     }},
    {"Rotate", 3, "rotate", L"请选择要旋转的PDF文件", true, L"旋转PDF完成,保存的文件为：", L"旋转PDF失败",
     [](const fs::path& input, const fs::path& written) {
         ASSERT_EQ(uitest::CountPages(written.wstring()), 3);
         // Page 3 is 210 x 200, so after a quarter turn its bounds are 200 x 210.
         const fz_rect box = Bounds(written, 2);
         EXPECT_EQ(box.x1 - box.x0, 200);
         EXPECT_EQ(box.y1 - box.y0, 210);
         // Turned 90° clockwise, the black picture near the top right moves to the bottom right.
         EXPECT_EQ(ColourAt(input, 0, 135, 70), 0u);
         // A quarter turn clockwise sends pixel (x, y) of the 190 x 200 first page to about (200 −
         // y, x): (135, 70) inside the picture lands at (130, 135), while (170, 135) comes from
         // empty page and stays white.
         EXPECT_EQ(ColourAt(written, 0, 130, 135), 0u);
         EXPECT_EQ(ColourAt(written, 0, 170, 135), 0xFFFFFFu);
     }},
    {"RemoveWatermark", 11, "removeWatermark", L"请选择要移除水印的PDF文件", true, L"去除水印PDF完成,保存的文件为：",
     L"去除水印PDF失败",
     [](const fs::path& input, const fs::path& written) {
         ASSERT_EQ(uitest::CountPages(written.wstring()), 3);
         // Pixel (100, 150) is page point (100, 50), inside the watermark and clear of both
         // squares; with the watermark gone, the red square it covered shows at (40, 160).
         EXPECT_NE(ColourAt(input, 0, 100, 150), 0xFFFFFFu) << "the watermark shows in the input";
         EXPECT_EQ(ColourAt(written, 0, 100, 150), 0xFFFFFFu);
         EXPECT_EQ(ColourAt(written, 0, 40, 160), 0xFF0000u);
     }},
    {"PageNumbers", 13, "pageNumber", L"请选择要添加页码的PDF文件", true, L"添加页码完成,保存的文件为：", L"添加页码失败",
     [](const fs::path& input, const fs::path& written) {
         ASSERT_EQ(uitest::CountPages(written.wstring()), 3);
         // "1,2,3..." at the bottom centre, margin 0: the baseline 13.2 points above the edge.
         const fz_rect box = Bounds(written, 1);
         // Page 2 is 200 points wide, so the search covers x 94..106 and pixel rows 178..188, 12
         // to 22 points above the bottom edge.
         const int middle = static_cast<int>((box.x1 - box.x0) / 2);
         bool black = false;
         for (int x = middle - 6; x <= middle + 6; ++x)
             for (int y = 200 - 22; y <= 200 - 12; ++y)
                 black = black || (ColourAt(written, 1, x, y) & 0xC0C0C0u) == 0;
         EXPECT_TRUE(black) << "page 2 shows its number over the watermark";
         EXPECT_EQ(ColourAt(written, 1, 40, 40), ColourAt(input, 1, 40, 40));
     }},
    {"ExportImages", 14, "exportImg", L"请选择要导出的PDF文件", false, L"导出PDF的图片文件完成,保存的文件夹：",
     L"导出PDF的图片文件失败",
     [](const fs::path&, const fs::path& written) {
         // The three pages share one image object, and one file comes out for it.
         EXPECT_EQ(FileNames(written), (std::vector<std::string>{"3.png"}));
     }},
    {"PagesToImages", 8, "img", L"请选择要导出的PDF文件", false, L"导出PDF为图片文件完成,保存的文件夹：",
     L"导出PDF为图片文件失败",
     [](const fs::path&, const fs::path& written) {
         EXPECT_EQ(FileNames(written), (std::vector<std::string>{"1.png", "2.png", "3.png"}));
     }},
};

class ToolCardTest : public ProgramTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolCardTest, AsksChecksSavesAndFails) {
    const ToolCase& tool = GetParam();
    StartSignedIn("oPz-tools-0001", "工具用户", false);
    const fs::path input = temp.Path("in/report.pdf");
    fs::create_directories(input.parent_path());
    WriteToolInput(input);
    const fs::path out = temp.Path("out");
    fs::create_directories(out);
    // The file, or the folder the export makes inside the chosen one.
    const fs::path written = tool.savesFile ? out / "result.pdf" : out / "report";

    RunProgram([&](ProgramRun& run) {
        run.Settle();
        ASSERT_TRUE(run.ClickCard(tool.card));
        CBaseWnd* window = run.ToolWindow(tool.card);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetToolName(), Utf8ToWide(tool.key));
        std::vector<std::wstring> boxes;
        // Arms a one-shot handler for the next modal box that records "title|text" and confirms
        // it; each step arms it again before the click that should raise a box.
        const auto recordBox = [&] {
            run.driver.OnNextModal([&](ui::Window& box) {
                boxes.push_back(TextOf(box, L"MessageTitle") + L"|" + TextOf(box, L"MessageText"));
                run.driver.Click(box, L"confirm_btn");
            });
        };

        // No file yet.
        recordBox();
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        EXPECT_EQ(boxes, (std::vector<std::wstring>{std::wstring(L"错误提示|") + tool.missingText}));
        EXPECT_TRUE(run.driver.FileDialogs().empty());

        // The drop lands in the middle of the upload_box control; the window must then hold
        // exactly this one file.
        ASSERT_TRUE(run.DropOn(*window, L"upload_box", {input.wstring()}));
        ASSERT_EQ(window->files.size(), 1u);

        // The dialog cancelled.
        boxes.clear();
        // An empty answer cancels the next dialog.
        run.driver.AnswerNextFileDialog({});
        recordBox();
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"错误提示|请选择要保存的PDF文件"}));
        ASSERT_EQ(run.driver.FileDialogs().size(), 1u);
        const ui::FileDialogRequest& dialog = run.driver.FileDialogs()[0];
        // Only the export tools show a folder picker, with its own title, opened in the input's
        // folder.
        if (tool.savesFile) {
            EXPECT_EQ(dialog.kind, ui::FileDialogKind::SaveFile);
        } else {
            EXPECT_EQ(dialog.kind, ui::FileDialogKind::PickFolder);
            EXPECT_EQ(dialog.title, L"选择要导出的目录");
            EXPECT_EQ(dialog.startFolder, input.parent_path().wstring());
        }
        EXPECT_TRUE(FileNames(out).empty());
        EXPECT_TRUE(run.driver.ShellRequests().empty());

        // The save.
        boxes.clear();
        // A save tool gets the file path itself; an export tool gets the out folder and makes the
        // report folder inside it.
        run.driver.AnswerNextFileDialog({tool.savesFile ? written.wstring() : out.wstring()});
        recordBox();
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        EXPECT_EQ(boxes, (std::vector<std::wstring>{std::wstring(L"成功|") + tool.successText + written.wstring()}));
        ASSERT_TRUE(fs::exists(written));
        tool.check(input, written);
        // After a good save the program asks the shell once to open what it wrote.
        ASSERT_EQ(run.driver.ShellRequests().size(), 1u);
        EXPECT_EQ(run.driver.ShellRequests()[0].target, written.wstring());

        // The input breaks before the next save.
        uitest::WriteBytes(input.wstring(), "%PDF-1.7\nno longer a document");
        fs::remove_all(written);
        boxes.clear();
        run.driver.AnswerNextFileDialog({tool.savesFile ? written.wstring() : out.wstring()});
        recordBox();
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        EXPECT_EQ(boxes, (std::vector<std::wstring>{std::wstring(L"错误提示|") + tool.failureText}));
        EXPECT_TRUE(FileNames(out).empty()) << "nothing is left behind";
        // Still only the request from the good save: the failure opens nothing.
        EXPECT_EQ(run.driver.ShellRequests().size(), 1u);
        EXPECT_EQ(run.driver.UnansweredModals(), 0u);
    });
    // So the log reads init/<key>/0 first, then open/<key>/1 twice, for the good and the failed
    // save; the cancelled save adds nothing.
    const std::string open = std::string("open/") + tool.key + "/1";
    EXPECT_EQ(OperationLogs(), (std::vector<std::string>{std::string("init/") + tool.key + "/0", open, open}))
        << "one report per save that got past its dialog";
}

// Names each instance after its case, e.g. Cards/ToolCardTest.AsksChecksSavesAndFails/Compress.
INSTANTIATE_TEST_SUITE_P(Cards, ToolCardTest, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

}  // namespace
