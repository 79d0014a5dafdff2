#pragma once
// A small dialog for the dialog layer's tests: every kind of control, and a record of
// everything the layer calls into it.
#include "platform/dialog/Dialog.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

enum TestControl : int {
    kFirstBox = 1001,   // int32
    kSecondBox = 1002,  // int32
    kTextBox = 1003,    // text
    kLogBox = 1004,     // multi-line, read-only
    kSlewRadio = 1010,
    kMouseRadio = 1011,
    kSpeedList = 1020,
    kLabel = 1030,
    kPressButton = 1040,
};

DialogTemplate MakeTestTemplate();

class CTestDialog : public CDialog {
public:
    explicit CTestDialog(CWnd* parent = nullptr);

    std::int32_t m_first = 12;
    std::int32_t m_second = -3;
    QString m_text = QStringLiteral("가나다");
    QString m_log = QStringLiteral("first\r\nsecond");
    int m_mode = 1;
    CEdit m_logEdit;
    CComboBox m_speedList;

    // What the layer called, in order ("hook 513", "click 1040", "change 1001", ...).
    std::vector<std::string> m_events;
    std::vector<MSG> m_messages;
    std::vector<UINT_PTR> m_ticks;
    int m_cancels = 0;
    int m_destroys = 0;
    bool m_controlsAliveAtDestroy = false;
    bool m_refuseCancel = false;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* message) override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    int Count(const std::string& event) const;
};
