#pragma once
// The control panel under test: each test runs in its own temporary working directory
// (so veskora.inf is its own), with message boxes recorded, no camera, and COM1 on a
// pseudo-terminal whose far end the test plays as the control box. The panel runs
// modeless, so the test drives it with real mouse and key events through the
// pre-dispatch hook, or modally from a zero-delay timer when the end of the run matters.
#include "app/PanelOptions.h"
#include "app/VeskoraDlg.h"
#include "dialogs/SkyPosition.h"
#include "platform/capture/CaptureDrivers.h"
#include "platform/dialog/Controls.h"
#include "resources/Resource.h"
#include "settings/Settings.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PseudoTerminal.h"
#include "tracking/WebCam.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

class PanelFixture : public ::testing::Test {
protected:
    static constexpr int kWaitMs = 5000;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The guide logs and the day's events file go to a folder of the test's own,
        // which a test acting as another user can write too.
        ASSERT_TRUE(m_logs.isValid());
        QFile::setPermissions(m_logs.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        m_options.logFolder = m_logs.path();
        m_previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        LinkSettings::portName.clear();
        LinkSettings::baudRate = 9600;
        g_speedMultiplier = 16;
        // No camera: the view's capture window connects to nothing.
        m_previousFactory = SetCaptureDriverFactory([this](int index) {
            return m_captureFactory ? m_captureFactory(index) : nullptr;
        });
        m_hadCom1 = std::getenv("VESKORA_COM1") != nullptr;
        if (m_hadCom1)
            m_previousCom1 = std::getenv("VESKORA_COM1");
        AttachBox(std::make_unique<PseudoTerminal>());
    }

    void TearDown() override
    {
        m_panel.reset();
        // The view lives as long as the process in the program; here as long as a test.
        delete g_pWebCam;
        g_pWebCam = nullptr;
        m_box.reset();
        CloseWireWatch();
        SetCaptureDriverFactory(std::move(m_previousFactory));
        if (m_hadCom1)
            setenv("VESKORA_COM1", m_previousCom1.c_str(), 1);
        else
            unsetenv("VESKORA_COM1");
        QDir::setCurrent(m_previousDir);
    }

    // A new control box on COM1; the one before is dropped. Called by SetUp, and again
    // when a test plugs a box back in.
    PseudoTerminal& AttachBox(std::unique_ptr<PseudoTerminal> box)
    {
        EXPECT_TRUE(box->IsValid());
        CloseWireWatch();
        // Opened before the panel's port takes the device exclusively; see WireBytes.
        m_wireWatch = open(box->SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(m_wireWatch, 0);
        setenv("VESKORA_COM1", box->SlavePath().c_str(), 1);
        m_box = std::move(box);
        return *m_box;
    }
    PseudoTerminal& Box() { return *m_box; }

    // Creates the panel and shows it. Boxes shown while it starts (the missing camera's)
    // are kept in m_startupBoxes and cleared from the recorder.
    void StartPanel()
    {
        m_panel = std::make_unique<CVeskoraDlg>(m_options);
        ASSERT_TRUE(m_panel->Create(nullptr));
        m_panel->ShowWindow(SW_SHOW);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
        m_startupBoxes = m_boxes.Boxes();
        m_boxes.Clear();
    }

    // Runs the panel modally; drive runs inside the modal run, from a zero-delay timer.
    // A panel that drive did not end is ended after kWaitMs with -2, so no test hangs.
    INT_PTR RunPanelModal(std::function<void()> drive)
    {
        m_panel = std::make_unique<CVeskoraDlg>(m_options);
        QTimer::singleShot(0, QApplication::instance(), std::move(drive));
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [this] { m_panel->EndDialog(-2); });
        stuck.start(kWaitMs);
        return m_panel->DoModal();
    }

    CVeskoraDlg& Panel() { return *m_panel; }
    QWidget* Window() const { return m_panel->GetWidget(); }
    QWidget* Control(int id) const
    {
        CWnd* control = m_panel->GetDlgItem(id);
        return control ? control->GetWidget() : nullptr;
    }
    QString ControlTextOf(int id) const { return ControlText(Control(id)); }

    // ---- the mouse, through the hook ----

