#pragma once
// The main control panel: the hub that owns the link to the control box, the
// dead-reckoned position, the readouts and the status log.
#include "app/MotionTarget.h"
#include "app/PanelOptions.h"
#include "app/StateLineText.h"
#include "app/TrackerPanel.h"
#include "dialogs/PanelSettings.h"
#include "guiding/Calibration.h"
#include "guiding/GuideLogFormat.h"
#include "guiding/GuidingDirections.h"
#include "guiding/GuidingSettings.h"
#include "guiding/GuidingSession.h"
#include "dialogs/SkyPosition.h"
#include "platform/dialog/Dialog.h"
#include "platform/dialog/MessageBox.h"
#include "serial/MotionLink.h"
#include "settings/SideSettings.h"
#include "settings/MotionCommand.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>

class CEventHistory;
class CEventHistoryWnd;
class CFrameRecorder;
class CGuideGraphWnd;
class CStateLine;
class CGuideMonitor;
class CIndiMount;
class CWebCam;
class QDateTime;
class QLabel;

class CVeskoraDlg : public CDialog, public CPanelSettings {
public:
    explicit CVeskoraDlg(PanelOptions options = {}, CWnd* parent = nullptr);
    ~CVeskoraDlg() override;

    // The program is asked to end from outside (a quit signal): STOP goes out first, then
    // the close path the exit button takes.
    void Quit();
    // The STOP key: STOP on the link whatever has focus, and tracking ends as
    // "추적시작" ends it.
    void OnStopKey();
    // The STOP key from any window of the program. In a box that a task still waits on
    // (the limb choice asks in the middle of it) STOP goes out and that task's state is
    // left to it.
    void OnStopKeyAnywhere();

    // Status log
    void AppendStatus(const QString& text);
    void ScrollStatusToEnd();
    const QString& StatusText() const { return m_statusText; }

    // The event history: every status-log line the panel writes and every box's text,
    // with its time; none before OnInitDialog.
    const CEventHistory* EventHistory() const { return m_history.get(); }
    // "이벤트 기록", from the right-click menu and a click on the state line.
    void ShowEventHistory();
    CEventHistoryWnd* EventHistoryWindow() const;
    // What the state line under the webcam picture shows.
    PanelStatus CurrentStatus() const;
    CStateLine* StateLine() const;
    // The notice in the picture area while no camera is connected; null otherwise.
    QLabel* CameraNotice() const;

    // How guiding goes: the guide record, log and session figures; none before
    // OnInitDialog.
    CGuideMonitor* GuideMonitor() const { return m_guideMonitor.get(); }
    // "추적 그래프", opened from the right-click menu; made on first use, then shown again.
    void ShowGuideGraph();
    CGuideGraphWnd* GuideGraph() const;

    // "녹화": every frame the view receives goes into a SER file at path, off the frame
    // path; the status log says where it goes and, when it ends, what it holds. False,
    // with a status-log line, when the file cannot be made.
    bool StartRecording(const QString& path);
    void StopRecording();
    bool IsRecording() const { return m_recorder != nullptr; }
    // The menu item: stops a recording, or starts one in the log folder.
    void ToggleRecording();
    // --replay's file has played to its end: told once, and the state line says so.
    void OnReplayEnded();

    // Motion commands
    bool SendMotionCommand(MotionCommand command);
    // STOP when a motion may be in force; true when one went out.
    bool StopMotionIfMoving();
    void ShowTrackShift(const std::string& text);
    // A tracked frame: the guiding session sends its correction and the panel words what
    // it answers. The command the mount was given for the frame.
    MotionCommand SendCorrection(int shiftW, int shiftH, MotionCommand command);
    void OnFrameArrived(const VIDEOHDR& frame);
    // The camera vanished while a correction was in force: STOP at once, once.
    void OnCameraPresence(bool present);
    // The replayed file gave no frame to show: one status line. NoFramesToPlay tells
    // the state of the view from then on.
    void OnNoFramesToPlay();
    bool NoFramesToPlay() const { return m_noFramesToPlay; }
    const QString& TrackShiftText() const { return m_trackShiftText; }
    // The chosen target is connected: the box's link, or the INDI mount ready to move.
    bool IsLinkOpen() const { return IndiChosen() ? IndiReady() : m_motionLink.IsOpen(); }
    // A lost link (or INDI server) is being watched for its device to come back.
    bool WatchingForReplug() const { return m_replugTimer.isActive() || m_indiReconnectTimer.isActive(); }
    // --indi or "장치 설정" named a mount: it takes every motion in place of the box.
    bool IndiChosen() const;
    bool IndiReady() const;
    int ControlMode() const { return m_controlMode; }  // 0 Slew, 1 Mouse
    int SlewLatch() const { return m_slewLatched; }
    UINT_PTR ReadoutTimerId() const { return m_timerId; }

