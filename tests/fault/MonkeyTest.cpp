// A monkey at the panel with the simulated telescope connected: random presses,
// releases and double-clicks on random points of random widgets of the panel and the
// webcam view, the settings dialogs opened through their buttons and worked and closed
// from inside their modal runs, "종료" included (the panel is then started again), and
// frames of the simulated Sun, stepped on its virtual clock, handed to the frame handler
// all along. Nothing crashes, the panel's state stays in range, and the wire carries
// only the five command letters.
#include "tests/fault/FaultPanel.h"

#include "app/AboutDlg.h"
#include "dialogs/PositionSettingDlg.h"
#include "dialogs/Rs232SettingDlg.h"
#include "dialogs/SetupDlg.h"
#include "platform/dialog/DialogWindow.h"
#include "sim/SimulatedObservatory.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kActions = 20'000;
// A frame is drawn and handed over after every so many actions; fewer in the sanitizer
// build, where drawing the Sun takes most of the time.
int ActionsPerFrame() { return UnderSanitizer() ? 40 : 10; }
constexpr double kFrameSeconds = 0.066;
// At most this many actions inside a dialog before it is closed.
constexpr int kActionsInDialog = 6;
const std::string kCommandAlphabet = "ULRDS";

// Random mouse actions on the widgets of one window, each sent to the widget that a
// real press at that point would reach.
class CMonkeyHand {
public:
    explicit CMonkeyHand(std::uint32_t seed) : m_random(seed) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // rare: a widget that is chosen only one time in ten that it comes up.
    void Act(QWidget* window, const QWidget* rare = nullptr)
    {
        std::vector<QWidget*> widgets{window};
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->isVisible() && child->window() == window)
                widgets.push_back(child);
        }
        auto any = [&] { return widgets[static_cast<std::size_t>(Below(static_cast<int>(widgets.size())))]; };
        QWidget* chosen = any();
        if (chosen == rare && Below(10) != 0)
            chosen = any();
        const QPoint inChosen(Below(std::max(1, chosen->width())), Below(std::max(1, chosen->height())));
        const QPoint inWindow = chosen->mapTo(window, inChosen);
        QWidget* target = window->childAt(inWindow);
        if (!target)
            target = window;
        const QPoint at = target->mapFrom(window, inWindow);
        const int kind = Below(10);
        ++m_counts[kind < 4 ? "presses" : kind < 8 ? "releases" : "double-clicks"];
        if (kind < 4) {
            QTest::mousePress(target, Qt::LeftButton, {}, at);
        } else if (kind < 8) {
            QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        } else {
            // As the system delivers a double click.
            QPointer<QWidget> alive(target);
            QTest::mousePress(target, Qt::LeftButton, {}, at);
            if (alive)
                QTest::mouseRelease(target, Qt::LeftButton, {}, at);
            if (alive)
                QTest::mouseDClick(target, Qt::LeftButton, {}, at);
            if (alive)
                QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        }
    }

    std::string Counts() const
    {
        std::ostringstream out;
        for (const auto& [kind, count] : m_counts)
            out << count << " " << kind << " ";
        return out.str();
    }

private:
    std::mt19937 m_random;
    std::map<std::string, int> m_counts;
};

class Monkey : public FaultPanel {
protected:
    void SetUp() override
    {
        FaultPanel::SetUp();
        std::string error;
        ASSERT_TRUE(m_observatory.Open(&error)) << error;
        // Every port name the communication settings dialog offers leads to the box.
        for (char n = '1'; n <= '4'; ++n) {
            const std::string name = std::string("VESKORA_COM") + n;
            const char* value = std::getenv(name.c_str());
            m_previousPorts[name] = value ? std::optional<std::string>(value) : std::nullopt;
            setenv(name.c_str(), m_observatory.SlavePath().c_str(), 1);
        }
    }

    void TearDown() override
    {
        for (const auto& [name, value] : m_previousPorts) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        FaultPanel::TearDown();
    }

    // The panel as after a fresh start of the program, connected.
    void Restart()
    {
        delete g_pWebCam;
        g_pWebCam = nullptr;
        StartPanel();
        Connect();
        ++m_starts;
    }

    // Empty while everything the monkey can reach is in range.
    std::string OutOfRange()
    {
        std::ostringstream out;
        const CVeskoraDlg& panel = Panel();
        auto check = [&](const char* name, int value, int low, int high) {
            if (value < low || value > high)
                out << name << " = " << value << " ";
        };
        check("RA direction", panel.Sky().raDirection, -1, 1);
        check("DEC direction", panel.Sky().decDirection, -1, 1);
        check("Slew latch", panel.SlewLatch(), 0, 1);
        check("control mode", panel.ControlMode(), 0, 1);
        check("tracking phase", g_trackingStore.trackingPhase, 0, 4);
        check("processing switch", g_trackingStore.trackingEnabled, 0, 1);
        return out.str();
    }

