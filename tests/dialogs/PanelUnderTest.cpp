/*
 * Each test gets a panel run in a fresh working directory, with an optional settings file written
 * before the panel is built, two pseudo-terminal lines whose device paths go into VESKORA_COM1 and
 * VESKORA_COM2, and no camera driver. SetUp resets process-wide values before creating and showing
 * the panel, and TearDown undoes all of it, panel first. The helpers work the panel and its modal
 * dialogs through Qt events. DriveModal queues its driver on a zero timer before calling the
 * opener, so the driver runs inside the dialog's own modal loop.
 */
#include "tests/dialogs/PanelUnderTest.h"

#include "dialogs/SkyPosition.h"
#include "platform/capture/CaptureDrivers.h"
#include "platform/dialog/DialogWindow.h"
#include "resources/Resource.h"
#include "settings/Settings.h"
#include "tracking/WebCam.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <map>

void PanelUnderTest::SetUp()
{
    ASSERT_TRUE(m_workDir.isValid());
    ASSERT_TRUE(m_com1.IsValid());
    ASSERT_TRUE(m_com2.IsValid());
    m_previousDir = QDir::currentPath();
    // The settings file below is written relative to the working directory, so the directory must
    // change first; ReadSettingsFile later reads the same file through m_workDir.
    ASSERT_TRUE(QDir::setCurrent(m_workDir.path()));
    // With no starting bytes no file is written at all, so the panel starts without settings.
    if (const auto bytes = SettingsAtStart()) {
        QFile file(kSettingsFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes->data(), static_cast<qint64>(bytes->size()));
    }
    qputenv("VESKORA_COM1", QByteArray::fromStdString(m_com1.SlavePath()));
    qputenv("VESKORA_COM2", QByteArray::fromStdString(m_com2.SlavePath()));
    // No camera: the webcam view reports it through the recorder and stays dark.
    SetCaptureDriverFactory([](int) { return std::unique_ptr<CCaptureDriver>(); });

    // The process-wide values as a fresh run has them.
    g_speedMultiplier = 16;
    LinkSettings::portName.clear();
    LinkSettings::baudRate = 9600;

    // Created only after the globals are reset, so the panel reads the values a fresh run has.
    m_panel = std::make_unique<CVeskoraDlg>();
    ASSERT_TRUE(m_panel->Create(nullptr));
    m_panel->ShowWindow(SW_SHOW);
    m_boxes.Clear();
}

void PanelUnderTest::TearDown()
{
    m_panel.reset();
    // Deleted after the panel, which is reset on the line above.
    delete g_pWebCam;  // the program keeps it to the end; each test starts its own
    g_pWebCam = nullptr;
    SetCaptureDriverFactory(nullptr);
    qunsetenv("VESKORA_COM1");
    qunsetenv("VESKORA_COM2");
    QDir::setCurrent(m_previousDir);
}

QWidget* PanelUnderTest::PanelControl(int id) const
{
    CWnd* control = m_panel->GetDlgItem(id);
    return control ? control->GetWidget() : nullptr;
}

QString PanelUnderTest::PanelText(int id) const
{
    // GetDlgItem is not checked for null here, so the id must name an existing control.
    return m_panel->GetDlgItem(id)->GetWindowText();
}

