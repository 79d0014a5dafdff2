#pragma once
// The operator types the telescope's position and chooses the readout's speed.
#include "platform/dialog/Dialog.h"

#include <cstdint>

class CVeskoraDlg;

class CPositionSettingDlg : public CDialog {
public:
    explicit CPositionSettingDlg(CVeskoraDlg* owner);

    CVeskoraDlg* m_owner;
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