    // The centre of a control, in the panel's client coordinates.
    QPoint CenterOf(int id) const
    {
        QWidget* control = Control(id);
        return control->mapTo(Window(), control->rect().center());
    }
    // What a real press at this point of the panel reaches: the control under it, or the
    // panel itself.
    QWidget* WidgetAt(QPoint point) const
    {
        QWidget* child = Window()->childAt(point);
        return child ? child : Window();
    }
    void PressAt(QPoint point)
    {
        QWidget* target = WidgetAt(point);
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(Window(), point));
    }
    // A release goes to the widget that took the press, wherever the cursor is now.
    void ReleaseAt(QPoint point, QWidget* pressed = nullptr)
    {
        QWidget* target = pressed ? pressed : WidgetAt(point);
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(Window(), point));
    }
    void ClickAt(QPoint point)
    {
        PressAt(point);
        ReleaseAt(point);
    }
    // As the system delivers it: press, release, double click, release.
    void DoubleClickAt(QPoint point)
    {
        QWidget* target = WidgetAt(point);
        const QPoint local = target->mapFrom(Window(), point);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
        QTest::mouseDClick(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
    }
    void Click(int id) { ClickAt(CenterOf(id)); }
    void Press(int id) { PressAt(CenterOf(id)); }
    void Release(int id) { ReleaseAt(CenterOf(id)); }
    // A point of the panel's own background, on no control.
    QPoint Background() const
    {
        for (int y = Window()->height() - 2; y > 0; --y) {
            for (int x = Window()->width() - 2; x > 0; --x) {
                if (!Window()->childAt(x, y))
                    return {x, y};
            }
        }
        ADD_FAILURE() << "the panel has no free background";
        return {};
    }

    // The status log as the panel keeps it.
    const QString& StatusText() const { return m_panel->StatusText(); }

    // ---- the keyboard ----

    // Space on a button or radio button: its click, with no mouse message for the hook.
    void PressKeyOn(int id) { QTest::keyClick(Control(id), Qt::Key_Space); }

    // ---- the link ----

    // Connects with the keyboard, so the Slew latch stays as it was.
    void Connect()
    {
        PressKeyOn(IDC_CONNECT);
        ASSERT_TRUE(m_panel->IsLinkOpen()) << BoxTexts();
    }

    // Every byte the panel has put on the wire since the last call. A marker written
    // through the test's own handle on the device comes after all of them, so this
    // needs no waiting for bytes that might still come.
    std::string WireBytes()
    {
        static const std::string marker = "\xFF\xFE\xFD";
        if (m_wireWatch < 0 || write(m_wireWatch, marker.data(), marker.size()) !=
                                   static_cast<ssize_t>(marker.size())) {
            ADD_FAILURE() << "cannot mark the wire";
            return {};
        }
        std::string bytes;
        while (bytes.size() < marker.size() ||
               bytes.compare(bytes.size() - marker.size(), marker.size(), marker) != 0) {
            const std::string next = m_box->ReadMaster(1, kWaitMs);
            if (next.empty()) {
                ADD_FAILURE() << "the marker never came";
                return bytes;
            }
            bytes += next;
        }
        bytes.resize(bytes.size() - marker.size());
        return bytes;
    }

    // The 200 ms readout timer runs on the panel's window.
    bool ReadoutTimerRunning() const
    {
        for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(Window())) {
            if (timer.interval == 200)
                return true;
        }
        return false;
    }

    // ---- files and boxes ----

    static std::string ReadSettingsFile()
    {
        std::ifstream in(kSettingsFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteSettingsFile(const std::string& bytes)
    {
        std::ofstream(kSettingsFileName, std::ios::binary) << bytes;
    }
    std::string BoxTexts() const
    {
        std::string all;
        for (const std::string& text : m_boxes.Texts())
            all += "[" + text + "]";
        return all;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_logs;
    // The command line the panel starts with: the logs in m_logs, nothing else.
    PanelOptions m_options;
    MessageBoxRecorder m_boxes;
    std::vector<MessageBoxRequest> m_startupBoxes;
    // What the capture window connects to; unset: no camera.
    CaptureDriverFactory m_captureFactory;

private:
    void CloseWireWatch()
    {
        if (m_wireWatch >= 0)
            close(m_wireWatch);
        m_wireWatch = -1;
    }

    QString m_previousDir;
    CaptureDriverFactory m_previousFactory;
    bool m_hadCom1 = false;
    std::string m_previousCom1;
    std::unique_ptr<PseudoTerminal> m_box;
    int m_wireWatch = -1;
    std::unique_ptr<CVeskoraDlg> m_panel;
};
