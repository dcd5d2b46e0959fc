// The page-number window: its lists and their defaults, the margin it accepts, and that the
// chosen style reaches the document.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

#include "app/text_util.h"
#include "kit/control/combo.h"
#include "kit/control/rich_edit.h"
#include "pdf/mu/document.h"
#include "tests/fixtures/page_text.h"
#include "tests/fixtures/raw_pdf.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/page_number_wnd.h"

namespace {

// One text typed into the margin field and what ParsePageNumberMargin must return for it;
// std::nullopt means the text is refused.
struct MarginCase {
    const char* name;
    const wchar_t* text;
    std::optional<int> margin;
};

void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.name; }

// Empty text counts as a margin of 0 and leading zeros are accepted; 100 is the largest accepted
// value. A sign, a blank, letters, full-width digits, or more digits than an int can hold are all
// refused.
const MarginCase kMargins[] = {
    {"Empty", L"", 0},
    {"Zero", L"0", 0},
    {"Twelve", L"12", 12},
    {"LeadingZero", L"012", 12},
    {"Largest", L"100", 100},
    {"PastTheLargest", L"101", std::nullopt},
    {"DigitsThenLetters", L"12abc", std::nullopt},
    {"Negative", L"-5", std::nullopt},
    {"Blank", L" 5", std::nullopt},
    {"FullWidthDigits", L"１２", std::nullopt},
    {"Huge", L"99999999999", std::nullopt},
};

// Tests the parser alone, with no window open.
class PageNumberMargin : public testing::TestWithParam<MarginCase> {};

TEST_P(PageNumberMargin, OnlyDigitsWithinRange) {
    EXPECT_EQ(ParsePageNumberMargin(GetParam().text), GetParam().margin);
}

// Test names come from the case names, so every name in kMargins must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Texts, PageNumberMargin, testing::ValuesIn(kMargins),
                         [](const testing::TestParamInfo<MarginCase>& info) { return std::string(info.param.name); });


// Each test starts with the page-number window open and one three-page PDF added.
class PageNumberWndTest : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        // The window must be open before its controls can be found by name, and an ASSERT failing
        // here stops the test before its body runs.
        ASSERT_TRUE(OpenWindow(window));
        pageCombo = driver->Find<ui::Combo>(window, L"page_combo");
        posCombo = driver->Find<ui::Combo>(window, L"pos_combo");
        ASSERT_NE(pageCombo, nullptr);
        ASSERT_NE(posCombo, nullptr);
        ASSERT_NE(driver->Find<ui::RichEdit>(window, L"padding_edit"), nullptr);
        uitest::WriteNumberedPdf(File("report.pdf"), 3);
        window.AddFile(File("report.pdf"));
        // The window holds exactly one file at the start of every test.
        ASSERT_EQ(window.files.size(), 1u);
    }
    void TearDown() override {
        // The window is closed before the base fixture's own teardown runs.
        CloseWindow(window);
        ToolWindowTest::TearDown();
    }

    // The window is a member, so it lives for the whole test, and the two combo pointers found in
    // SetUp stay valid until TearDown.
    CPageNumberWnd window;
    ui::Combo* pageCombo = nullptr;
    ui::Combo* posCombo = nullptr;
};

// Checks both lists in order, then the defaults: index 0 is "1,2,3..." and index 3 is bottom
// centre.
TEST_F(PageNumberWndTest, ListsEveryStyleAndPlaceWithTheirDefaults) {
    const std::vector<std::wstring> formats = {L"1,2,3...", L"1/X", L"第1/X页", L"第1页，共X页", L"-1-,-2-,-3-...",
                                               L"第一页", L"第一页，共X页", L"I,II,III...", L"i,ii,iii...", L"A,B,C...",
                                               L"a,b,c..."};
    const std::vector<std::wstring> places = {L"顶部居中", L"顶部居左", L"顶部居右", L"底部居中", L"底部居左", L"底部居右"};
    ASSERT_EQ(pageCombo->GetCount(), formats.size());
    for (size_t i = 0; i < formats.size(); ++i)
        EXPECT_EQ(pageCombo->GetItemText(i), formats[i]);
    ASSERT_EQ(posCombo->GetCount(), places.size());
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(posCombo->GetItemText(i), places[i]);
    EXPECT_EQ(pageCombo->GetCurSel(), 0u);
    EXPECT_EQ(posCombo->GetCurSel(), 3u);
}

TEST_F(PageNumberWndTest, TheChosenStyleReachesEveryPage) {
    // Index 10 is the last format, lower-case letters.
    pageCombo->SetCurSel(10);  // "a,b,c..."
    driver->AnswerNextFileDialog({File("numbered.pdf")});
    // Message boxes shown from here on are captured into boxes.
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(driver->FileDialogs().size(), 1u);
    EXPECT_EQ(driver->FileDialogs()[0].title, L"添加页码");
    // Only the end of the default name is checked; the part before the dash is not.
    EXPECT_TRUE(driver->FileDialogs()[0].defaultName.ends_with(L"-report_添加页码.pdf"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"添加页码完成,保存的文件为：" + File("numbered.pdf"));
    // Each page must carry its letter as its only text: page 0 shows "a" and page 2 shows "c".
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(pagetext::PageText(File("numbered.pdf"), page), std::string(1, static_cast<char>('a' + page)));
}

TEST_F(PageNumberWndTest, APageTallerThanWholePointsCanCountFailsWithoutAFile) {
    rawpdf::RawPdf pdf;
    // The second page's MediaBox height, 2147483648, is one more than the largest 32-bit signed
    // int.
    pdf.AddContentPage("0.5 g 0 0 100 100 re f", "<< >>", "0 0 200 200");
    pdf.AddContentPage("0.5 g 0 0 100 100 re f", "<< >>", "0 0 200 2147483648");
    pdf.Write(WideToUtf8(File("tall.pdf")));
    window.AddFile(File("tall.pdf"));
    // The window still holds a single file after this add.
    ASSERT_EQ(window.files.size(), 1u);

    driver->AnswerNextFileDialog({File("numbered.pdf")});
    RecordBoxes();
    ASSERT_TRUE(driver->Click(window, L"save_btn"));
    ASSERT_EQ(boxes.size(), 1u) << Describe(boxes);
    EXPECT_EQ(boxes[0].title, L"错误提示");
    EXPECT_EQ(boxes[0].text, L"添加页码失败");
    // A failed save leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(temp.Path("numbered.pdf")));
}

TEST_F(PageNumberWndTest, AMarginThatIsNoNumberOfPointsIsRefusedBeforeAnyDialog) {
    // "12abc" is not all digits and "500" is past 100; both must get the same refusal.
    for (const wchar_t* margin : {L"12abc", L"500"}) {
        driver->Find<ui::RichEdit>(window, L"padding_edit")->SetText(margin);
        // Clearing the box list on each pass keeps each click's check at exactly one box.
        boxes.clear();
        RecordBoxes();
        ASSERT_TRUE(driver->Click(window, L"save_btn"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, L"错误提示");
        EXPECT_EQ(boxes[0].text, L"页边距请输入0到100之间的整数");
    }
    // Neither click reached the save dialog.
    EXPECT_TRUE(driver->FileDialogs().empty());
    EXPECT_FALSE(std::filesystem::exists(temp.Path("numbered.pdf")));
}

}  // namespace