    // Guiding around the tracker
    const GuidingDirections& Directions() const { return m_guidingDirections; }
    void SetDirections(const GuidingDirections& directions);
    void StartCalibration();
    bool CalibrationRunning() const { return m_session && m_session->Calibration().Running(); }
    const CalibrationResult& LastCalibration() const { return m_session->LastCalibration(); }
    // Seconds on the clock guiding runs on; a stepped simulation gives its own.
    void SetGuidingClock(std::function<double()> clock) { m_guidingClock = std::move(clock); }
    // One tick of the guiding timer: the watchdog and calibration's clock.
    void OnGuidingTick();
    // "추적 설정": the guiding mode and the seeing average, kept in veskora.ini.
    const GuidingSettings& TrackingSettings() const { return m_guidingSettings; }
    void SetTrackingSettings(const GuidingSettings& settings);
    // The right-click menu's "추적 설정": the dialog, modal; "확인" keeps its choice.
    void ShowTrackingSettings();
    // The guide rates the last calibration measured, kept in veskora.ini.
    const GuideRates& Rates() const { return m_guideRates; }
    // The camera's angles the guiding session splits a turned camera's readings by.
    const std::optional<GuideAngles>& SessionAngles() const { return m_session->Angles(); }
    void SetGuideRates(const GuideRates& rates);
    // The picture's scale (arc-seconds per pixel, 0 when never measured) and the
    // calibration as the guide log's Mount line gives it, kept in veskora.ini.
    double ImageScale() const { return m_imageScale; }
    std::optional<MountCalibration> LogCalibration() const;
    // The precise mode ends a correction on time, not at the next frame: when the next
    // end is due on the guiding clock, and what the one guiding deadline timer (or a
    // stepped simulation) calls then.
    std::optional<double> NextGuidingDeadline() const;
    void OnGuidingDeadline();

    // Sky position readout
    void AdvanceSkyPosition();  // one tick of motion, then the normalisation
    void ShowSkyPosition();
    SkyState Sky() const;
    void SetSky(const SkyState& sky);

    // What the settings dialogs reach
    SkyPositionSnapshot* GetSkyPosition() override;
    void SetSkyPosition(const SkyPositionSnapshot& position) override;
    const MotionCommandSet& Commands() const override { return m_motionLink.Commands(); }
    void SetCommands(const MotionCommandSet& commands) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;

private:
    // Serial connection
    void Connect();
    void Disconnect();
    LRESULT Receive(WPARAM wParam, LPARAM lParam);
    void OnDeviceGone();
    // After a lost link: once a second, the same COM name is opened again; STOP goes out
    // at once on the new link when a motion was in force.
    void StartReplugWatch();
    void StopReplugWatch();
    void OnReplugTick();
    void StartReadoutTimer();
    // The panel itself ended every motion (or nobody can confirm one): the readout
    // stops counting.
    void ClearDirections();

    // The INDI mount (IndiConnection.cpp)
    void LoadMotionTarget(const SideSettings& side);
    // "장치 설정", from the right-click menu; refused while a target is connected.
    void ShowMountSettings();
    // "HOST:PORT/DEVICE": --indi's for this run, else veskora.ini's.
    std::string IndiTargetText() const;
    void ConnectIndi();
    void DisconnectIndi();
    // Leaves the mount, stopping a motion in force, for the program's end.
    void CloseIndi();
    // Takes the mount's events; a server just lost starts the watch for its return.
    void PumpIndi();
    void OnIndiLost();
    void OnIndiReconnectTick();

    // Manual control
    void OnDirectionPress(const MSG* message);
    void OnDirectionRelease(const MSG* message);
    void OnSlew();
    void OnMouse();
    RECT ButtonRect(int id) const;

    // Openers and buttons of other subsystems
    void OnAbout();
    void OnCommSetting();
    void OnPositionSetting();
    void OnCommandSetting();
    void OnScreenSetting();
    void OnTrackingButton();
    void OnTrackPointResetButton();
    void EndGuideSession();
    void RecordFrame(const VIDEOHDR& frame);

