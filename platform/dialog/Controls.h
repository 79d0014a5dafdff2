#pragma once
// Inside the dialog layer: the Qt widgets that stand for the template's controls.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QString>

#include <functional>
#include <utility>

class QWidget;

// A multi-line edit box. It keeps its text exactly as set, "\r\n" included, and gives
// it back unchanged; the screen shows a line break for each CR LF.
class MultiLineEdit : public QPlainTextEdit {
public:
    explicit MultiLineEdit(QWidget* parent);

    void SetText(const QString& text);
    const QString& Text() const { return m_text; }
    void SetMargins(int left, int right) { setViewportMargins(left, 0, right, 0); }
    int LineCount() const;
    // Runs after every change the operator makes, never after SetText.
    void OnUserChange(std::function<void()> handler) { m_onUserChange = std::move(handler); }

private:
    QString m_text;
    bool m_setting = false;
    std::function<void()> m_onUserChange;
};

// A drop-down list with an editable field. Only choosing an item (in the dropped list,
// with the arrow keys or the wheel) is a selection change; text typed into the field is
// none, also when the field finishes editing (Enter, the focus leaving), where a Qt
// combo box would select the item of the same text.
class DropDownList : public QComboBox {
public:
    explicit DropDownList(QWidget* parent);

    // Runs after every item the operator chooses.
    void OnChoice(std::function<void()> handler) { m_onChoice = std::move(handler); }

private:
    bool m_finishingEdit = false;
    std::function<void()> m_onChoice;
};

// The text of any control (a dialog window's caption for the window itself).
QString ControlText(const QWidget* widget);
void SetControlText(QWidget* widget, const QString& text);
// Selects the whole text of an edit box; other controls are left alone.
void SelectAllText(QWidget* widget);
