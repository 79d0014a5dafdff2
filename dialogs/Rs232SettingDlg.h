#pragma once
// The operator edits the five command strings; they reach the panel only on OK.
#include "dialogs/PanelSettings.h"
#include "platform/dialog/Dialog.h"
#include "settings/MotionCommand.h"

#include <QString>

inline constexpr char kEmptyStopText[] = "STOP 명령 문자는 비워 둘 수 없습니다.";

class CRs232SettingDlg : public CDialog {
public:
    CRs232SettingDlg(CWnd* parent, CPanelSettings& owner);

    // In slot order: DEC-, DEC+, RA-, RA+, STOP.
    QString m_decMinus;
    QString m_decPlus;
    QString m_raMinus;
    QString m_raPlus;
    QString m_stop;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    CPanelSettings& m_owner;
    // The commands as the dialog opened with them, so a box left as it was hands back
    // its exact bytes, even ones the code page cannot show.
    MotionCommandSet m_opened;
};