    // Guiding
    // The guiding timer, and the directions kept in veskora.ini.
    void StartGuiding();
    void LoadGuidingDirections(const SideSettings& side);
    void LoadTrackingSettings(const SideSettings& side);
    // The guiding session's answers in words, boxes and the deadline timer.
    void TellSession(const SessionAnswer& answer);
    void ArmDeadlineTimer(std::optional<double> deadline);
    // The session ended itself (runaway, disc gone, limbs not found): the tracker is
    // switched off and its points reset through its own switches, and the operator told.
    void EndTrackingFor(std::string_view logText, std::string_view boxText);
    double GuidingNow() const;
    void CancelCalibration();
    void OnCalibrationEnded();
    // A successful calibration's scale and angles, kept beside its rates.
    void KeepCalibrationFigures(const CalibrationResult& result);
    void AddGuideLogSettings(GuideLogSettings& settings) const;

    // The camera chosen in "화면설정", kept in veskora.ini by its id.
    void LoadRememberedCamera();
    void RememberCamera();
    void ShowLater(const std::string& text, UINT type);
    // Every box passes through the panel on its way: its text goes to the event history.
    void WatchBoxes();
    void KeepEvent(const QString& text);
    void ShowStateLine();
    void ShowCameraNotice();
    void ShowRecordingInMenu();
    GuidingState CurrentGuiding() const;
    // While calibrating: the command driving now and how far the Sun has moved, in px.
    QString CalibrationProgress() const;

    // Where the guide logs, the day's events file and the menu's recordings go.
    QString LogFolder() const;

    const PanelOptions m_options;

    // Fields, in the panel's declaration order.
    SkyPositionSnapshot m_positionSnapshot;
    std::int32_t m_decDirection = 0;
    std::int32_t m_raDirection = 0;
    std::int32_t m_decSeconds = 0;
    std::int32_t m_decMinutes = 0;
    std::int32_t m_decDegrees = 0;
    CMotionLink m_motionLink;  // the port and the command strings
    // Where motions go: the link above, or the INDI mount below while one is chosen.
    CMotionTarget m_motionTarget{m_motionLink};
    std::unique_ptr<CIndiMount> m_indiMount;
    QTimer m_indiReconnectTimer;
    MotionTargetSettings m_motionTargetSettings;
    CEdit m_statusEdit;
    QString m_statusText;
    int m_controlMode = 0;
    std::int32_t m_raHours = 0;
    std::int32_t m_raMinutes = 0;
    std::int32_t m_raSeconds = 0;
    QString m_decText;
    QString m_raText;
    QString m_trackShiftText;
    HICON m_hIcon = nullptr;
    int m_slewLatched = 0;
    UINT_PTR m_timerId = 0;

    // The link as it was opened last, watched for after it was lost.
    std::string m_linkPortName;
    int m_linkBaudRate = 0;
    QTimer m_replugTimer;

    GuidingDirections m_guidingDirections;
    GuidingSettings m_guidingSettings;
    GuideRates m_guideRates;
    std::optional<GuideAngles> m_guideAngles;
    double m_imageScale = 0.0;
    QTimer m_deadlineTimer;
    QDateTime m_calibrationBegan;
    QTimer m_guidingTimer;
    QElapsedTimer m_guidingElapsed;
    std::function<double()> m_guidingClock;
    std::unique_ptr<CGuideMonitor> m_guideMonitor;
    // Writes into the monitor's record: made after it, gone before it.
    std::unique_ptr<CGuidingSession> m_session;
    CTrackerPanel m_trackerPanel{*this};
    QPointer<CGuideGraphWnd> m_guideGraph;
    std::unique_ptr<CFrameRecorder> m_recorder;
    QString m_recordingPath;
    bool m_noFramesToPlay = false;

    std::unique_ptr<CEventHistory> m_history;
    QPointer<CEventHistoryWnd> m_historyWnd;
    QPointer<CStateLine> m_stateLine;
    QPointer<QLabel> m_cameraNotice;
    MessageBoxFunction m_nextBox;
    int m_openBoxes = 0;
    int m_freeBoxes = 0;  // of the open boxes, those no task waits on (ShowLater's)
    bool m_replayEnded = false;
};

extern CVeskoraDlg* g_pMainDlg;
extern CWebCam* g_pWebCam;
// A new recording's file in folder: Veskora_Recording_<time>.ser, numbered when one of
// that second exists.
QString NewRecordingPath(const QString& folder, const QDateTime& now);

// Where a minimised window draws its icon, centred in the client area.
POINT MinimizedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight);
