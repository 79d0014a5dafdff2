/*
 * The main control panel. The constructor binds buttons, the serial notification message, the
 * device-gone handler and two timers to their handlers. OnInitDialog builds the event history, the
 * guide monitor and then the guiding session, loads settings, rebuilds the system menu, opens the
 * webcam view, the STOP key and the state line. Only after all that does it publish g_pMainDlg and
 * g_pTrackingPanel. OnCancel shuts down in a fixed order, and the destructor tears objects down
 * before whatever they still read.
 */
#include "app/VeskoraDlg.h"

#include "app/AboutDlg.h"
#include "app/EventHistory.h"
#include "app/EventHistoryWnd.h"
#include "app/MountSettingsDlg.h"
#include "app/SerialNotification.h"
#include "app/GuideMonitor.h"
#include "app/StateLine.h"
#include "app/StopKey.h"
#include "app/WindowPlaces.h"
#include "guiding/GuidingTexts.h"
#include "dialogs/PositionSettingDlg.h"
#include "dialogs/Rs232SettingDlg.h"
#include "dialogs/SetupDlg.h"
#include "guiding/ui/GuideGraphWnd.h"
#include "mount/IndiMount.h"
#include "recording/FrameRecorder.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/PaintDC.h"
#include "resources/Resource.h"
#include "resources/Resources.h"
#include "settings/Settings.h"
#include "settings/SettingsStatus.h"
#include "tracking/FrameHandler.h"
#include "tracking/TrackingStore.h"
#include "tracking/WebCam.h"

#include <algorithm>
#include <memory>
#include <utility>

// Set at the end of OnInitDialog. The destructor clears it only if it still points at that dialog.
CVeskoraDlg* g_pMainDlg = nullptr;
// Made in OnInitDialog and never deleted in this file.
CWebCam* g_pWebCam = nullptr;

CVeskoraDlg::CVeskoraDlg(PanelOptions options, CWnd* parent)
    : CDialog(LoadDialogTemplate(IDD_VESKORA_DIALOG), parent),
      m_options(std::move(options)),
      m_statusText(QStringLiteral("통신상태창입니다.")),
      m_hIcon(LoadIconResource(IDR_MAINFRAME))
{
    OnCommandId(IDC_CONNECT, [this] { Connect(); });
    OnCommandId(IDC_DISCONNECT, [this] { Disconnect(); });
    OnCommandId(IDC_COMM_SETTING, [this] { OnCommSetting(); });
    OnCommandId(IDC_PROGRAM_INFO, [this] { OnAbout(); });
    OnCommandId(IDC_POSITION_SETTING, [this] { OnPositionSetting(); });
    OnCommandId(IDC_COMMAND_SETTING, [this] { OnCommandSetting(); });
    // Manual control happens in the pre-dispatch hook; the buttons' own clicks do nothing.
    for (int id : {IDC_DEC_PLUS, IDC_DEC_MINUS, IDC_RA_PLUS, IDC_RA_MINUS})
        OnCommandId(id, [] {});
    OnCommandId(IDC_SLEW, [this] { OnSlew(); });
    OnCommandId(IDC_MOUSE, [this] { OnMouse(); });
    OnCommandId(IDC_TRACK_RESET, [this] { OnTrackPointResetButton(); });
    OnCommandId(IDC_SCREEN_SETTING, [this] { OnScreenSetting(); });
    OnCommandId(IDC_TRACK_TOGGLE, [this] { OnTrackingButton(); });
    // Port events arrive as the registered message posted to this dialog, and Receive handles
    // them.
    OnMessage(SerialNotification(),
              [this](WPARAM wParam, LPARAM lParam) { return Receive(wParam, lParam); });
    // The replug and INDI reconnect timers are connected here but started elsewhere.
    m_motionLink.SetDeviceGoneHandler([this] { OnDeviceGone(); });
    QObject::connect(&m_replugTimer, &QTimer::timeout, [this] { OnReplugTick(); });
    QObject::connect(&m_indiReconnectTimer, &QTimer::timeout, [this] { OnIndiReconnectTick(); });
}

