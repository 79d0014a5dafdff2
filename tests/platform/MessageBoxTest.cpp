// The real message box and painting the icon in OnPaint.
#include "tests/platform/TestDialog.h"

#include "platform/dialog/MessageBox.h"
#include "platform/dialog/PaintDC.h"
#include "platform/dialog/QtHandles.h"
#include "platform/dialog/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// SetMessageBoxFunction(nullptr) returns the function in place so that it can be restored at the
// end, and InstallQtMessageBox makes AfxMessageBox show a real QMessageBox.
TEST(QtMessageBox, ShowsTextTitledWithTheProgramNameAndIconByType)
{
    const MessageBoxFunction previous = SetMessageBoxFunction(nullptr);
    InstallQtMessageBox();
    EXPECT_EQ(ProgramTitle(), QCoreApplication::applicationName().toStdString());

    CTestDialog owner;
    ASSERT_TRUE(owner.Create(nullptr));
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    // The box is modal, so a zero-delay timer inspects and dismisses it from within its own event
    // loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(AfxMessageBox("정수를 입력하십시오.", MB_ICONEXCLAMATION, owner.GetSafeHwnd()), IDOK);
    SetMessageBoxFunction(previous);

    EXPECT_EQ(title, QCoreApplication::applicationName());
    EXPECT_EQ(text, "정수를 입력하십시오.");
    // MB_ICONEXCLAMATION must appear as the Warning icon, and the box must be parented to the
    // owner's widget.
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(parent, owner.GetWidget());
}

// Paints one icon at the dialog point (2, 3) through CPaintDC during OnPaint.
class CIconDialog : public CTestDialog {
public:
    HICON m_icon = nullptr;
    void OnPaint() override
    {
        CPaintDC dc(this);
        dc.DrawIcon(2, 3, m_icon);
    }
};

TEST(PaintDC, DrawsTheIconAtItsPointInOnPaint)
{
    QPixmap red(32, 32);
    red.fill(Qt::red);
    CIconDialog dialog;
    dialog.m_icon = CreateIconHandle(QIcon(red));
    ASSERT_TRUE(dialog.Create(nullptr));

    const QImage picture = dialog.GetWidget()->grab().toImage();

    // The 32 by 32 red icon at (2, 3) covers x from 2 to 33 and y from 3 to 34. So (33, 34) is its
    // last pixel, and (1, 3) and (34, 3) lie just outside it.
    EXPECT_EQ(picture.pixelColor(2, 3), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(33, 34), QColor(Qt::red));
    EXPECT_NE(picture.pixelColor(1, 3), QColor(Qt::red));
    EXPECT_NE(picture.pixelColor(34, 3), QColor(Qt::red));
}

}  // namespace
