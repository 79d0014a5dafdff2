// Data exchange, notifications, modal and modeless runs of template dialogs.
#include "tests/platform/TestDialog.h"
#include "tests/support/MessageBoxRecorder.h"

#include "platform/dialog/QtHandles.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Reaches the Qt widget behind a control id; qobject_cast gives null when the widget is not a T.
template <typename T>
T* Widget(const CDialog& dialog, int id)
{
    return qobject_cast<T*>(dialog.GetDlgItem(id)->GetWidget());
}

// Types text the way the operator does, one key event per character.
void Type(QWidget* widget, const QString& text)
{
    // Each character goes as its own key event with Key_unknown and the character as text, so each
    // one raises its own change notification.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), {});
}

// The text of the message box that the exchange shows for a box without an integer; tests compare
// recorded box texts with it.
const std::string kNotAnInteger = "정수를 입력하십시오.";

// A modeless dialog with no owner is created before each test, and the recorder holds the message
// boxes raised during it.
class ModelessDialog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create(nullptr)); }
    CTestDialog dialog;
    MessageBoxRecorder boxes;
};

TEST_F(ModelessDialog, Exchange_ShowsMembersAndTakesControlsBack)
{
    // Create has already run the exchange toward the controls, so the boxes show the member
    // values.
    EXPECT_EQ(Widget<QLineEdit>(dialog, kFirstBox)->text(), "12");
    EXPECT_EQ(Widget<QLineEdit>(dialog, kSecondBox)->text(), "-3");
    EXPECT_EQ(Widget<QLineEdit>(dialog, kTextBox)->text(), "가나다");
    auto* log = Widget<QPlainTextEdit>(dialog, kLogBox);
    EXPECT_EQ(log->toPlainText(), "first\nsecond");  // shown with a line break
    EXPECT_EQ(dialog.m_logEdit.GetWindowText(), "first\r\nsecond");  // kept exactly
    EXPECT_TRUE(Widget<QRadioButton>(dialog, kMouseRadio)->isChecked());
    EXPECT_FALSE(Widget<QRadioButton>(dialog, kSlewRadio)->isChecked());
    // No item is selected at first: GetCurSel is -1 and the combo shows nothing, though it holds
    // its three template items.
    EXPECT_EQ(dialog.m_speedList.GetCurSel(), -1);
    EXPECT_EQ(Widget<QComboBox>(dialog, kSpeedList)->currentText(), "");
    EXPECT_EQ(dialog.m_speedList.GetCount(), 3);

    // Blanks around the number are accepted, and -2147483649, one below INT32_MIN, is clamped to
    // INT32_MIN rather than refused.
    Widget<QLineEdit>(dialog, kFirstBox)->setText(" 40 ");
    Widget<QLineEdit>(dialog, kSecondBox)->setText("-2147483649");
    Widget<QLineEdit>(dialog, kTextBox)->setText("RA DEC");
    Widget<QRadioButton>(dialog, kSlewRadio)->setChecked(true);
    // m_log is changed before the exchange to show that the result comes from the control's text,
    // with its CR LF pairs and empty line intact.
    dialog.m_log = "x\r\ny";
    dialog.m_logEdit.SetWindowText("a\r\n\r\nb");

    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_first, 40);
    EXPECT_EQ(dialog.m_second, INT32_MIN);
    EXPECT_EQ(dialog.m_text, "RA DEC");
    EXPECT_EQ(dialog.m_log, "a\r\n\r\nb");
    // The checked radio becomes its index in the group that starts at kSlewRadio, here 0 for Slew.
    EXPECT_EQ(dialog.m_mode, 0);
    EXPECT_TRUE(boxes.Boxes().empty());

    // Exchanging -1 toward the controls leaves every radio of the group unchecked.
    dialog.m_mode = -1;
    dialog.UpdateData(FALSE);
    EXPECT_FALSE(Widget<QRadioButton>(dialog, kSlewRadio)->isChecked());
    EXPECT_FALSE(Widget<QRadioButton>(dialog, kMouseRadio)->isChecked());
}

