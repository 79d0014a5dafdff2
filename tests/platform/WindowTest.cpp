// Handles, posted and registered messages, timers, geometry, edit and list operations,
// the system menu.
#include "tests/platform/TestDialog.h"

#include "platform/dialog/QtHandles.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

class WindowTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp skips the test body, so no test runs against a dialog whose
    // Create failed.
    void SetUp() override { ASSERT_TRUE(dialog.Create(nullptr)); }
    CTestDialog dialog;
};

TEST(RegisteredMessage, SameNameSameNumberFromC000)
{
    // The two names differ, so they must get different numbers; registering the first name again
    // must answer the number it got the first time.
    const UINT first = RegisterWindowMessageA("Veskora_TestMessage_A");
    const UINT second = RegisterWindowMessageA("Veskora_TestMessage_B");
    // Every registered number is at least 0xC000.
    EXPECT_GE(first, 0xC000u);
    EXPECT_NE(first, second);
    EXPECT_EQ(RegisterWindowMessageA("Veskora_TestMessage_A"), first);
}

TEST_F(WindowTest, MessagePostedFromAnotherThread_ReachesTheHandlerOnTheUiThread)
{
    const UINT message = RegisterWindowMessageA("Veskora_TestMessage_Post");
    std::vector<std::pair<WPARAM, LPARAM>> received;
    std::thread::id handlerThread;
    // The handler records its arguments and the thread it runs on, which the checks after the wait
    // compare against this thread.
    dialog.OnMessage(message, [&](WPARAM wParam, LPARAM lParam) -> LRESULT {
        received.emplace_back(wParam, lParam);
        handlerThread = std::this_thread::get_id();
        return 0;
    });
    const HWND hwnd = dialog.GetSafeHwnd();
    bool posted = false;
    // The sender is joined before the wait, so the handler cannot run on it; it can only run when
    // qWaitFor spins this thread's event loop.
    std::thread sender([&] { posted = PostMessage(hwnd, message, 0x10001, -5); });
    sender.join();

    EXPECT_TRUE(posted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }));
    ASSERT_EQ(received.size(), 1u);
    // 0x10001 needs more than 16 bits of WPARAM, and -5 checks that a negative LPARAM arrives with
    // its sign.
    EXPECT_EQ(received[0], (std::pair<WPARAM, LPARAM>{0x10001, -5}));
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST_F(WindowTest, DestroyedWindow_IsNoWindowAndTakesNoMessages)
{
    const HWND hwnd = dialog.GetSafeHwnd();
    const HWND control = dialog.GetDlgItem(kFirstBox)->GetSafeHwnd();
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindow(control));
    // Destroying the dialog must also invalidate its child's handle, which was read before the
    // destroy.
    dialog.DestroyWindow();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(control));
    // Posting to the stale handle must fail instead of queueing a message for a widget that no
    // longer exists.
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(WidgetFromHandle(hwnd), nullptr);
    // OnDestroy must run exactly once, not once per child or per call path.
    EXPECT_EQ(dialog.m_destroys, 1);
}

TEST_F(WindowTest, Timer_TicksWithItsIdUntilKilled)
{
    // SetTimer answers the id it was given, and each tick passes that id to OnTimer; 5 ms keeps
    // the wait for two ticks short.
    EXPECT_EQ(dialog.SetTimer(10004, 5), 10004u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.m_ticks.size() >= 2; }));
    EXPECT_EQ(dialog.m_ticks[0], 10004u);
    EXPECT_EQ(dialog.m_ticks[1], 10004u);
    EXPECT_TRUE(dialog.KillTimer(10004));
    // A second kill of the same id, and a kill of the id 77 that was never set, both answer FALSE.
    EXPECT_FALSE(dialog.KillTimer(10004));
    EXPECT_FALSE(dialog.KillTimer(77));
    // After clearing, processing the pending events shows that no tick is delivered once the timer
    // is killed.
    dialog.m_ticks.clear();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.m_ticks.empty());
}

