#pragma once
// The main control panel as the settings dialogs meet it: a CVeskoraDlg in a fresh
// working directory, COM1 (and COM2) on pseudo-terminals, no camera, message boxes
// recorded, the speed multiplier as at program start. Helpers click its buttons, run a
// modal dialog from inside its own modal run, and type the way the operator does.
#include "app/VeskoraDlg.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PseudoTerminal.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QWidget;

inline const std::string kNotAnInteger = "정수를 입력하십시오.";

class PanelUnderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Bytes of veskora.inf to find at start; none: a first run.
    virtual std::optional<std::string> SettingsAtStart() const { return std::nullopt; }

    CVeskoraDlg& Panel() { return *m_panel; }
    QWidget* PanelControl(int id) const;
    QString PanelText(int id) const;
    void ClickPanelButton(int id);
    // Connects and checks that the link is open.
    void Connect();
    void Disconnect();
    // Presses (and releases) a direction button with the mouse, in Mouse mode.
    void PressDirectionButton(int id);
    void ReleaseDirectionButton(int id);

    // Runs open(), which enters a modal run, and drive(dialog window) inside it. A
    // dialog that drive leaves open is cancelled, so a failed check never hangs the run.
    static void DriveModal(const std::function<void()>& open,
                           const std::function<void(QWidget*)>& drive);
    // Clicks a panel button that opens a modal dialog, and drives that dialog.
    void OpenFromPanel(int buttonId, const std::function<void(QWidget*)>& drive);

    std::string ReadSettingsFile() const;

    PseudoTerminal m_com1;
    PseudoTerminal m_com2;
    MessageBoxRecorder m_boxes;

private:
    QTemporaryDir m_workDir;
    QString m_previousDir;
    std::unique_ptr<CVeskoraDlg> m_panel;
};

// A control of a dialog window by its id.
QWidget* DialogControl(QWidget* dialogWindow, int id);
QLineEdit* DialogEdit(QWidget* dialogWindow, int id);
QComboBox* DialogList(QWidget* dialogWindow, int id);
void ClickDialogButton(QWidget* dialogWindow, int id);

// Key events into a widget, one per character. Braced names are keys:
// {SelAll} {Bksp} {Home} {End} {Left} {Tab} {Enter}.
void TypeKeys(QWidget* widget, const QString& keys);
// Opens the list's drop-down and clicks the item, as the operator chooses one.
void ChooseItem(QComboBox* list, const QString& itemText);