TEST_F(ModelessDialog, Typing_RaisesChangeButTheExchangeDoesNot)
{
    // Values set from code through UpdateData(FALSE) or SetCurSel raise no change or select event.
    dialog.m_first = 99;
    dialog.m_text = "새 글";
    dialog.UpdateData(FALSE);
    dialog.m_speedList.SetCurSel(1);
    EXPECT_TRUE(dialog.m_events.empty());

    Type(Widget<QLineEdit>(dialog, kFirstBox), "7");
    Type(Widget<QLineEdit>(dialog, kTextBox), "가나");
    // One change per typed character: one for the first box and two for the text box.
    EXPECT_EQ(dialog.Count("change 1001"), 1);
    EXPECT_EQ(dialog.Count("change 1003"), 2);

    auto* list = Widget<QComboBox>(dialog, kSpeedList);
    // Typing into the combo's edit field is not a selection; only the Down key, which moves from
    // item 1 to item 2, raises the select event.
    Type(list->lineEdit(), "4X");
    EXPECT_EQ(dialog.Count("select 1020"), 0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(dialog.Count("select 1020"), 1);
    EXPECT_EQ(dialog.m_speedList.GetLBText(dialog.m_speedList.GetCurSel()), "16X");
}

// The second box fails after the first has taken 5, so text and mode keep their old values. The
// exchange stops at the first failure, shows one warning, and focuses the failing box with its
// text selected.
TEST_F(ModelessDialog, RejectedBox_ShowsOneMessageSelectsItAndStopsTheExchange)
{
    Widget<QLineEdit>(dialog, kFirstBox)->setText("5");
    Widget<QLineEdit>(dialog, kSecondBox)->setText("1 2");
    Widget<QLineEdit>(dialog, kTextBox)->setText("not taken");
    Widget<QRadioButton>(dialog, kSlewRadio)->setChecked(true);

    EXPECT_FALSE(dialog.UpdateData(TRUE));

    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{kNotAnInteger});
    EXPECT_EQ(boxes.Boxes()[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(dialog.m_first, 5);
    EXPECT_EQ(dialog.m_second, -3);
    EXPECT_EQ(dialog.m_text, "가나다");
    EXPECT_EQ(dialog.m_mode, 1);
    auto* failed = Widget<QLineEdit>(dialog, kSecondBox);
    EXPECT_EQ(dialog.GetWidget()->focusWidget(), failed);
    EXPECT_EQ(failed->selectedText(), "1 2");
}

TEST_F(ModelessDialog, ChangeHandlerThatExchanges_ShowsTheMessageOncePerKeystroke)
{
    // A change handler that runs UpdateData(TRUE) itself: a lone '-' fails, which shows one
    // warning and selects the sign. The next key then replaces the sign with '8', which parses, so
    // no second box appears.
    dialog.OnNotify(kFirstBox, EN_CHANGE, [this] { dialog.UpdateData(TRUE); });
    auto* box = Widget<QLineEdit>(dialog, kFirstBox);
    box->setText("");

    Type(box, "-");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kNotAnInteger});
    EXPECT_EQ(box->selectedText(), "-");
    Type(box, "8");  // replaces the selected sign
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(dialog.m_first, 8);
}

TEST_F(ModelessDialog, CloseRequest_ReachesOnCancelWhichMayRefuse)
{
    // The close request and Escape both go through OnCancel, and while m_refuseCancel is set the
    // dialog stays visible. A later SC_CLOSE with the flag cleared ends the dialog.
    dialog.ShowWindow(SW_SHOW);
    dialog.m_refuseCancel = true;
    dialog.GetWidget()->close();
    QTest::keyClick(dialog.GetWidget(), Qt::Key_Escape);
    EXPECT_EQ(dialog.m_cancels, 2);
    EXPECT_TRUE(dialog.GetWidget()->isVisible());

    dialog.m_refuseCancel = false;
    dialog.OnSysCommand(SC_CLOSE, 0);
    EXPECT_EQ(dialog.m_cancels, 3);
    EXPECT_FALSE(dialog.GetWidget()->isVisible());  // ended: hidden, not destroyed
    EXPECT_TRUE(IsWindow(dialog.GetSafeHwnd()));
}

