#pragma once
// The main control panel: the hub that owns the link to the control box, the command
// strings, the dead-reckoned position, the readouts and the status log.
#include "dialogs/SkyPosition.h"
#include "platform/dialog/Dialog.h"
#include "serial/SerialPort.h"
#include "settings/MotionCommand.h"
#include "tracking/TrackingPanel.h"

#include <QString>

#include <cstdint>
#include <optional>

class CWebCam;

class CVeskoraDlg : public CDialog, public CTrackingPanel {
public:
    explicit CVeskoraDlg(CWnd* parent = nullptr);
    ~CVeskoraDlg() override;

    // Status log
    void AppendStatus(const QString& text);
    void ScrollStatusToEnd();

    // Motion commands
    bool SendMotionCommand(MotionCommand command) override;
    void ShowTrackShift(const std::string& text) override;

    // Sky position readout
    void AdvanceSkyPosition();  // one tick of motion, then the normalisation
    void ShowSkyPosition();
    SkyPositionSnapshot* GetSkyPosition();

    // Fields, in the panel's declaration order.
    SkyPositionSnapshot m_positionSnapshot;
    std::int32_t m_decDirection = 0;
    std::int32_t m_raDirection = 0;
    std::int32_t m_decSeconds = 0;
    std::int32_t m_decMinutes = 0;
    std::int32_t m_decDegrees = 0;
    MotionCommandSet m_commands;
    CSerialWnd m_serial;
    CEdit m_statusEdit;
    QString m_statusText;
    int m_controlMode = 0;  // 0 Slew, 1 Mouse
    std::int32_t m_raHours = 0;
    std::int32_t m_raMinutes = 0;
    std::int32_t m_raSeconds = 0;
    QString m_decText;
    QString m_raText;
    QString m_trackShiftText;
    HICON m_hIcon = nullptr;
    int m_slewLatched = 0;
    UINT_PTR m_timerId = 0;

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
    void StopMotionBeforeClosing();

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

    SkyState CurrentSky() const;
    void StoreSky(const SkyState& sky);

    // The last command that went out, on this link or one lost before it, so that giving
    // up the link can end a motion the program started.
    std::optional<MotionCommand> m_lastSentCommand;
};

extern CVeskoraDlg* g_pMainDlg;
extern CWebCam* g_pWebCam;

// Where a minimised window draws its icon, centred in the client area.
POINT MinimizedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight);
