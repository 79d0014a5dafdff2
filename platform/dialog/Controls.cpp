/*
 * Adapts Qt's plain text edit and combo box to the dialog layer's rules, and gives every control
 * one way to read, write and select its text. MultiLineEdit keeps its own copy of the text with CR
 * LF line ends and shows plain line breaks; a flag keeps its own setPlainText from counting as the
 * operator's edit. DropDownList brackets the combo box's end-of-editing handling with a flag, so
 * only a real choice reaches its handler. ControlText, SetControlText and SelectAllText choose
 * what to do by the widget's class.
 */
#include "platform/dialog/Controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextLayout>

MultiLineEdit::MultiLineEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // What the operator types becomes the kept text, with CR LF line ends.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // SetText raises this flag around setPlainText, so the shown text never overwrites m_text
        // (which may hold lone CRs) and the handler does not run.
        if (m_setting)
            return;
        // Typing "a", Enter, "b" keeps "a\r\nb"; Text() returns this copy, not toPlainText().
        m_text = toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        if (m_onUserChange)
            m_onUserChange();
    });
}

void MultiLineEdit::SetText(const QString& text)
{
    m_text = text;
    QString shown = text;
    // Only the shown copy changes: "a\r\nb\rc" shows as "a\nbc", while m_text keeps every CR.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).remove(QLatin1Char('\r'));
    m_setting = true;
    setPlainText(shown);
    m_setting = false;
}

DropDownList::DropDownList(QWidget* parent)
    : QComboBox(parent)
{
    // The flag spans the list's own handling of the field's end of editing: slots run in
    // the order they were connected, one before it and one after.
    auto* field = new QLineEdit(this);
    connect(field, &QLineEdit::editingFinished, this, [this] { m_finishingEdit = true; });
    setLineEdit(field);
    // Runs after the combo box's own handling, so later choices from the list, the keys or the
    // wheel reach m_onChoice again.
    connect(field, &QLineEdit::editingFinished, this, [this] { m_finishingEdit = false; });
    // Finishing an edit never adds the typed text as a new item.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_finishingEdit && m_onChoice)
            m_onChoice();
    });
}

int MultiLineEdit::LineCount() const
{
    // Wrapped lines count as lines, as they do on the screen.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // A block with no layout yet, or no laid-out lines, still counts as one line, so an empty
        // box gives 1.
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    return lines;
}

QString ControlText(const QWidget* widget)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    // dynamic_cast, because MultiLineEdit declares no meta-object of its own and qobject_cast
    // would not tell it from a plain QPlainTextEdit.
    if (auto* edit = dynamic_cast<const MultiLineEdit*>(widget))
        return edit->Text();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    // Null gives an empty string; any other widget, such as the dialog window, gives its caption.
    return widget ? widget->windowTitle() : QString();
}

void SetControlText(QWidget* widget, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* edit = dynamic_cast<MultiLineEdit*>(widget))
        edit->SetText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setEditText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
    else if (widget)
        widget->setWindowTitle(text);
}

void SelectAllText(QWidget* widget)
{
    // A combo box has only its editable field selected; a combo box with no field is left alone.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->selectAll();
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}
