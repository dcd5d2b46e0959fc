// The message box's size follows its text: a short notice keeps the smallest box, a long path
// widens it to its widest and wraps there, and every character stays on show.

#include <climits>
#include <string>

#include "kit/control/label.h"
#include "tests/ui/host_fixture.h"
#include "ui/msg_box.h"
#include "ui/msg_box_wnd.h"

namespace {

struct BoxSize {
    ui::UiSize client;
    ui::UiRect text;
    int textNeeds = 0;  // the height the text takes at the width it got
    int buttonsTop = 0;
};

// Shows the box with `text`, measures it while it is open, and confirms it.
BoxSize Measure(ui::TestDriver& driver, const std::wstring& text)
{
    BoxSize size;
    driver.OnNextModal([&](ui::Window& box) {
        size.client = box.GetClientSize();
        auto* label = dynamic_cast<ui::Label*>(box.FindControl(L"MessageText"));
        if (label != nullptr) {
            size.text = label->GetRect();
            size.textNeeds = label->EstimateSize({size.text.Width(), INT_MAX / 2}).cy;
        }
        if (ui::Control* confirm = box.FindControl(L"confirm_btn")) size.buttonsTop = confirm->GetRect().top;
        driver.Click(box, L"confirm_btn");
    });
    EXPECT_EQ(ShowMsgBox(nullptr, L"成功", text), 1);
    return size;
}

TEST_F(HostTest, MsgBoxKeepsItsSmallestSizeForAShortNotice)
{
    const BoxSize size = Measure(*driver, L"请选择要保存的PDF文件");
    EXPECT_EQ(size.client.cx, 400);
    EXPECT_EQ(size.client.cy, 200);
    EXPECT_LE(size.textNeeds, size.text.Height());
}

TEST_F(HostTest, MsgBoxGrowsToShowAWholeLongPath)
{
    std::wstring path = L"/home/用户/文档";
    while (path.size() < 290) path += L"/very-long-folder-name-" + std::to_wstring(path.size());
    path += L"/report_1.pdf";
    ASSERT_GE(path.size(), 300u);
    const BoxSize size = Measure(*driver, L"拆分PDF完成,保存的文件夹为：" + path);
    EXPECT_GT(size.client.cx, 400) << "widened before wrapping";
    EXPECT_LE(size.client.cx, 640);
    EXPECT_GT(size.client.cy, 200) << "taller for the wrapped lines";
    EXPECT_LE(size.client.cy, 600);
    EXPECT_GT(size.textNeeds, 3 * 14) << "the path wraps onto several lines";
    EXPECT_LE(size.textNeeds, size.text.Height()) << "no line of the path is cut off";
    EXPECT_LE(size.text.top + size.textNeeds, size.buttonsTop) << "the text stays above the buttons";
}

TEST_F(HostTest, CompactMsgBoxGrowsToo)
{
    CMsgBoxWnd box(L"提示", std::wstring(400, L'字'), true);
    ui::WindowCreateParam param;
    param.center = true;
    ASSERT_TRUE(ShowNew(box, param));
    auto* label = dynamic_cast<ui::Label*>(box.FindControl(L"MessageText"));
    ASSERT_NE(label, nullptr);
    EXPECT_GT(box.GetClientSize().cy, 168);
    EXPECT_LE(label->EstimateSize({label->GetRect().Width(), INT_MAX / 2}).cy, label->GetRect().Height());
    box.Close();
    driver->WaitUntil([&box] { return box.IsClosed(); });
}

}  // namespace
