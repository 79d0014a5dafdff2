#pragma once
// The dialog framework over Qt Widgets: windows and controls by number, dialogs built
// from templates, the data exchange, command routing by control id, timers by id,
// posted messages, and the pre-dispatch hook that sees left-button messages before the
// control under the cursor does.
#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/Window.h"
#include "platform/dialog/WinTypes.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDialog;
class CMenu;

// A window or control, named by its handle. A wrapper outlives its window safely: every
// operation on a window that is gone does nothing and answers zero.
class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const;
    QWidget* GetWidget() const { return m_widget.data(); }
    void Attach(QWidget* widget);

    void GetWindowRect(RECT* rect) const;  // screen coordinates
    void GetClientRect(RECT* rect) const;  // (0, 0) to the client size
    void ScreenToClient(POINT* point) const;
    void ClientToScreen(POINT* point) const;
    // A dialog's control by id, owned by the dialog: a CButton for buttons, a CEdit for
    // edit boxes, a CComboBox for lists, a plain CWnd otherwise; null for no such id.
    CWnd* GetDlgItem(int id) const;
    void SetFocus();
    BOOL ShowWindow(int command);
    BOOL IsIconic() const;
    void SetWindowText(const QString& text);
    QString GetWindowText() const;

    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    BOOL KillTimer(UINT_PTR id);

    // Queues a message for this window (see PostMessage in Window.h).
    BOOL PostMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The window's system menu. On desktops where a program cannot add to the window
    // manager's menu, it is the window's right-click menu.
    CMenu* GetSystemMenu(BOOL revert);
    void SetIcon(HICON icon, BOOL bigIcon);

protected:
    QPointer<QWidget> m_widget;
};

class CEdit : public CWnd {
public:
    void SetMargins(int left, int right);
    int GetLineCount() const;
    void LineScroll(int lines, int chars = 0);
    void SetSel(int start, int end);  // (0, -1): all
};

class CComboBox : public CWnd {
public:
    int GetCount() const;
    int GetCurSel() const;  // -1: no selection
    int SetCurSel(int index);
    QString GetLBText(int index) const;
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
};

class CMenu {
public:
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const QString& text = {});
    // By command id (MF_BYCOMMAND): FALSE when no item has that id.
    BOOL RemoveMenu(UINT id, UINT flags);
    // The item's text, and MF_CHECKED for a check mark beside it.
    BOOL ModifyMenu(UINT id, UINT flags, UINT_PTR newId, const QString& text);
    // MF_CHECKED or MF_UNCHECKED; the previous state, or -1 for no such item.
    DWORD CheckMenuItem(UINT id, UINT check);

    struct Item {
        UINT flags = MF_STRING;
        UINT_PTR id = 0;
        QString text;
    };
    const std::vector<Item>& Items() const { return m_items; }

private:
    std::vector<Item> m_items;
};

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    const BOOL m_bSaveAndValidate;  // TRUE: controls into members
    CDialog* const m_pDlgWnd;

    // The control about to be exchanged; null when the dialog has no such control.
    QWidget* PrepareCtrl(int id);
    QWidget* PrepareEditCtrl(int id);
    // Ends the exchange: the focus goes back to the last prepared control (an edit box
    // has its whole text selected), and every later exchange of this pass is skipped.
    void Fail();
    bool Failed() const { return m_failed; }

private:
    int m_idLastControl = 0;
    bool m_editLastControl = false;
    bool m_failed = false;
};

void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Text(CDataExchange* pDX, int id, QString& value);
// The framework's integer rules; a rejected text shows "정수를 입력하십시오." and fails.
void DDX_Text(CDataExchange* pDX, int id, std::int32_t& value);
// The index of the checked button in the group that begins at id; -1 when none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);

class CDialog : public CWnd {
public:
    // The template is copied; parent may be null.
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog in a nested event loop; IDOK or IDCANCEL (or the EndDialog value).
    INT_PTR DoModal();
    // Creates the window as a modeless dialog owned by parent (hidden until shown).
    BOOL Create(CWnd* parent);
    void EndDialog(int result);
    // Destroys the window (and the windows it owns) at once, OnDestroy first; the object
    // stays. Not from a handler of the window's own controls, which are destroyed too.
    void DestroyWindow();

    // FALSE when an exchange from the controls was rejected.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    virtual BOOL OnInitDialog();  // the framework's: UpdateData(FALSE), TRUE
    virtual void DoDataExchange(CDataExchange* pDX);
    // Sees every left/right button press, release and double click aimed at the dialog
    // or one of its controls, before the control; the result never stops the message.
    virtual BOOL PreTranslateMessage(MSG* message);
    virtual void OnOK();      // UpdateData(TRUE), then EndDialog(IDOK) if it held
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    virtual void OnTimer(UINT_PTR id);
    virtual void OnDestroy();
    virtual void OnPaint();
    virtual void OnSysCommand(UINT id, LPARAM lParam);  // default: SC_CLOSE cancels

    const DialogTemplate& Template() const { return m_template; }
    // Pixels for a rectangle in dialog units of this dialog's font.
    QRect MapDialogRect(int x, int y, int cx, int cy) const;

    // Routing, set up in the derived constructor. Handlers run on the UI thread.
    void OnCommandId(int id, std::function<void()> handler);              // BN_CLICKED
    void OnNotify(int id, UINT code, std::function<void()> handler);      // EN_CHANGE...
    void OnMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler);

    // Used by the layer itself.
    void DispatchCommand(int id, UINT code);
    LRESULT DispatchMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool InExchange() const { return m_exchangeDepth > 0; }
    bool IsModal() const { return m_modal; }

private:
    void CreateWindowFromTemplate(QWidget* parentWidget);
    friend class DialogWindow;

    DialogTemplate m_template;
    CWnd* m_parent = nullptr;
    bool m_modal = false;
    bool m_ended = false;  // EndDialog came, possibly before the modal loop began
    INT_PTR m_result = -1;
    int m_exchangeDepth = 0;
    std::map<std::pair<int, UINT>, std::function<void()>> m_commandHandlers;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> m_messageHandlers;
    std::map<int, std::unique_ptr<CWnd>> m_controls;
    friend class CWnd;
};