void PanelUnderTest::ClickPanelButton(int id)
{
    // A programmatic click: the pre-dispatch hook sees no mouse, so Slew's latch stays.
    auto* button = qobject_cast<QAbstractButton*>(PanelControl(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void PanelUnderTest::Connect()
{
    ClickPanelButton(IDC_CONNECT);
    // On failure, the panel's status text is printed to show why the link did not open.
    ASSERT_TRUE(m_panel->IsLinkOpen()) << PanelText(IDC_STATUS).toStdString();
}

void PanelUnderTest::Disconnect()
{
    ClickPanelButton(IDC_DISCONNECT);
    ASSERT_FALSE(m_panel->IsLinkOpen());
}

void PanelUnderTest::PressDirectionButton(int id)
{
    // The mouse stays pressed, with no release, until ReleaseDirectionButton is called for the
    // same id.
    ClickPanelButton(IDC_MOUSE);
    QWidget* button = PanelControl(id);
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
}

void PanelUnderTest::ReleaseDirectionButton(int id)
{
    QWidget* button = PanelControl(id);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
}

void PanelUnderTest::DriveModal(const std::function<void()>& open,
                                const std::function<void(QWidget*)>& drive)
{
    bool driven = false;
    // A zero timer fires only once an event loop runs, which here is the modal loop that open()
    // enters. If open() shows no modal dialog, driven stays false and the check after open()
    // fails.
    QTimer::singleShot(0, [&] {
        // QPointer becomes null if drive closes and deletes the dialog, which the visibility check
        // below relies on.
        QPointer<QWidget> window = QApplication::activeModalWidget();
        if (!window) {
            ADD_FAILURE() << "no modal dialog is open";
            return;
        }
        // Active, as a dialog the operator works in: the focus moves for real.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        drive(window);
        driven = true;
        if (window && window->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            // Rejecting ends the modal loop, so open() returns and the test goes on.
            static_cast<QDialog*>(window.data())->reject();
        }
    });
    open();
    EXPECT_TRUE(driven);
}

void PanelUnderTest::OpenFromPanel(int buttonId, const std::function<void(QWidget*)>& drive)
{
    DriveModal([&] { ClickPanelButton(buttonId); }, drive);
}

std::string PanelUnderTest::ReadSettingsFile() const
{
    QFile file(m_workDir.filePath(kSettingsFileName));
    // An empty string stands for a missing or unreadable file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

QWidget* DialogControl(QWidget* dialogWindow, int id)
{
    // Any widget that is not a DialogWindow gives null, and so do DialogEdit and DialogList.
    auto* window = dynamic_cast<DialogWindow*>(dialogWindow);
    return window ? window->Control(id) : nullptr;
}

QLineEdit* DialogEdit(QWidget* dialogWindow, int id)
{
    return qobject_cast<QLineEdit*>(DialogControl(dialogWindow, id));
}

QComboBox* DialogList(QWidget* dialogWindow, int id)
{
    return qobject_cast<QComboBox*>(DialogControl(dialogWindow, id));
}

void ClickDialogButton(QWidget* dialogWindow, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(DialogControl(dialogWindow, id));
    ASSERT_NE(button, nullptr) << id;
    // A real mouse click, unlike the programmatic click ClickPanelButton uses.
    QTest::mouseClick(button, Qt::LeftButton);
}

void TypeKeys(QWidget* widget, const QString& keys)
{
    static const std::map<QString, Qt::Key> named{
        {QStringLiteral("Bksp"), Qt::Key_Backspace}, {QStringLiteral("Home"), Qt::Key_Home},
        {QStringLiteral("End"), Qt::Key_End},        {QStringLiteral("Left"), Qt::Key_Left},
        {QStringLiteral("Tab"), Qt::Key_Tab},        {QStringLiteral("Enter"), Qt::Key_Return}};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // "{Name}" sends a named key and any other character is typed as text; a '{' with no later
        // '}' is typed as itself. For example "ab{Bksp}" sends a, b, then Backspace.
        const qsizetype close = keys[i] == u'{' ? keys.indexOf(u'}', i) : -1;
        if (close < 0) {
            // Key_unknown with the text: Hangul goes in as typed.
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(keys[i]), {});
            continue;
        }
        const QString name = keys.mid(i + 1, close - i - 1);
        // Moving i onto the '}' lets the loop's increment step past it.
        i = close;
        if (name == u"SelAll") {
            QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
            continue;
        }
        const auto key = named.find(name);
        // An unknown name fails the assertion and returns, so the remaining keys are not sent.
        ASSERT_NE(key, named.end()) << name.toStdString();
        QTest::keyClick(widget, key->second);
    }
}

void ChooseItem(QComboBox* list, const QString& itemText)
{
    ASSERT_NE(list, nullptr);
    const int index = list->findText(itemText, Qt::MatchExactly);
    ASSERT_GE(index, 0) << itemText.toStdString();
    // The popup is opened and the item is clicked at its centre, so the choice goes through the
    // list's view as an operator's click would.
    list->showPopup();
    QAbstractItemView* view = list->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QRect item = view->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
}