TEST_F(WindowTest, DialogUnits_FollowTheDialogFontsAverageWidthAndHeight)
{
    QWidget* window = dialog.GetWidget();
    const QFontMetrics metrics(window->font());
    // The average width is the width of the 52 letters divided by 26, plus one, halved. If the
    // letters take 364 px, 364 / 26 = 14 and (14 + 1) / 2 = 7.
    const int average = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int height = metrics.height();
    EXPECT_TRUE(window->font().families().contains("NanumGothic"));

    // Dialog units become pixels as x * average / 4 and y * height / 8. With average 7 and height
    // 16, the 200 by 120 template gives 350 by 240.
    EXPECT_EQ(window->size(), QSize(200 * average / 4, 120 * height / 8));
    // The text box's template rectangle is x 10, y 35, 60 wide and 12 high, in dialog units.
    EXPECT_EQ(dialog.GetDlgItem(kTextBox)->GetWidget()->geometry(),
              QRect(10 * average / 4, 35 * height / 8, 60 * average / 4, 12 * height / 8));
    RECT client;
    // The client rectangle starts at 0,0, so its right and bottom edges equal the widget's width
    // and height.
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.right, window->width());
    EXPECT_EQ(client.bottom, window->height());
    // The list's template height includes its dropped part; the field keeps its own.
    QWidget* list = dialog.GetDlgItem(kSpeedList)->GetWidget();
    // The combo box keeps its own size-hint height, below the 51 units that the template gives it.
    EXPECT_EQ(list->height(), list->sizeHint().height());
    EXPECT_LT(list->height(), 51 * height / 8);
}

TEST_F(WindowTest, ScreenAndClientCoordinates_RoundTrip)
{
    dialog.ShowWindow(SW_SHOW);
    // Moving the dialog away from the screen origin keeps the conversions from passing by accident
    // as identities.
    dialog.GetWidget()->move(50, 60);
    CWnd* box = dialog.GetDlgItem(kSecondBox);
    RECT rect;
    box->GetWindowRect(&rect);
    const QPoint origin = box->GetWidget()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(rect.left, origin.x());
    EXPECT_EQ(rect.top, origin.y());
    EXPECT_EQ(rect.right - rect.left, box->GetWidget()->width());
    // A point 3,4 past the box's screen origin must come back as 3,4 in the box's client
    // coordinates.
    POINT p{rect.left + 3, rect.top + 4};
    box->ScreenToClient(&p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    // The same point is then taken as dialog client coordinates, so it must match the dialog
    // widget's own mapping of 3,4.
    dialog.ClientToScreen(&p);
    EXPECT_EQ(p.x, dialog.GetWidget()->mapToGlobal(QPoint(3, 4)).x());
}

TEST_F(WindowTest, LogEdit_CountsLinesScrollsToTheEndAndKeepsMargins)
{
    dialog.ShowWindow(SW_SHOW);
    QString text = "통신상태창입니다.";
    // One first line plus 30 lines, each after a CRLF, makes 31 lines; each CRLF counts as a
    // single break.
    for (int i = 0; i < 30; ++i)
        text += QString("\r\n%1").arg(i);
    dialog.m_logEdit.SetWindowText(text);
    EXPECT_EQ(dialog.m_logEdit.GetLineCount(), 31);

    dialog.m_logEdit.SetMargins(5, 5);
    // Scrolling by the whole line count must land on the last scroll position.
    dialog.m_logEdit.LineScroll(dialog.m_logEdit.GetLineCount());
    auto* edit = static_cast<QPlainTextEdit*>(dialog.m_logEdit.GetWidget());
    EXPECT_EQ(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->maximum());
    // A maximum above zero proves the 31 lines overflow the box, so reaching the end is not
    // trivially position 0.
    EXPECT_GT(edit->verticalScrollBar()->maximum(), 0);
    // The left margin of 5 shows as the gap between the viewport and the contents rectangle.
    EXPECT_EQ(edit->viewport()->geometry().left() - edit->contentsRect().left(), 5);
    EXPECT_EQ(dialog.m_logEdit.GetWindowText(), text);
}

TEST_F(WindowTest, SetSelAll_SelectsTheWholeBox)
{
    auto* edit = static_cast<CEdit*>(dialog.GetDlgItem(kTextBox));
    // An end of -1 means the end of the text, so all three characters of m_text are selected.
    edit->SetSel(0, -1);
    EXPECT_EQ(static_cast<QLineEdit*>(edit->GetWidget())->selectedText(), "가나다");
}

TEST_F(WindowTest, SystemMenu_StartsWithCloseAndShowsAppendedItems)
{
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 16, "Veskora 정보(&A)...");
    // The menu holds the close item from the start, followed by the separator and the string item,
    // in that order.
    ASSERT_EQ(menu->Items().size(), 3u);
    EXPECT_EQ(menu->Items()[0].id, SC_CLOSE);
    EXPECT_EQ(menu->Items()[0].text, "닫기");

    // The right-click menu offers the items; choosing one is a system command.
    struct Recorder : CTestDialog {
        // Each system command id is recorded before the base handler runs, so the default close
        // handling still happens.
        std::vector<UINT> commands;
        void OnSysCommand(UINT id, LPARAM lParam) override
        {
            commands.push_back(id);
            CTestDialog::OnSysCommand(id, lParam);
        }
    } owner;
    ASSERT_TRUE(owner.Create(nullptr));
    owner.GetSystemMenu(FALSE)->AppendMenu(MF_SEPARATOR);
    owner.GetSystemMenu(FALSE)->AppendMenu(MF_STRING, 16, "Veskora 정보(&A)...");
    owner.ShowWindow(SW_SHOW);
    QStringList shown;
    // The zero-delay callback runs while the popup is open. It lists the items, with "-" for
    // separators, selects the last item and presses Return, so the checks after sendEvent rely on
    // the popup having finished.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        for (QAction* action : popup->actions())
            shown << (action->isSeparator() ? QString("-") : action->text());
        popup->setActiveAction(popup->actions().last());
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), owner.GetWidget()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(owner.GetWidget(), &event);
    EXPECT_EQ(shown, QStringList({"닫기", "-", "Veskora 정보(&A)..."}));
    // Choosing the appended item arrives as system command 16, its menu id.
    EXPECT_EQ(owner.commands, std::vector<UINT>{16});

    // SC_CLOSE handed to the base handler ends in OnCancel, which the dialog counts.
    owner.OnSysCommand(SC_CLOSE, 0);
    EXPECT_EQ(owner.m_cancels, 1);
}

