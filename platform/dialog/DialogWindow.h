#pragma once
// Inside the dialog layer: the window of a CDialog, built from its template. It owns
// the controls, radio groups, timers and system menu, and hands every event the
// dialog answers to its CDialog.
#include "platform/dialog/Dialog.h"

#include <QDialog>
#include <QFont>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;

class DialogWindow : public QDialog {
public:
    DialogWindow(CDialog* dialog, QWidget* parent);
    ~DialogWindow() override;

    CDialog* Dialog() const { return m_dialog; }
    // The dialog object is going away before its window: no more calls into it.
    void Detach() { m_dialog = nullptr; }

    QWidget* Control(int id) const;
    // The radio buttons of the group that contains the button with this id, in
    // template order; empty when id is no radio button.
    std::vector<QAbstractButton*> RadioGroup(int id) const;
    // Checks one button of its group, or unchecks it, without a click notification.
    void SetRadioCheck(QAbstractButton* button, bool checked);

    UINT_PTR StartTimer(UINT_PTR id, UINT elapseMs);
    bool StopTimer(UINT_PTR id);
    CMenu* SystemMenu(bool revert);

    void reject() override;

    // Dialog-unit conversion for the font of a template.
    static QFont TemplateFont(const DialogTemplate& dialogTemplate);
    static QSize DialogBaseUnits(const QFont& font);

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build(const DialogTemplate& dialogTemplate);
    QWidget* CreateControl(const ControlTemplate& control, int group);
    void Notify(int id, UINT code);
    void ResetSystemMenu();

    CDialog* m_dialog;
    std::map<int, QPointer<QWidget>> m_controls;
    struct Radio {
        int id;
        int group;
        QAbstractButton* button;
    };
    std::vector<Radio> m_radios;
    std::map<int, QButtonGroup*> m_groups;
    std::map<UINT_PTR, int> m_timers;  // dialog timer id -> Qt timer id
    std::unique_ptr<CMenu> m_systemMenu;
};
