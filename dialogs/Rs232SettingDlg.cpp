#include "dialogs/Rs232SettingDlg.h"

#include "app/VeskoraDlg.h"
#include "platform/codepage/Cp949.h"
#include "resources/Resource.h"
#include "resources/Resources.h"

namespace {

QString Shown(const std::string& command)
{
    return QString::fromStdString(Cp949ToUtf8(command));
}

std::string Sent(const QString& boxText, const std::string& opened)
{
    if (boxText == Shown(opened))
        return opened;
    return Utf8ToCp949(boxText.toStdString());
}

}  // namespace

CRs232SettingDlg::CRs232SettingDlg(CWnd* parent)
    : CDialog(LoadDialogTemplate(IDD_RS232_SETTING), parent), m_opened(g_pMainDlg->m_commands)
{
    m_decMinus = Shown(m_opened[MotionCommand::DecMinus]);
    m_decPlus = Shown(m_opened[MotionCommand::DecPlus]);
    m_raMinus = Shown(m_opened[MotionCommand::RaMinus]);
    m_raPlus = Shown(m_opened[MotionCommand::RaPlus]);
    m_stop = Shown(m_opened[MotionCommand::Stop]);

    for (int id : {IDC_CMD_DEC_PLUS, IDC_CMD_DEC_MINUS, IDC_CMD_RA_PLUS, IDC_CMD_RA_MINUS,
                   IDC_CMD_STOP})
        OnNotify(id, EN_CHANGE, [this] { UpdateData(TRUE); });
}

void CRs232SettingDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CMD_DEC_MINUS, m_decMinus);
    DDX_Text(pDX, IDC_CMD_DEC_PLUS, m_decPlus);
    DDX_Text(pDX, IDC_CMD_RA_MINUS, m_raMinus);
    DDX_Text(pDX, IDC_CMD_RA_PLUS, m_raPlus);
    DDX_Text(pDX, IDC_CMD_STOP, m_stop);
}

void CRs232SettingDlg::OnOK()
{
    MotionCommandSet& commands = g_pMainDlg->m_commands;
    commands[MotionCommand::DecMinus] = Sent(m_decMinus, m_opened[MotionCommand::DecMinus]);
    commands[MotionCommand::DecPlus] = Sent(m_decPlus, m_opened[MotionCommand::DecPlus]);
    commands[MotionCommand::RaMinus] = Sent(m_raMinus, m_opened[MotionCommand::RaMinus]);
    commands[MotionCommand::RaPlus] = Sent(m_raPlus, m_opened[MotionCommand::RaPlus]);
    commands[MotionCommand::Stop] = Sent(m_stop, m_opened[MotionCommand::Stop]);
    CDialog::OnOK();
}