// Items found by command: removed, renamed and checked; the right-click menu shows the
// check, and Shift+F10 opens it as a right click does.
TEST_F(WindowTest, SystemMenu_ItemsChangeByCommandAndShiftF10OpensIt)
{
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // Commands not in the menu, such as 0x99, make RemoveMenu and ModifyMenu answer FALSE and
    // CheckMenuItem answer -1.
    menu->AppendMenu(MF_STRING, 0x40, "녹화");
    EXPECT_FALSE(menu->RemoveMenu(0x99, MF_BYCOMMAND));
    // Once the close item is removed, only the renamed 0x40 item is left.
    EXPECT_TRUE(menu->RemoveMenu(SC_CLOSE, MF_BYCOMMAND));
    EXPECT_TRUE(menu->ModifyMenu(0x40, MF_BYCOMMAND | MF_CHECKED, 0x40, "녹화 중지"));
    EXPECT_FALSE(menu->ModifyMenu(0x99, MF_BYCOMMAND, 0x99, "x"));
    ASSERT_EQ(menu->Items().size(), 1u);
    EXPECT_EQ(menu->Items()[0].text, "녹화 중지");
    // CheckMenuItem answers the state before the call, so the two calls answer checked and then
    // unchecked, leaving the item checked again.
    EXPECT_EQ(menu->CheckMenuItem(0x40, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(menu->CheckMenuItem(0x40, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(menu->CheckMenuItem(0x99, MF_CHECKED), static_cast<DWORD>(-1));

    dialog.ShowWindow(SW_SHOW);
    bool checked = false;
    // This callback runs once the popup is open; it reads the first item's check mark and closes
    // the popup, so the key click can return.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        checked = popup->actions().first()->isChecked();
        popup->close();
    });
    // Shift+F10 must open the same popup as a right click.
    QTest::keyClick(dialog.GetWidget(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(checked);
}

TEST(Icons, HandleKeepsTheIconAndTheSystemSizeIs32)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    // The handle must give back a non-null icon, while a null handle gives a null icon.
    const HICON icon = CreateIconHandle(QIcon(picture));
    EXPECT_FALSE(IconFromHandle(icon).isNull());
    EXPECT_TRUE(IconFromHandle(nullptr).isNull());
    // The system icon size is 32 in both directions, matching the pixmap.
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
}

}  // namespace
