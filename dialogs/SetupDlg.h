#pragma once
// The operator chooses the port and the baud rate for the next connect.
#include "platform/dialog/Dialog.h"

class CSetupDlg : public CDialog {
public:
    explicit CSetupDlg(CWnd* parent);

    CComboBox m_baudList;
    CComboBox m_portList;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnPortChange();
    void OnBaudChange();
};

// The baud list's item text to bits per second: the six rates, anything else 9600.
int BaudRateFromItemText(const QString& itemText);
