#pragma once
// The operator edits the five command strings; they reach the panel only on OK.
#include "platform/dialog/Dialog.h"
#include "settings/MotionCommand.h"

#include <QString>

class CRs232SettingDlg : public CDialog {
public:
    explicit CRs232SettingDlg(CWnd* parent);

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
    // The commands as the dialog opened with them, so a box left as it was hands back
    // its exact bytes, even ones the code page cannot show.
    MotionCommandSet m_opened;
};
