#pragma once
// Inside the dialog layer: the Qt widgets that stand for the template's controls.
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

// The text of any control (a dialog window's caption for the window itself).
QString ControlText(const QWidget* widget);
void SetControlText(QWidget* widget, const QString& text);
// Selects the whole text of an edit box; other controls are left alone.
void SelectAllText(QWidget* widget);