CVeskoraDlg::~CVeskoraDlg()
{
    // Goes first, while the panel can still take the lines INDI sends it.
    CloseIndi();  // its lines come to the panel, whole until here
    delete m_guideGraph;  // it reads the guide record, which goes with the monitor
    delete m_historyWnd;  // it reads the history, which goes with the panel
    delete m_stateLine;   // it asks the panel on a timer; the view may outlive the panel
    // m_history exists only after OnInitDialog, which makes it just before WatchBoxes. Only then
    // is the function kept in m_nextBox handed back.
    if (m_history)
        SetMessageBoxFunction(std::move(m_nextBox));
    // Globals are cleared only if they point at this panel.
    if (g_pMainDlg == this) {
        g_pMainDlg = nullptr;
        g_pTrackingPanel = nullptr;
    }
    // Members are destroyed in reverse order of declaration. Resetting here makes the session go
    // before the monitor, whatever that order is.
    m_session.reset();  // it writes into the monitor's record
}

void CVeskoraDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATUS, m_statusEdit);
    DDX_Text(pDX, IDC_STATUS, m_statusText);
    // m_controlMode is the index of the checked button in the radio group that starts at IDC_SLEW.
    DDX_Radio(pDX, IDC_SLEW, m_controlMode);
    DDX_Text(pDX, IDC_DEC_TEXT, m_decText);
    DDX_Text(pDX, IDC_RA_TEXT, m_raText);
    DDX_Text(pDX, IDC_TRACK_SHIFT, m_trackShiftText);
}

BOOL CVeskoraDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    ResetProcessTracker();
    // Made before this method's first AppendStatus, which hands its text to KeepEvent.
    m_history = std::make_unique<CEventHistory>(LogFolder());
    WatchBoxes();
    m_guideMonitor = std::make_unique<CGuideMonitor>([this](const QString& line) { AppendStatus(line); });
    m_guideMonitor->SetLogFolder(LogFolder());
    // Needs the monitor's recorder, so it comes after the monitor.
    m_session = std::make_unique<CGuidingSession>(m_motionTarget, m_guideMonitor->Recorder());
    m_guideMonitor->SetLogSettingsSource([this](GuideLogSettings& settings) { AddGuideLogSettings(settings); });

    m_slewLatched = 0;
    m_raDirection = 0;
    m_decDirection = 0;

    MotionCommandSet commands;
    SettingsRepair repair = SettingsRepair::None;
    // Fills commands and repair. A repair with something to report adds one status line.
    LoadOrCreateSettings(commands, &repair);
    m_motionLink.SetCommands(commands);
    if (const std::string status = SettingsStartupStatus(repair); !status.empty())
        AppendStatus(QString::fromStdString(status));

    m_decSeconds = m_decMinutes = m_decDegrees = 0;
    m_raSeconds = m_raMinutes = m_raHours = 0;

    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        // Our own items come first, the window's "닫기" after them, away from "방향 보정";
        // the menu still ends with the separator and About.
        const auto& items = systemMenu->Items();
        // The close item's text is read before the item is removed, so it can be added back after
        // the panel's own items. If no close item exists, closeText is empty and none is added.
        const auto close = std::find_if(items.begin(), items.end(),
                                        [](const CMenu::Item& item) { return item.id == SC_CLOSE; });
        const QString closeText = close == items.end() ? QString() : close->text;
        systemMenu->RemoveMenu(SC_CLOSE, MF_BYCOMMAND);
        systemMenu->AppendMenu(MF_STRING, IDM_CALIBRATE,
                               QString::fromUtf8(kCalibrationTitle.data(), kCalibrationTitle.size()));
        systemMenu->AppendMenu(MF_STRING, IDM_TRACKSETTINGS,
                               QString::fromUtf8(kTrackingSettingsTitle.data(), kTrackingSettingsTitle.size()));
        systemMenu->AppendMenu(MF_STRING, IDM_GUIDEGRAPH, QStringLiteral("추적 그래프"));
        systemMenu->AppendMenu(MF_STRING, IDM_RECORD, QStringLiteral("녹화"));
        systemMenu->AppendMenu(MF_STRING, IDM_HISTORY, QStringLiteral("이벤트 기록"));
        systemMenu->AppendMenu(MF_STRING, IDM_MOUNTSETTINGS, QString::fromUtf8(kMountSettingsTitle));
        if (!closeText.isEmpty())
            systemMenu->AppendMenu(MF_STRING, SC_CLOSE, closeText);
        const std::string aboutText = LoadStringResource(IDS_ABOUTBOX);
        // The separator and About appear only when the string resource is not empty.
        if (!aboutText.empty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, QString::fromStdString(aboutText));
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    StartGuiding();
    LoadRememberedCamera();

    g_pWebCam = new CWebCam();  // lives as long as the process
    g_pWebCam->Create(this);
    g_pWebCam->ShowWindow(SW_SHOW);

    InstallStopKey(GetWidget(), [this] { OnStopKeyAnywhere(); });
    ShowStateLine();
    ShowCameraNotice();

    // Published last, so code that polls these globals, such as the test drive, finds a panel that
    // is fully built.
    g_pMainDlg = this;
    g_pTrackingPanel = &m_trackerPanel;
    // Once the panel stands where it will stay, so that the graph opens beside it.
    if (m_options.showGuideGraphAtStart)
        QTimer::singleShot(0, GetWidget(), [this] { ShowGuideGraph(); });
    if (!m_options.recordAtStart.isEmpty())
        StartRecording(m_options.recordAtStart);
    return TRUE;
}

