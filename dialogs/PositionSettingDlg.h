/*
 * Declares the position dialog: six integer fields that mirror the RA and Dec boxes, the speed
 * list, and the owner that takes the position on OK.
 */
#pragma once
// The operator types the telescope's position and chooses the readout's speed.
#include "dialogs/PanelSettings.h"
#include "platform/dialog/Dialog.h"

#include <cstdint>

class CPositionSettingDlg : public CDialog {
public:
    CPositionSettingDlg(CWnd* parent, CPanelSettings& owner);

    // A reference, so the owner must outlive the dialog.
    CPanelSettings& m_owner;
    CComboBox m_speedList;
    std::int32_t m_decDegrees = 0;
    std::int32_t m_decMinutes = 0;
    std::int32_t m_decSeconds = 0;
    std::int32_t m_raHours = 0;
    std::int32_t m_raMinutes = 0;
    std::int32_t m_raSeconds = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void OnSpeedChange();
};
