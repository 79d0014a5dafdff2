// Dialogs from templates: modal and modeless runs, the exchange pass, default handlers
// and the routing of commands and posted messages.
#include "platform/dialog/Dialog.h"

#include "platform/dialog/DialogWindow.h"
#include "platform/dialog/PreDispatchHook.h"
#include "platform/dialog/QtHandles.h"

#include <QPointer>

namespace {

// Picks the wrapper class GetDlgItem hands out: radio buttons share CButton with push buttons, and
// statics, group boxes and icons get a plain CWnd.
std::unique_ptr<CWnd> WrapperFor(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::AutoRadioButton:
        return std::make_unique<CButton>();
    case ControlKind::Edit:
        return std::make_unique<CEdit>();
    case ControlKind::ComboBox:
        return std::make_unique<CComboBox>();
    default:
        return std::make_unique<CWnd>();
    }
}

QWidget* OwnerWindow(CWnd* parent)
{
    // The parent's top-level window owns the dialog, so a control passed as parent still gives its
    // window; null without a parent widget.
    QWidget* widget = parent ? parent->GetWidget() : nullptr;
    return widget ? widget->window() : nullptr;
}

}  // namespace

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate)
    , m_parent(parent)
{
    for (const ControlTemplate& control : m_template.controls) {
        // Static controls get no wrapper; for a repeated id the first control in template order
        // keeps it.
        if (control.id != IDC_STATIC && !m_controls.count(control.id))
            m_controls[control.id] = WrapperFor(control.kind);
    }
}

CDialog::~CDialog()
{
    if (auto* window = dynamic_cast<DialogWindow*>(m_widget.data())) {
        window->Detach();
        delete window;
    }
}

void CDialog::CreateWindowFromTemplate(QWidget* parentWidget)
{
    InstallPreDispatchHook();
    auto* window = new DialogWindow(this, parentWidget);
    Attach(window);
    // Each wrapper made in the constructor is bound to the widget the window built for its id.
    for (auto& [id, control] : m_controls)
        control->Attach(window->Control(id));
}

INT_PTR CDialog::DoModal()
{
    // A dialog that already has a window, modal or modeless, is not run again and answers -1.
    if (m_widget)
        return -1;
    m_modal = true;
    m_ended = false;
    m_result = -1;
    CreateWindowFromTemplate(OwnerWindow(m_parent));
    // Held as a QPointer because OnInitDialog may destroy the window; the loop is then skipped and
    // the delete does nothing.
    QPointer<QWidget> window = m_widget.data();
    window->setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    // EndDialog called during OnInitDialog sets m_ended, so the loop never starts and m_result
    // already holds its value.
    if (window && !m_ended)
        static_cast<DialogWindow*>(window.data())->exec();
    // Deleting the window clears m_widget, so the same object can run DoModal again.
    delete window.data();
    m_modal = false;
    return m_result;
}

BOOL CDialog::Create(CWnd* parent)
{
    if (m_widget)
        return FALSE;
    m_parent = parent;
    m_modal = false;
    m_ended = false;
    // No show call: the modeless window stays hidden until shown.
    CreateWindowFromTemplate(OwnerWindow(parent));
    OnInitDialog();
    return TRUE;
}

void CDialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    auto* window = dynamic_cast<DialogWindow*>(m_widget.data());
    if (!window)
        return;
    // Modal: done ends exec with this result. Modeless: the window is only hidden and lives on
    // until DestroyWindow or the destructor.
    if (m_modal)
        window->done(result);
    else
        window->hide();
}

void CDialog::DestroyWindow() { delete m_widget.data(); }

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    if (!m_widget)
        return FALSE;
    // A counter rather than a flag, so an UpdateData called from inside another keeps InExchange
    // true until the outer pass ends.
    ++m_exchangeDepth;
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    --m_exchangeDepth;
    return exchange.Failed() ? FALSE : TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::PreTranslateMessage(MSG*) { return FALSE; }

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnTimer(UINT_PTR) {}

void CDialog::OnDestroy() {}

void CDialog::OnPaint() {}

void CDialog::OnSysCommand(UINT id, LPARAM)
{
    // The low four bits are masked off, so SC_CLOSE with any of them set still closes; closing is
    // routed as an IDCANCEL click, whose handler decides.
    if ((id & 0xFFF0) == SC_CLOSE)
        DispatchCommand(IDCANCEL, BN_CLICKED);
}

QRect CDialog::MapDialogRect(int x, int y, int cx, int cy) const
{
    const QSize base = DialogWindow::DialogBaseUnits(DialogWindow::TemplateFont(m_template));
    // Dialog units are quarters of the base width and eighths of the base height; with base 7 by
    // 16, cx 100 gives 175 pixels and cy 14 gives 28.
    return QRect(x * base.width() / 4, y * base.height() / 8, cx * base.width() / 4, cy * base.height() / 8);
}

void CDialog::OnCommandId(int id, std::function<void()> handler)
{
    // A later registration for the same id and code replaces the earlier one.
    m_commandHandlers[{id, BN_CLICKED}] = std::move(handler);
}

void CDialog::OnNotify(int id, UINT code, std::function<void()> handler)
{
    m_commandHandlers[{id, code}] = std::move(handler);
}

void CDialog::OnMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler)
{
    m_messageHandlers[message] = std::move(handler);
}

// Clicks still pass during an exchange; only the other notification codes are dropped.
void CDialog::DispatchCommand(int id, UINT code)
{
    // What the exchange writes into the controls, and whatever happens while its
    // message is open, raises no notification.
    if (code != BN_CLICKED && InExchange())
        return;
    if (auto it = m_commandHandlers.find({id, code}); it != m_commandHandlers.end()) {
        const auto handler = it->second;  // the handler may replace itself
        handler();
        return;
    }
    // With no handler, only clicks fall back: IDOK to OnOK, IDCANCEL to OnCancel; any other
    // unhandled code is dropped.
    if (code != BN_CLICKED)
        return;
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

LRESULT CDialog::DispatchMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message with no handler answers 0; the handler is copied before it runs, so it may replace
    // its own entry.
    auto it = m_messageHandlers.find(message);
    if (it == m_messageHandlers.end())
        return 0;
    const auto handler = it->second;
    return handler(wParam, lParam);
}