// Destroying the owner destroys the child exactly once, and the child's controls still exist
// during its OnDestroy. Afterwards the child's handle is no window, its widget is null and
// SetTimer returns 0.
TEST(DialogLifetime, ModelessChild_IsDestroyedOnceWithItsOwner)
{
    CTestDialog owner;
    CTestDialog child;
    ASSERT_TRUE(owner.Create(nullptr));
    ASSERT_TRUE(child.Create(&owner));
    // A modeless child with an owner is still a top-level window for Qt.
    EXPECT_TRUE(child.GetWidget()->isWindow());
    const HWND childWindow = child.GetSafeHwnd();

    owner.DestroyWindow();

    EXPECT_EQ(owner.m_destroys, 1);
    EXPECT_EQ(child.m_destroys, 1);
    EXPECT_TRUE(child.m_controlsAliveAtDestroy);
    EXPECT_FALSE(IsWindow(childWindow));
    EXPECT_EQ(child.GetWidget(), nullptr);
    child.ShowWindow(SW_SHOW);  // a gone window ignores calls
    EXPECT_EQ(child.SetTimer(1, 10), 0u);
}

// One modal run: what the operator does once the dialog is shown, what DoModal must return, and
// how often OnCancel must run.
struct ModalCase {
    const char* name;
    std::function<void(CTestDialog&)> action;
    INT_PTR expected;
    int cancels;
};

class ModalRun : public ::testing::TestWithParam<ModalCase> {};

TEST_P(ModalRun, EndsWithTheResultOfTheOperatorsChoice)
{
    CTestDialog owner;
    ASSERT_TRUE(owner.Create(nullptr));
    CTestDialog dialog(&owner);
    bool ran = false;
    // The zero-delay timer fires inside DoModal's event loop, once the dialog is shown and
    // parented to its owner.
    QTimer::singleShot(0, [&] {
        ran = true;
        EXPECT_TRUE(dialog.GetWidget()->isVisible());
        EXPECT_EQ(dialog.GetWidget()->parentWidget(), owner.GetWidget());
        GetParam().action(dialog);
    });
    // DoModal creates the window and destroys it again before it returns, so there is no handle
    // before, OnDestroy runs once and the widget is null after.
    const HWND before = dialog.GetSafeHwnd();

    EXPECT_EQ(dialog.DoModal(), GetParam().expected);

    EXPECT_TRUE(ran);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(dialog.m_cancels, GetParam().cancels);
    EXPECT_EQ(dialog.m_destroys, 1);
    EXPECT_EQ(dialog.GetWidget(), nullptr);
}

// Only the cancel-like choices pass through OnCancel, and EndDialog's code is returned as it was
// given.
INSTANTIATE_TEST_SUITE_P(
    Choices, ModalRun,
    ::testing::Values(
        ModalCase{"OkButton", [](CTestDialog& d) { QTest::mouseClick(Widget<QPushButton>(d, IDOK), Qt::LeftButton); }, IDOK, 0},
        ModalCase{"EnterKey", [](CTestDialog& d) { QTest::keyClick(d.GetWidget(), Qt::Key_Return); }, IDOK, 0},
        ModalCase{"CancelButton", [](CTestDialog& d) { QTest::mouseClick(Widget<QPushButton>(d, IDCANCEL), Qt::LeftButton); }, IDCANCEL, 1},
        ModalCase{"EscapeKey", [](CTestDialog& d) { QTest::keyClick(Widget<QLineEdit>(d, kFirstBox), Qt::Key_Escape); }, IDCANCEL, 1},
        ModalCase{"CloseBox", [](CTestDialog& d) { d.GetWidget()->close(); }, IDCANCEL, 1},
        ModalCase{"EndDialog", [](CTestDialog& d) { d.EndDialog(7); }, 7, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// OK with a rejected box shows one warning and keeps the modal run going; fixing the box and
// pressing OK again ends it with IDOK and the new value.
TEST(ModalRunRejected, OkWithARejectedBox_StaysOpen)
{
    MessageBoxRecorder boxes;
    CTestDialog dialog;
    QTimer::singleShot(0, [&] {
        Widget<QLineEdit>(dialog, kFirstBox)->setText("x");
        QTest::mouseClick(Widget<QPushButton>(dialog, IDOK), Qt::LeftButton);
        EXPECT_TRUE(dialog.GetWidget()->isVisible());
        Widget<QLineEdit>(dialog, kFirstBox)->setText("3");
        QTest::mouseClick(Widget<QPushButton>(dialog, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kNotAnInteger});
    EXPECT_EQ(dialog.m_first, 3);
}

}  // namespace
