#pragma once
// The operator chooses the port and the baud rate for the next connect.
#include "platform/dialog/Dialog.h"

class QLabel;

class CSetupDlg : public CDialog {
public:
    explicit CSetupDlg(CWnd* parent);

    CComboBox m_baudList;
    CComboBox m_portList;

    // Below the lists: what the chosen name opens right now.
    QLabel* ResolutionLine() const { return m_resolutionLine; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    void OnPortChange();
    void OnBaudChange();

    QLabel* m_resolutionLine = nullptr;
};

// The baud list's item text to bits per second: the six rates, anything else 9600.
int BaudRateFromItemText(const QString& itemText);
