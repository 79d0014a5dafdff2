/*
 * Collects a telescope position in RA hours, minutes and seconds and Dec degrees, minutes and
 * seconds, plus a readout speed. The constructor copies the owner's position into six integer
 * fields. Every edit in a box pulls all six boxes back into those fields. The speed list writes
 * the global multiplier the moment an item is chosen, while the position reaches the owner only on
 * OK.
 */
#include "dialogs/PositionSettingDlg.h"

#include "dialogs/SkyPosition.h"
#include "resources/Resource.h"
#include "resources/Resources.h"

CPositionSettingDlg::CPositionSettingDlg(CWnd* parent, CPanelSettings& owner)
    : CDialog(LoadDialogTemplate(IDD_POSITION_SETTING), parent), m_owner(owner)
{
    // Taken once: the readout moving on while the dialog is open does not reach it.
    const SkyPositionSnapshot* position = m_owner.GetSkyPosition();
    m_decDegrees = position->decDegrees;
    m_decMinutes = position->decMinutes;
    m_decSeconds = position->decSeconds;
    m_raHours = position->raHours;
    m_raMinutes = position->raMinutes;
    m_raSeconds = position->raSeconds;

    // Each keystroke runs UpdateData(TRUE), which calls DoDataExchange in the save direction, so
    // the fields always hold what the boxes show.
    for (int id : {IDC_RA_HOURS, IDC_RA_MINUTES, IDC_RA_SECONDS, IDC_DEC_DEGREES,
                   IDC_DEC_MINUTES, IDC_DEC_SECONDS})
        OnNotify(id, EN_CHANGE, [this] { UpdateData(TRUE); });
    // The speed takes effect when it is selected, before OK is pressed.
    OnNotify(IDC_SPEED_LIST, CBN_SELCHANGE, [this] { OnSpeedChange(); });
}

void CPositionSettingDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SPEED_LIST, m_speedList);
    DDX_Text(pDX, IDC_DEC_DEGREES, m_decDegrees);
    DDX_Text(pDX, IDC_DEC_MINUTES, m_decMinutes);
    DDX_Text(pDX, IDC_DEC_SECONDS, m_decSeconds);
    DDX_Text(pDX, IDC_RA_HOURS, m_raHours);
    DDX_Text(pDX, IDC_RA_MINUTES, m_raMinutes);
    DDX_Text(pDX, IDC_RA_SECONDS, m_raSeconds);
}

void CPositionSettingDlg::OnSpeedChange()
{
    // The text of the selected list item is parsed, not a separate value stored with the item.
    const QString item = m_speedList.GetLBText(m_speedList.GetCurSel());
    g_speedMultiplier = SpeedMultiplierFromText(item.toStdString());
}

void CPositionSettingDlg::OnOK()
{
    // The braces fill the snapshot by position, so this RA-then-Dec order must follow
    // SkyPositionSnapshot's member order.
    m_owner.SetSkyPosition(SkyPositionSnapshot{m_raHours, m_raMinutes, m_raSeconds, m_decDegrees,
                                               m_decMinutes, m_decSeconds});
    CDialog::OnOK();
}
