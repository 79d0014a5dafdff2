/*
 * Edits the five motion command strings, which are held as CP949 bytes and shown as UTF-8 text.
 * The constructor keeps the owner's commands in m_opened and fills the boxes from them. Edits flow
 * into the QString fields through UpdateData. OK converts each box back and refuses an empty STOP.
 */
#include "dialogs/Rs232SettingDlg.h"

#include "platform/codepage/Cp949.h"
#include "platform/dialog/MessageBox.h"
#include "resources/Resource.h"
#include "resources/Resources.h"

namespace {

QString Shown(const std::string& command)
{
    return QString::fromStdString(Cp949ToUtf8(command));
}

std::string Sent(const QString& boxText, const std::string& opened)
{
    // If a box still shows exactly what it opened with, the stored bytes are returned as they
    // were. Converting CP949 to UTF-8 and back may not reproduce bytes the code page cannot map,
    // so this keeps untouched commands byte-exact.
    if (boxText == Shown(opened))
        return opened;
    return Utf8ToCp949(boxText.toStdString());
}

}  // namespace

CRs232SettingDlg::CRs232SettingDlg(CWnd* parent, CPanelSettings& owner)
    : CDialog(LoadDialogTemplate(IDD_RS232_SETTING), parent), m_owner(owner),
      m_opened(owner.Commands())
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
    // Without a STOP string nothing could ever end a motion.
    if (m_stop.isEmpty()) {
        AfxMessageBox(kEmptyStopText, MB_ICONERROR, GetSafeHwnd());
        return;
    }
    // The whole set is rebuilt and handed over in one call. The empty-STOP return above happens
    // before this, so the owner's set is left unchanged and the dialog stays open.
    MotionCommandSet commands;
    commands[MotionCommand::DecMinus] = Sent(m_decMinus, m_opened[MotionCommand::DecMinus]);
    commands[MotionCommand::DecPlus] = Sent(m_decPlus, m_opened[MotionCommand::DecPlus]);
    commands[MotionCommand::RaMinus] = Sent(m_raMinus, m_opened[MotionCommand::RaMinus]);
    commands[MotionCommand::RaPlus] = Sent(m_raPlus, m_opened[MotionCommand::RaPlus]);
    commands[MotionCommand::Stop] = Sent(m_stop, m_opened[MotionCommand::Stop]);
    m_owner.SetCommands(commands);
    CDialog::OnOK();
}
