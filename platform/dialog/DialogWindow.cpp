/*
 * Builds the Qt window for a CDialog from its template and turns Qt's events into the dialog's
 * calls. Building lays out each control in dialog units, numbers radio groups by the group style,
 * keeps each control's widget by id, and wires clicks, edits and choices to Notify and so to
 * DispatchCommand. Timers by the dialog's own ids, posted messages, the right-click system menu,
 * Esc, the close box and painting reach the matching CDialog handler. Each event handler checks
 * m_dialog, which the destructor clears before calling OnDestroy.
 */
#include "platform/dialog/DialogWindow.h"

#include "platform/dialog/Controls.h"
#include "platform/dialog/PreDispatchHook.h"
#include "platform/dialog/QtHandles.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimerEvent>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

Qt::WindowFlags FlagsFor(unsigned style)
{
    // An app window is a Qt::Window, otherwise a Qt::Dialog; CustomizeWindowHint drops the default
    // title buttons, so only the ones the style adds below appear.
    Qt::WindowFlags flags = (style & kDialogAppWindow) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & kDialogSysMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & kDialogMinimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & kDialogMaximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

const QString kCloseItem = QStringLiteral("닫기");

}  // namespace

DialogWindow::DialogWindow(CDialog* dialog, QWidget* parent)
    : QDialog(parent, FlagsFor(dialog->Template().style))
    , m_dialog(dialog)
{
    Build(dialog->Template());
}

DialogWindow::~DialogWindow()
{
    // The controls still exist here; the window's handle is still valid.
    if (CDialog* dialog = std::exchange(m_dialog, nullptr)) {
        dialog->OnDestroy();
        if (dialog->m_widget == this)
            dialog->m_widget = nullptr;
    }
}

QFont DialogWindow::TemplateFont(const DialogTemplate& dialogTemplate)
{
    // The templates name Windows fonts; the Korean fonts stand in where they are missing.
    QFont font;
    font.setFamilies({ToQString(dialogTemplate.fontName), QStringLiteral("NanumGothic"),
                      QStringLiteral("NanumBarunGothic")});
    // A size of zero or less falls back to 9 points.
    font.setPointSize(dialogTemplate.pointSize > 0 ? dialogTemplate.pointSize : 9);
    return font;
}

QSize DialogWindow::DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Half the rounded-up doubled average of the 52 letters: a total advance of 364 gives 364/26 =
    // 14, then (14+1)/2 = 7; the height is the font's line height.
    return QSize((width / 26 + 1) / 2, metrics.height());
}

void DialogWindow::Build(const DialogTemplate& dialogTemplate)
{
    setFont(TemplateFont(dialogTemplate));
    setWindowTitle(ToQString(dialogTemplate.caption));
    // The window cannot be resized; its size is the template's in the dialog units of this font.
    setFixedSize(m_dialog->MapDialogRect(0, 0, dialogTemplate.cx, dialogTemplate.cy).size());

    int group = 0;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        // Each control with the group style starts a new number; controls before the first such
        // control share group 0.
        if (control.style & kStyleGroup)
            ++group;
        QWidget* widget = CreateControl(control, group);
        // Static controls are not kept by id; for a repeated id the later widget replaces the
        // earlier one.
        if (control.id != IDC_STATIC)
            m_controls[control.id] = widget;
        HandleFromWidget(widget);
    }
    // The system menu starts with only the close item.
    ResetSystemMenu();
}

