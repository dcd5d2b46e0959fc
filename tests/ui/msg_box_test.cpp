// The message box: its answers, its texts, the compact layout without a cancel button, and a
// modal run that keeps the program's tasks and timers going.

#include <QTimer>

#include <functional>

#include "kit/control/label.h"
#include "kit/thread/framework_thread.h"
#include "kit/thread/thread_manager.h"
#include "tests/ui/host_fixture.h"
#include "ui/msg_box.h"
#include "ui/msg_box_wnd.h"

namespace {

// One row of the answer table: `answer` arranges, before the box opens, how the driver will close
// the next modal, and `expected` is the value ShowMsgBox must return for that way of closing.
struct AnswerCase {
    const char* name;
    std::function<void(ui::TestDriver& driver)> answer;
    int expected;
};

// Test names show the row's name, not its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Each row of kAnswerCases runs as its own test with a fresh HostTest fixture and driver.
class MsgBoxAnswerTest : public HostTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MsgBoxAnswerTest, ReturnsTheValueOfTheWayItWasClosed)
{
    // The answer is queued before ShowMsgBox because ShowMsgBox does not return until the box is
    // closed; an answer queued afterwards would never be reached.
    GetParam().answer(*driver);
    EXPECT_EQ(ShowMsgBox(nullptr, L"提示", L"文件打开失败，请检查文件是否正确！"), GetParam().expected);
    // The queued answer must have been used up, and no modal may have opened without one.
    EXPECT_EQ(driver->PendingModalAnswers(), 0u);
    EXPECT_EQ(driver->UnansweredModals(), 0u);
    // Events are processed first so the closed box has left the window list before the list is
    // checked for emptiness.
    driver->ProcessEvents();
    EXPECT_TRUE(driver->Windows().empty());
}

// Confirm and Enter give 1, cancel gives 0, and Escape or a close from the desktop gives 2.
const AnswerCase kAnswerCases[] = {
    {"confirm_button", [](ui::TestDriver& d) { d.AnswerNextModal(L"confirm_btn"); }, 1},
    {"cancel_button", [](ui::TestDriver& d) { d.AnswerNextModal(L"cancel_btn"); }, 0},
    {"escape_key", [](ui::TestDriver& d) { d.AnswerNextModalWithKey(ui::Key::Escape); }, 2},
    {"enter_presses_confirm", [](ui::TestDriver& d) { d.AnswerNextModalWithKey(ui::Key::Enter); }, 1},
    {"closed_by_the_desktop",
     [](ui::TestDriver& d) { d.OnNextModal([&d](ui::Window& box) { d.CloseFromDesktop(box); }); }, 2},
};

// The row names become the test names, so each one must be unique and contain only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(MsgBox, MsgBoxAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Falls back to "<missing>" when no control has that name or it is not a Label, so the comparison
// fails with a readable value instead of dereferencing null.
std::wstring LabelText(ui::Window& window, const std::wstring& name)
{
    auto* label = dynamic_cast<ui::Label*>(window.FindControl(name));
    return label ? label->GetText() : L"<missing>";
}

TEST_F(HostTest, MsgBoxShowsTitleAndTextAndIsTitledWithTheTitle)
{
    std::wstring title, text, windowTitle, layout;
    // Everything is read inside the callback because the box exists only while its modal run
    // lasts.
    driver->OnNextModal([&](ui::Window& box) {
        title = LabelText(box, L"MessageTitle");
        text = LabelText(box, L"MessageText");
        windowTitle = box.GetText();
        // A reference dynamic_cast throws std::bad_cast if the box is not a WindowImplBase.
        layout = dynamic_cast<ui::WindowImplBase&>(box).GetLayoutFile();
        driver->Click(box, L"confirm_btn");
    });
    ShowMsgBox(nullptr, L"退出应用", L"是否要关闭应用？");
    EXPECT_EQ(title, L"退出应用");
    EXPECT_EQ(text, L"是否要关闭应用？");
    EXPECT_EQ(windowTitle, L"退出应用");
    EXPECT_EQ(layout, L"msg.xml");
}

