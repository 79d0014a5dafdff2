#include "app/VeskoraDlg.h"

#include "app/AboutDlg.h"
#include "dialogs/PositionSettingDlg.h"
#include "dialogs/Rs232SettingDlg.h"
#include "dialogs/SetupDlg.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/PaintDC.h"
#include "resources/Resource.h"
#include "resources/Resources.h"
#include "settings/Settings.h"
#include "settings/SettingsStatus.h"
#include "tracking/FrameHandler.h"
#include "tracking/TrackingStore.h"
#include "tracking/WebCam.h"

#include <memory>

CVeskoraDlg* g_pMainDlg = nullptr;
CWebCam* g_pWebCam = nullptr;

CVeskoraDlg::CVeskoraDlg(CWnd* parent)
    : CDialog(LoadDialogTemplate(IDD_VESKORA_DIALOG), parent),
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
    OnCommandId(IDC_TRACK_RESET, [] { OnTrackPointReset(); });
    OnCommandId(IDC_SCREEN_SETTING, [this] { OnScreenSetting(); });
    OnCommandId(IDC_TRACK_TOGGLE, [] { OnTrackToggle(); });
    OnMessage(CSerialWnd::DefaultComMsg(),
              [this](WPARAM wParam, LPARAM lParam) { return Receive(wParam, lParam); });
    m_serial.SetDeviceGoneHandler([this] { OnDeviceGone(); });
}

CVeskoraDlg::~CVeskoraDlg()
{
    if (g_pMainDlg == this) {
        g_pMainDlg = nullptr;
        g_pTrackingPanel = nullptr;
    }
}

void CVeskoraDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATUS, m_statusEdit);
    DDX_Text(pDX, IDC_STATUS, m_statusText);
    DDX_Radio(pDX, IDC_SLEW, m_controlMode);
    DDX_Text(pDX, IDC_DEC_TEXT, m_decText);
    DDX_Text(pDX, IDC_RA_TEXT, m_raText);
    DDX_Text(pDX, IDC_TRACK_SHIFT, m_trackShiftText);
}

BOOL CVeskoraDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    g_trackingStore.trackingPhase = 0;
    g_trackingStore.limPosition1 = 'o';
    g_trackingStore.limPosition2 = 'o';

    m_slewLatched = 0;
    m_raDirection = 0;
    m_decDirection = 0;

    SettingsRepair repair = SettingsRepair::None;
    LoadOrCreateSettings(m_commands, &repair);
    if (const std::string status = SettingsStartupStatus(repair); !status.empty())
        AppendStatus(QString::fromStdString(status));

    m_decSeconds = m_decMinutes = m_decDegrees = 0;
    m_raSeconds = m_raMinutes = m_raHours = 0;

    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        const std::string aboutText = LoadStringResource(IDS_ABOUTBOX);
        if (!aboutText.empty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, QString::fromStdString(aboutText));
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    g_pWebCam = new CWebCam();  // lives as long as the process
    g_pWebCam->Create(this);
    g_pWebCam->ShowWindow(SW_SHOW);

    g_pMainDlg = this;
    g_pTrackingPanel = this;
    return TRUE;
}

void CVeskoraDlg::OnCancel()
{
    if (!SaveSettings(m_commands)) {
        AfxMessageBox("설정을 저장하지 못했습니다. 작업 폴더에 veskora.inf 파일을 쓸 수 없습니다.",
                      MB_ICONERROR, GetSafeHwnd());
    }
    if (m_serial.IsOpen()) {
        StopMotionBeforeClosing();
        m_serial.Close();
    }
    CDialog::OnCancel();
}

void CVeskoraDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

POINT MinimizedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight)
{
    return POINT{(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

void CVeskoraDlg::OnPaint()
{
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
    auto dialog = std::make_unique<CPositionSettingDlg>(this);
    dialog->DoModal();
}

void CVeskoraDlg::OnCommandSetting()
{
    auto dialog = std::make_unique<CRs232SettingDlg>(this);
    dialog->DoModal();
}

void CVeskoraDlg::OnScreenSetting()
{
    if (g_pWebCam)
        g_pWebCam->ShowFormatDialog();
}

void CVeskoraDlg::AppendStatus(const QString& text)
{
    UpdateData(TRUE);
    m_statusText += text;
    UpdateData(FALSE);
    ScrollStatusToEnd();
}

void CVeskoraDlg::ScrollStatusToEnd()
{
    m_statusEdit.SetMargins(5, 5);
    m_statusEdit.LineScroll(m_statusEdit.GetLineCount());
}

void CVeskoraDlg::ShowTrackShift(const std::string& text)
{
    m_trackShiftText = QString::fromStdString(text);
    UpdateData(FALSE);
}
