// Pictures over the picture budget, as the windows tell them: the several-pages-per-sheet and
// add-image windows refuse such a picture with "图片过大，无法处理" before anything is asked or
// written, and the image export through its card says how many images it left out.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/text_util.h"
#include "tests/fixtures/raw_pdf.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/base_wnd.h"
#include "ui/merge_single_page_wnd.h"
#include "ui/pdf_view_wnd.h"

namespace fs = std::filesystem;

namespace {

// 29 bytes of GIF: a 1 x 1 screen with one frame declaring 65,535 x 65,535 pixels.
std::string HugeFrameGif() {
    return std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00"
                       "\x2C\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00"
                       "\x02\x02\x4C\x01\x00\x3B",
                       29);
}

// Runs the several-pages-per-sheet window shown, processing its pending events after the base
// SetUp so it is laid out before any click.
class SheetPictureBudgetTest : public ShownWindowTest<CMergeSinglePageWnd> {
protected:
    void SetUp() override {
        ShownWindowTest::SetUp();
        driver->ProcessEvents();
    }
};

TEST_F(SheetPictureBudgetTest, APictureOverTheBudgetIsRefusedBeforeTheSaveDialog) {
    uitest::WriteNumberedPdf(File("report.pdf"), 2);
    uitest::WritePng(File("seal.png"), 40, 30);
    window.AddFile(File("report.pdf"));
    window.AddFile(File("seal.png"));
    RunTasks();
    // The picture is added while it is still a small PNG, so it passes every check made when files
    // are added.
    ASSERT_EQ(window.files.size(), 2u);
    uitest::WriteBytes(File("seal.png"), HugeFrameGif());  // the picture changes after it was added

    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u) << Describe(boxes);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, L"图片过大，无法处理");
    // Refused before the save dialog: no file dialog was opened and no sheets.pdf was written.
    EXPECT_TRUE(driver->FileDialogs().empty());
    EXPECT_FALSE(fs::exists(WideToUtf8(File("sheets.pdf"))));
}

class StampPictureBudgetTest : public ShownWindowTest<CPdfViewWnd> {};

TEST_F(StampPictureBudgetTest, APlacedPictureOverTheBudgetIsRefusedBeforeTheSaveDialog) {
    uitest::WriteNumberedPdf(File("form.pdf"), 1);
    uitest::WritePng(File("seal.png"), 40, 30);
    window.AddFile(File("form.pdf"));
    RunTasks();
    ASSERT_EQ(window.GetCurrentPage(), 0);
    driver->AnswerNextFileDialog({File("seal.png")});
    ASSERT_TRUE(driver->Click(window, L"add_img_btn"));
    ASSERT_EQ(window.GetPlacedImages().size(), 1u);
    uitest::WriteBytes(File("seal.png"), HugeFrameGif());
    // Counted after the picture chooser, so only a save dialog opened by the click below could
    // raise it.
    const size_t dialogs = driver->FileDialogs().size();

    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u) << Describe(boxes);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, L"图片过大，无法处理");
    EXPECT_EQ(driver->FileDialogs().size(), dialogs) << "no save dialog";
}

// ---- image export through its card

constexpr int kExportImagesCard = 14;

// A grey image's dictionary at 8 bits a component; the stream is always 16 bytes, which fits only
// a 4 x 4 image (4 x 4 x 1), so the declared size alone decides whether the image is over budget.
std::string ImageObject(int width, int height) {
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
           " /ColorSpace /DeviceGray /BitsPerComponent 8";
}

struct ExportCase {
    const char* name;
    std::vector<int> sides;  // square grey images, one object each from object 3 on
    std::wstring title;
    std::wstring text;       // what follows the title; "<folder>" stands for the export's folder
};

// Makes gtest print a row by its name instead of its bytes.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

// 20000 and 30000 sides are over budget and 4 and 6 are not; one image left out still succeeds
// with a note, all left out gives the error title and no folder.
const ExportCase kExports[] = {
    {"OneOfTwoLeftOut", {4, 20000}, L"成功", L"导出PDF的图片文件完成,保存的文件夹：<folder>\n1张图片过大，无法处理，未导出"},
    {"AllLeftOut", {20000, 30000}, L"错误提示", L"图片过大，无法处理\n2张图片过大，无法处理，未导出"},
    {"NoneLeftOut", {4, 6}, L"成功", L"导出PDF的图片文件完成,保存的文件夹：<folder>"},
};

class ExportPictureBudgetTest : public ProgramTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportPictureBudgetTest, SaysHowManyImagesWereLeftOut) {
    const ExportCase& row = GetParam();
    StartSignedIn("oPz-budget-0001", "导出用户", false);
    const fs::path input = temp.Path("in/report.pdf");
    fs::create_directories(input.parent_path());
    rawpdf::RawPdf pdf;
    // Each side adds one stream object, in the row's order.
    for (const int side : row.sides)
        pdf.AddStream(ImageObject(side, side), std::string(16, '\x00'));
    pdf.AddContentPage("0 0 1 rg 10 10 50 50 re f");
    pdf.Write(input.string());
    const fs::path out = temp.Path("out");
    fs::create_directories(out);
    // The export's folder is expected inside the chosen folder, named after the input file.
    const fs::path folder = out / "report";

    RunProgram([&](ProgramRun& run) {
        run.Settle();
        ASSERT_TRUE(run.ClickCard(kExportImagesCard));
        CBaseWnd* window = run.ToolWindow(kExportImagesCard);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(run.DropOn(*window, L"upload_box", {input.wstring()}));
        ASSERT_EQ(window->files.size(), 1u);

        std::vector<std::wstring> boxes;
        run.RecordNextBox(boxes);
        run.driver.AnswerNextFileDialog({out.wstring()});
        ASSERT_TRUE(run.driver.Click(*window, L"save_btn"));
        run.Settle();
        std::wstring text = row.text;
        // 8 is the length of "<folder>", which is replaced by the real folder path.
        if (const size_t at = text.find(L"<folder>"); at != std::wstring::npos)
            text.replace(at, 8, folder.wstring());
        EXPECT_EQ(boxes, (std::vector<std::wstring>{row.title + L"|" + text}));
        // The folder exists only when the export reports success.
        EXPECT_EQ(fs::exists(folder), row.title == L"成功");
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportPictureBudgetTest, ::testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