QString CVeskoraDlg::LogFolder() const
{
    return m_options.logFolder.isEmpty() ? DefaultGuideLogFolder() : m_options.logFolder;
}

void CVeskoraDlg::OnCancel()
{
    // Closed, they keep the places the operator gave them.
    for (QWidget* window : {static_cast<QWidget*>(m_guideGraph), static_cast<QWidget*>(m_historyWnd)}) {
        if (window)
            window->close();
    }
    // Calibration stops first, then the guide session (which sends STOP if a motion is in force),
    // then recording. Settings are saved before the link and INDI close.
    StopReplugWatch();
    CancelCalibration();
    EndGuideSession();
    StopRecording();
    // A failed save only warns; shutdown goes on.
    if (!SaveSettings(m_motionLink.Commands())) {
        AfxMessageBox("설정을 저장하지 못했습니다. 작업 폴더에 veskora.inf 파일을 쓸 수 없습니다.",
                      MB_ICONERROR, GetSafeHwnd());
    }
    if (m_motionLink.IsOpen()) {
        m_motionLink.Close();
        ClearDirections();
    }
    CloseIndi();
    CDialog::OnCancel();
}

void CVeskoraDlg::Quit()
{
    // Sends STOP through the motion target if the mount is moving, then shuts down as OnCancel
    // does.
    if (m_motionTarget.StopIfMoving())
        ClearDirections();
    OnCancel();
}

void CVeskoraDlg::OnStopKey()
{
    CancelCalibration();
    // ToggleTracking runs only while tracking is on; it returns true when it sent STOP.
    const bool trackingStopped =
        g_trackingStore.trackingEnabled != 0 && ToggleTracking(ProcessTracker());
    // Checked again after the toggle: tracking that is off now also ends the session.
    if (g_trackingStore.trackingEnabled == 0)
        EndGuideSession();
    // If the tracker sent no STOP, one is sent here. The message appears only when a STOP went
    // out.
    if (trackingStopped || SendMotionCommand(MotionCommand::Stop)) {
        ClearDirections();
        m_slewLatched = 0;
        AppendStatus(QStringLiteral("\r\nSTOP 키: 정지 명령을 보냈습니다."));
    }
}

void CVeskoraDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows keeps the low four bits of system command ids for itself, so they are masked off
    // before comparing.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else if ((id & 0xFFF0) == IDM_CALIBRATE) {
        // The one menu item starts calibration, or cancels it if it is running.
        if (CalibrationRunning())
            CancelCalibration();
        else
            StartCalibration();
    } else if ((id & 0xFFF0) == IDM_TRACKSETTINGS) {
        ShowTrackingSettings();
    } else if ((id & 0xFFF0) == IDM_GUIDEGRAPH) {
        ShowGuideGraph();
    } else if ((id & 0xFFF0) == IDM_RECORD) {
        ToggleRecording();
    } else if ((id & 0xFFF0) == IDM_HISTORY) {
        ShowEventHistory();
    } else if ((id & 0xFFF0) == IDM_MOUNTSETTINGS) {
        ShowMountSettings();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

POINT MinimizedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight)
{
    // Centres the icon, with +1 rounding up: a client 32 wide and an icon 31 wide gives (32 - 31 +
    // 1) / 2 = 1.
    return POINT{(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

void CVeskoraDlg::OnPaint()
{
    // Draws only the minimized icon; a normal window paints nothing here.
    if (!IsIconic())
        return;
    RECT client;
    GetClientRect(&client);
    const POINT at = MinimizedIconPosition(client.right - client.left, client.bottom - client.top,
                                           GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON));
    CPaintDC dc(this);
    dc.DrawIcon(at.x, at.y, m_hIcon);
}

void CVeskoraDlg::ShowGuideGraph()
{
    // Nothing happens until OnInitDialog has made the monitor.
    if (!m_guideMonitor)
        return;
    // Made once and kept. Each call sets the image scale again and brings the window forward.
    if (!m_guideGraph) {
        const CGuideMonitor* monitor = m_guideMonitor.get();
        m_guideGraph = new CGuideGraphWnd(monitor->Ring(), GetWidget(), [monitor] { return monitor->Now(); });
        m_guideGraph->SetStopAction([this] { OnStopKeyAnywhere(); });
        m_guideGraph->SetNote([this] {
            const QString progress = CalibrationProgress();
            // The note stays empty while calibration has no progress to show.
            return progress.isEmpty() ? progress : QStringLiteral("방향 보정: ") + progress;
        });
        // The graph is placed under the key "graph", next to the panel and the webcam view;
        // without a webcam nullptr is passed.
        PlaceWindow(m_guideGraph, QStringLiteral("graph"), GetWidget(), g_pWebCam ? g_pWebCam->GetWidget() : nullptr);
    }
    m_guideGraph->SetImageScale(m_imageScale);
    m_guideGraph->show();
    m_guideGraph->raise();
    m_guideGraph->activateWindow();
}

CGuideGraphWnd* CVeskoraDlg::GuideGraph() const
{
    return m_guideGraph;
}

void CVeskoraDlg::OnAbout()
{
    auto about = std::make_unique<CAboutDlg>();
    about->DoModal();
}

void CVeskoraDlg::OnCommSetting()
{
    auto dialog = std::make_unique<CSetupDlg>(this);
    dialog->DoModal();
}

void CVeskoraDlg::OnPositionSetting()
{
    auto dialog = std::make_unique<CPositionSettingDlg>(this, *this);
    dialog->DoModal();
}

void CVeskoraDlg::OnCommandSetting()
{
    auto dialog = std::make_unique<CRs232SettingDlg>(this, *this);
    dialog->DoModal();
}

void CVeskoraDlg::OnScreenSetting()
{
    // The camera is remembered only when the format dialog returns true. The notice is refreshed
    // either way.
    if (g_pWebCam && g_pWebCam->ShowFormatDialog())
        RememberCamera();
    ShowCameraNotice();
}

// Tracking that ends sends STOP when its last correction set the mount moving; that STOP
// ends the readout's motion too. Switched on again, it resumes on the same limb points.
void CVeskoraDlg::OnTrackingButton()
{
    if (ToggleTracking(ProcessTracker()))
        ClearDirections();
    if (g_trackingStore.trackingEnabled == 0)
        EndGuideSession();
}

void CVeskoraDlg::OnTrackPointResetButton()
{
    // The guide session ends whether or not the reset stopped a motion.
    if (ResetTrackPoints(ProcessTracker()))
        ClearDirections();
    EndGuideSession();
}

// Tracking has ended, however it ended: the session stops a motion still in force, the
// guide log is finished and the session's figures told.
void CVeskoraDlg::EndGuideSession()
{
    // End returns true when it stopped a motion. The deadline timer and the monitor's session stop
    // even without a session.
    if (m_session && m_session->End())
        ClearDirections();
    m_deadlineTimer.stop();
    if (m_guideMonitor)
        m_guideMonitor->EndSession();
}

void CVeskoraDlg::SetCommands(const MotionCommandSet& commands)
{
    m_motionLink.SetCommands(commands);
}

void CVeskoraDlg::AppendStatus(const QString& text)
{
    // Reads what the controls hold into the members first, so appending keeps the current
    // contents; FALSE then writes them back.
    UpdateData(TRUE);
    m_statusText += text;
    UpdateData(FALSE);
    ScrollStatusToEnd();
    // Every piece appended to the log is also kept as an event.
    KeepEvent(text);
}

void CVeskoraDlg::ScrollStatusToEnd()
{
    m_statusEdit.SetMargins(5, 5);
    // Scrolling by the full line count puts the last line in view.
    m_statusEdit.LineScroll(m_statusEdit.GetLineCount());
}

void CVeskoraDlg::ShowTrackShift(const std::string& text)
{
    m_trackShiftText = QString::fromStdString(text);
    // Writes every bound member to its control, not only the shift text.
    UpdateData(FALSE);
}