    // Which dialog this is, for the tally.
    static std::string NameOf(QWidget* modal)
    {
        auto* window = dynamic_cast<DialogWindow*>(modal);
        CDialog* dialog = window ? window->Dialog() : nullptr;
        if (dynamic_cast<CSetupDlg*>(dialog))
            return "communication";
        if (dynamic_cast<CPositionSettingDlg*>(dialog))
            return "position";
        if (dynamic_cast<CRs232SettingDlg*>(dialog))
            return "commands";
        if (dynamic_cast<CAboutDlg*>(dialog))
            return "about";
        return "capture_format";
    }

    // Runs from a timer inside a dialog's modal run: a few actions in the dialog, then
    // its OK or Cancel button; a dialog that stays open (OK refused) is cancelled as by
    // Esc.
    void WorkOpenDialog(CMonkeyHand& hand)
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal != m_dialog) {
            m_dialog = modal;
            ++m_dialogsOpened[NameOf(modal)];
            m_dialogActions = hand.Below(kActionsInDialog + 1);
            m_closeAttempts = 0;
        }
        if (const std::string wrong = OutOfRange(); !wrong.empty() && m_firstWrong.empty())
            m_firstWrong = wrong;
        if (m_dialogActions-- > 0) {
            hand.Act(modal);
            return;
        }
        auto* window = dynamic_cast<DialogWindow*>(modal);
        QWidget* button = window ? window->Control(hand.Below(2) ? IDOK : IDCANCEL) : nullptr;
        if (button && m_closeAttempts++ < 2)
            QTest::mouseClick(button, Qt::LeftButton);
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    CSimulatedObservatory m_observatory;
    int m_starts = 0;
    std::string m_firstWrong;
    std::map<std::string, int> m_dialogsOpened;

private:
    std::map<std::string, std::optional<std::string>> m_previousPorts;
    QPointer<QWidget> m_dialog;
    int m_dialogActions = 0;
    int m_closeAttempts = 0;
};

TEST_F(Monkey, RandomClicks)
{
    std::uint32_t seed = 20240611;
    if (const char* given = std::getenv("VESKORA_MONKEY_SEED"))
        seed = static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    RecordProperty("seed", std::to_string(seed));
    CMonkeyHand hand(seed);

    QTimer dialogs;
    dialogs.setInterval(0);
    QObject::connect(&dialogs, &QTimer::timeout, [&] { WorkOpenDialog(hand); });
    dialogs.start();

    std::map<int, int> framesInPhase;  // 5: processing off
    Restart();
    for (int action = 0; action < kActions; ++action) {
        if (!Window()->isVisible())
            Restart();  // "종료" ended the panel
        // "종료" comes up rarely, so that most runs of the panel last long enough to track.
        if (hand.Below(3))
            hand.Act(Window(), Control(IDCANCEL));
        else
            hand.Act(g_pWebCam->GetWidget());
        if (action % ActionsPerFrame() == 0) {
            m_observatory.Step(kFrameSeconds, DeliverFrame);
            ++framesInPhase[g_trackingStore.trackingEnabled ? g_trackingStore.trackingPhase : 5];
            QCoreApplication::processEvents();
        }
        if (const std::string wrong = OutOfRange(); !wrong.empty() && m_firstWrong.empty())
            m_firstWrong = wrong;
        if (!m_firstWrong.empty()) {
            ADD_FAILURE() << "after action " << action << " (seed " << seed << "): " << m_firstWrong;
            break;
        }
    }
    dialogs.stop();
    // The box takes in what is still on the line.
    QCoreApplication::processEvents();
    m_observatory.Step(0.0, nullptr);

    std::string wire;
    for (const CControlBox::ReceivedByte& byte : m_observatory.Box().Received())
        wire += static_cast<char>(byte.value);
    RecordProperty("actions", hand.Counts());
    RecordProperty("starts", m_starts);
    for (const auto& [phase, frames] : framesInPhase)
        RecordProperty("frames_in_phase_" + std::to_string(phase), frames);
    for (const auto& [name, count] : m_dialogsOpened)
        RecordProperty("dialog_" + name, count);
    RecordProperty("bytes_on_the_wire", static_cast<int>(wire.size()));
    for (const char* name : {"communication", "position", "commands"})
        EXPECT_GT(m_dialogsOpened[name], 0) << "the monkey never opened the " << name << " dialog";
    EXPECT_FALSE(wire.empty()) << "the monkey never drove the telescope";
    EXPECT_EQ(wire.find_first_not_of(kCommandAlphabet), std::string::npos)
        << "seed " << seed << ": " << wire;
}

}  // namespace
