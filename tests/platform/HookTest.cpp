// The pre-dispatch hook: every left or right button message aimed at a dialog or its
// controls reaches the dialog once, with its screen position, before the control.
#include "tests/platform/TestDialog.h"

#include "platform/dialog/QtHandles.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class HookTest : public ::testing::Test {
protected:
    // The dialog is shown and moved to a known screen position, then the events recorded so far
    // are cleared, so each test sees only its own messages.
    void SetUp() override
    {
        ASSERT_TRUE(dialog.Create(nullptr));
        dialog.ShowWindow(SW_SHOW);
        dialog.GetWidget()->move(130, 70);
        dialog.m_events.clear();
    }

    // Turns a widget point into screen coordinates, the frame that the hook's MSG.pt is expected
    // to use.
    static POINT Screen(QWidget* widget, QPoint at)
    {
        const QPoint global = widget->mapToGlobal(at);
        return POINT{global.x(), global.y()};
    }

    CTestDialog dialog;
};

TEST_F(HookTest, DoubleClickOnButton_EachMessageOnceWithScreenPointBeforeTheClick)
{
    auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(kPressButton)->GetWidget());
    const QPoint at(6, 9);

    QTest::mousePress(button, Qt::LeftButton, {}, at);
    QTest::mouseRelease(button, Qt::LeftButton, {}, at);
    QTest::mouseDClick(button, Qt::LeftButton, {}, at);
    QTest::mouseRelease(button, Qt::LeftButton, {}, at);

    // Each press and release reaches the hook once, before the button reacts, and the click event
    // follows each release. The second press arrives under a message number of its own.
    const std::vector<std::string> expected{"hook 513", "hook 514", "click 1040",
                                            "hook 515", "hook 514", "click 1040"};
    EXPECT_EQ(dialog.m_events, expected);
    const POINT screen = Screen(button, at);
    // Every message names the button's own handle, not the dialog's, and carries the screen point
    // of the click.
    for (const MSG& msg : dialog.m_messages) {
        EXPECT_EQ(msg.hwnd, HandleFromWidget(button));
        EXPECT_EQ(msg.pt.x, screen.x);
        EXPECT_EQ(msg.pt.y, screen.y);
    }
    RECT rect;
    dialog.GetDlgItem(kPressButton)->GetWindowRect(&rect);
    // The point also lies inside the button's window rectangle, which holds only if both are in
    // screen coordinates.
    EXPECT_TRUE(PtInRect(rect, dialog.m_messages[0].pt));
}

TEST_F(HookTest, ClickOnLabelThatPassesItOn_IsSeenOnce)
{
    auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(kLabel)->GetWidget());
    const QPoint at(3, 4);

    QTest::mousePress(label, Qt::LeftButton, {}, at);
    QTest::mouseRelease(label, Qt::LeftButton, {}, at);
    QTest::mousePress(label, Qt::RightButton, {}, at);
    QTest::mouseRelease(label, Qt::RightButton, {}, at);

    // The label passes the press on to its parent, yet the hook sees each message only once.
    const std::vector<std::string> expected{"hook 513", "hook 514", "hook 516", "hook 517"};
    EXPECT_EQ(dialog.m_events, expected);
    EXPECT_EQ(dialog.m_messages[0].hwnd, HandleFromWidget(label));
    EXPECT_EQ(dialog.m_messages[0].pt.x, Screen(label, at).x);
}

// While the child runs modal, clicks in it reach only the child's hook and the owner records
// nothing.
TEST_F(HookTest, ClicksInAModalChild_ReachOnlyTheChild)
{
    CTestDialog child(&dialog);
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(child.GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
    });
    EXPECT_EQ(child.DoModal(), IDOK);
    EXPECT_EQ(child.Count("hook 513"), 1);
    EXPECT_EQ(child.Count("hook 514"), 1);
    EXPECT_TRUE(dialog.m_events.empty());
}

}  // namespace