QWidget* DialogWindow::CreateControl(const ControlTemplate& control, int group)
{
    const QRect rect = m_dialog->MapDialogRect(control.x, control.y, control.cx, control.cy);
    const QString text = ToQString(control.text);
    const int id = control.id;
    QWidget* widget = nullptr;

    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, this);
        // The default button is the one Enter presses.
        button->setDefault(control.kind == ControlKind::DefPushButton);
        connect(button, &QPushButton::clicked, this, [this, id] { Notify(id, BN_CLICKED); });
        widget = button;
        break;
    }
    case ControlKind::AutoRadioButton: {
        auto* button = new QRadioButton(text, this);
        // Radio buttons of one group number share a QButtonGroup, made by the first of them; the
        // group makes them exclusive.
        QButtonGroup*& buttons = m_groups[group];
        if (!buttons)
            buttons = new QButtonGroup(this);
        buttons->addButton(button);
        // m_radios keeps template order, which RadioGroup needs to find a group as one run.
        m_radios.push_back({id, group, button});
        connect(button, &QRadioButton::clicked, this, [this, id] { Notify(id, BN_CLICKED); });
        widget = button;
        break;
    }
    case ControlKind::Edit:
        if (control.style & kStyleMultiline) {
            auto* edit = new MultiLineEdit(this);
            edit->setReadOnly(control.style & kStyleReadOnly);
            edit->setVerticalScrollBarPolicy((control.style & kStyleVScroll) ? Qt::ScrollBarAsNeeded
                                                                             : Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // AutoHScroll turns wrapping off, so LineCount then counts only the line breaks.
            if (control.style & kStyleAutoHScroll)
                edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            // OnUserChange fires only for the operator's edits, so the exchange's SetText raises
            // no EN_CHANGE.
            edit->OnUserChange([this, id] { Notify(id, EN_CHANGE); });
            widget = edit;
        } else {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(control.style & kStyleReadOnly);
            if (control.style & kStyleNumber)
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            // textEdited rather than textChanged: setText from the exchange raises no EN_CHANGE.
            connect(edit, &QLineEdit::textEdited, this, [this, id] { Notify(id, EN_CHANGE); });
            widget = edit;
        }
        break;
    case ControlKind::Static: {
        auto* label = new QLabel(text, this);
        // Template text is never read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        if (control.style & kStyleStaticEdge)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        widget = label;
        break;
    }
    case ControlKind::GroupBox: {
        // Only a frame: clicks inside it belong to what lies under it.
        auto* box = new QGroupBox(text, this);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        // The frame goes below its sibling controls, so it never covers those inside it.
        box->lower();
        widget = box;
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = new DropDownList(this);
        for (const std::string& item : control.items)
            combo->addItem(ToQString(item));
        // No item is selected at first, whatever the item list holds.
        combo->setCurrentIndex(-1);
        combo->OnChoice([this, id] { Notify(id, CBN_SELCHANGE); });
        widget = combo;
        break;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(this);
        const int size = GetSystemMetrics(SM_CXICON);
        label->setPixmap(IconFromHandle(LoadIconResource(control.iconId)).pixmap(size, size));
        widget = label;
        break;
    }
    }

    // A combo box takes its own height from sizeHint, ignoring the template height; an icon takes
    // the system icon size.
    if (control.kind == ControlKind::ComboBox)
        widget->setGeometry(rect.x(), rect.y(), rect.width(), widget->sizeHint().height());
    else if (control.kind == ControlKind::Icon)
        widget->setGeometry(rect.x(), rect.y(), GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    else
        widget->setGeometry(rect);
    // Tab skips such a control but a click still focuses it; a control that takes no focus keeps
    // NoFocus.
    if ((control.style & kStyleNoTabStop) && widget->focusPolicy() != Qt::NoFocus)
        widget->setFocusPolicy(Qt::ClickFocus);
    return widget;
}

void DialogWindow::Notify(int id, UINT code)
{
    if (m_dialog)
        m_dialog->DispatchCommand(id, code);
}