// With the third constructor argument true, the box uses the compact layout, and that layout has
// no cancel button.
TEST_F(HostTest, CompactBoxWithoutCancelButtonClosesThroughConfirm)
{
    CMsgBoxWnd box(L"提示", L"已完成", true);
    bool hadCancel = true;
    driver->OnNextModal([&](ui::Window& window) {
        hadCancel = window.FindControl(L"cancel_btn") != nullptr;
        driver->Click(window, L"confirm_btn");
    });
    // RunModal is given the already-built box and default parameters, and returns the value of the
    // button that closed it.
    EXPECT_EQ(ui::RunModal(box, {}), 1u);
    EXPECT_FALSE(hadCancel);
    EXPECT_EQ(box.GetLayoutFile(), L"minmsg.xml");
}

TEST_F(HostTest, BoxWithoutOwnerIsModalToTheActiveWindowAndCentredOverIt)
{
    auto* main = new LayoutWindow(
        WriteLayout("main.xml", R"(<Window size="800,600"><VBox bkcolor="#FFFFFFFF"/></Window>)"));
    ui::WindowCreateParam param;
    // deleteOnDestroy frees the main window once it is closed, so the raw `new` needs no matching
    // delete.
    param.deleteOnDestroy = true;
    ASSERT_TRUE(ShowNew(*main, param));

    ui::UiRect outer, inner;
    driver->OnNextModal([&](ui::Window& box) {
        outer = driver->ScreenRect(*main);
        inner = driver->ScreenRect(box);
        driver->Click(box, L"cancel_btn");
    });
    // No owner is given, so the box must attach itself to the active window, which is `main`.
    EXPECT_EQ(ShowMsgBox(nullptr, L"提示", L"没有指定所有者"), 0);
    // The tolerance of 1 covers the integer halving of the two midpoints, which can round
    // differently.
    EXPECT_NEAR((inner.left + inner.right) / 2, (outer.left + outer.right) / 2, 1);
    EXPECT_NEAR((inner.top + inner.bottom) / 2, (outer.top + outer.bottom) / 2, 1);
    main->Close();
    driver->ProcessEvents();
}

TEST_F(HostTest, AModalBoxKeepsPostedTasksAndTimersRunning)
{
    // The box stays open until a worker's result has come through the modal run's own loop as a
    // posted task; that task moves the test clock, and the timer then due confirms the box. A
    // real-time guard closes the box unconfirmed if that never happens, so a loop that stalls
    // fails the test instead of hanging it.
    TestWorker worker;
    ASSERT_TRUE(worker.Start());
    bool resultArrived = false;
    bool timerFired = false;
    // The flag's weak reference keeps the timer alive, and cancelling it inside the callback stops
    // the repeating timer after its first run.
    ui::WeakCallbackFlag timerFlag;
    driver->OnNextModal([&](ui::Window& box) {
        ui::GlobalManager::Instance().Timer().AddTimer(timerFlag.GetWeakFlag(), [&, boxAlive = box.GetWeakFlag()] {
            // This records whether the worker's result came before the timer; a timer that fires
            // early leaves it false.
            timerFired = resultArrived;
            timerFlag.Cancel();
            // The weak flag stops a click on a box the real-time guard has already closed.
            if (!boxAlive.expired()) driver->Click(box, L"confirm_btn");
        }, 10, ui::TimerManager::kRepeatForever);
        // The task first goes to the worker, which posts back to thread 0, the thread running the
        // modal loop; that loop must run the task for the clock to move.
        ui::ThreadManager::PostTask(TestWorker::kId, [this, &resultArrived] {
            ui::ThreadManager::PostTask(0, [this, &resultArrived] {
                resultArrived = true;
                driver->AdvanceClock(10);
            });
        });
        // Closing the box without confirming makes ShowMsgBox return something other than 1, so a
        // stalled loop fails the check below.
        QTimer::singleShot(60000, [&box, boxAlive = box.GetWeakFlag()] {
            if (!boxAlive.expired()) box.Close();
        });
    });
    EXPECT_EQ(ShowMsgBox(nullptr, L"处理中", L"请稍候"), 1);
    EXPECT_TRUE(resultArrived);
    EXPECT_TRUE(timerFired);
}

}  // namespace
