#include "dialogs/SetupDlg.h"

#include "platform/codepage/Cp949.h"
#include "resources/Resource.h"
#include "resources/Resources.h"
#include "settings/Settings.h"

CSetupDlg::CSetupDlg(CWnd* parent) : CDialog(LoadDialogTemplate(IDD_SETUP), parent)
{
    OnNotify(IDC_PORT_LIST, CBN_SELCHANGE, [this] { OnPortChange(); });
    OnNotify(IDC_BAUD_LIST, CBN_SELCHANGE, [this] { OnBaudChange(); });
}

void CSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BAUD_LIST, m_baudList);
    DDX_Control(pDX, IDC_PORT_LIST, m_portList);
}

// The selected item's text, never what may be typed into the list's field.
void CSetupDlg::OnPortChange()
{
    const QString item = m_portList.GetLBText(m_portList.GetCurSel());
    LinkSettings::portName = Utf8ToCp949(item.toStdString());
}

void CSetupDlg::OnBaudChange()
{
    LinkSettings::baudRate = BaudRateFromItemText(m_baudList.GetLBText(m_baudList.GetCurSel()));
}

int BaudRateFromItemText(const QString& itemText)
{
    for (int rate : {1200, 2400, 4800, 9600, 14400, 19200}) {
        if (itemText == QString::number(rate))
            return rate;
    }
    return 9600;
}