QWidget* DialogWindow::Control(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

std::vector<QAbstractButton*> DialogWindow::RadioGroup(int id) const
{
    std::vector<QAbstractButton*> buttons;
    // The group is the run of entries from the one with id onward that share its group number:
    // with 101, 102 and 103 in one group, RadioGroup(102) gives 102 and 103.
    auto first = std::find_if(m_radios.begin(), m_radios.end(), [id](const Radio& r) { return r.id == id; });
    if (first == m_radios.end())
        return buttons;
    for (auto it = first; it != m_radios.end() && it->group == first->group; ++it)
        buttons.push_back(it->button);
    return buttons;
}

void DialogWindow::SetRadioCheck(QAbstractButton* button, bool checked)
{
    // An exclusive group never lets its checked button go; it must for "none checked".
    QButtonGroup* group = button->group();
    if (!checked && group && group->exclusive()) {
        group->setExclusive(false);
        button->setChecked(false);
        // Exclusivity comes back at once, so the operator still cannot uncheck a button by
        // clicking it.
        group->setExclusive(true);
    } else {
        button->setChecked(checked);
    }
}

UINT_PTR DialogWindow::StartTimer(UINT_PTR id, UINT elapseMs)
{
    // Restarting an id replaces its timer, so an id never has two running.
    StopTimer(id);
    // Intervals above the int range are clamped to its maximum.
    const int qtId = startTimer(static_cast<int>(std::min<UINT>(elapseMs, std::numeric_limits<int>::max())));
    // Qt answers 0 when the timer cannot start; the caller then gets 0 and the id stays unused.
    if (qtId == 0)
        return 0;
    // Maps the dialog's id to Qt's timer id; timerEvent searches by Qt's id.
    m_timers[id] = qtId;
    return id;
}

bool DialogWindow::StopTimer(UINT_PTR id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    killTimer(it->second);
    m_timers.erase(it);
    return true;
}

void DialogWindow::timerEvent(QTimerEvent* event)
{
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [event](const auto& timer) { return timer.second == event->timerId(); });
    // Timers not started through StartTimer go on to QDialog.
    if (it == m_timers.end()) {
        QDialog::timerEvent(event);
        return;
    }
    // The timer keeps running, so OnTimer repeats until StopTimer.
    if (m_dialog)
        m_dialog->OnTimer(it->first);
}

void DialogWindow::ResetSystemMenu()
{
    m_systemMenu = std::make_unique<CMenu>();
    m_systemMenu->AppendMenu(MF_STRING, SC_CLOSE, kCloseItem);
}

CMenu* DialogWindow::SystemMenu(bool revert)
{
    // No menu without a dialog or without the template's system menu style.
    if (!m_dialog || !(m_dialog->Template().style & kDialogSysMenu))
        return nullptr;
    // revert rebuilds the menu with only the close item and returns null.
    if (revert) {
        ResetSystemMenu();
        return nullptr;
    }
    return m_systemMenu.get();
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (!SystemMenu(false)) {
        QDialog::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    for (const CMenu::Item& item : m_systemMenu->Items()) {
        if (item.flags & MF_SEPARATOR)
            menu.addSeparator();
        else {
            QAction* action = menu.addAction(item.text);
            // The item's command id rides on the action and goes to OnSysCommand when the item is
            // chosen.
            action->setData(QVariant::fromValue<qulonglong>(item.id));
            if (item.flags & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
    // The window may be destroyed while the menu runs its own event loop, so guard is checked
    // before m_dialog is used.
    QPointer<DialogWindow> guard(this);
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen && guard && m_dialog)
        m_dialog->OnSysCommand(static_cast<UINT>(chosen->data().toULongLong()), 0);
}

void DialogWindow::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 opens the right-click menu at the window's top-left corner, as the Menu key
    // does (the window system turns that key into a menu request itself).
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier && SystemMenu(false)) {
        const QPoint at(4, 4);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
        contextMenuEvent(&request);
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogWindow::reject()
{
    // Esc: the cancel command, which may decline to end the dialog.
    if (m_dialog)
        m_dialog->DispatchCommand(IDCANCEL, BN_CLICKED);
    else
        QDialog::reject();
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    // The close box is the system menu's close command.
    if (!m_dialog || !isVisible()) {
        event->accept();
        return;
    }
    QPointer<DialogWindow> guard(this);
    // The default OnSysCommand routes the close as an IDCANCEL click; a window still there and
    // visible afterwards means the handler declined, so the close is refused.
    m_dialog->OnSysCommand(SC_CLOSE, 0);
    if (guard && isVisible())
        event->ignore();
    else
        event->accept();
}

bool DialogWindow::event(QEvent* event)
{
    // Handled here even without a dialog, so a posted message never reaches QDialog.
    if (event->type() == PostedMessageEvent::EventType()) {
        const auto* posted = static_cast<PostedMessageEvent*>(event);
        if (m_dialog)
            m_dialog->DispatchMessage(posted->Message(), posted->WParam(), posted->LParam());
        return true;
    }
    return QDialog::event(event);
}

void DialogWindow::paintEvent(QPaintEvent* event)
{
    // Qt paints the window first; OnPaint runs after it.
    QDialog::paintEvent(event);
    if (m_dialog)
        m_dialog->OnPaint();
}
