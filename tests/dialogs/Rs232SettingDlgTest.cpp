// The command characters dialog: the first-run strings beside their labels, Cancel and
// OK, and the strings in the code page's bytes on the link and in the settings file.
#include "dialogs/Rs232SettingDlg.h"
#include "resources/Resource.h"
#include "settings/Settings.h"
#include "tests/dialogs/PanelUnderTest.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

MotionCommandSet Commands(const char* decMinus, const char* decPlus, const char* raMinus,
                          const char* raPlus, const char* stop)
{
    return MotionCommandSet{{decMinus, decPlus, raMinus, raPlus, stop}};
}

using Rs232SettingDlgTest = PanelUnderTest;

// The labels pair 'D' with DEC- and 'L' with RA-; the strings of a first run are the
// other way round.
TEST_F(Rs232SettingDlgTest, FirstRun_ShowsEachDefaultBesideItsLabel)
{
    struct Row {
        const char* label;
        int box;
        const char* shown;
    };
    const Row rows[] = {{"DEC+('U')", IDC_CMD_DEC_PLUS, "U"},
                        {"DEC- ('D')", IDC_CMD_DEC_MINUS, "L"},
                        {"RA+  ('R')", IDC_CMD_RA_PLUS, "R"},
                        {"RA-   ('L')", IDC_CMD_RA_MINUS, "D"},
                        {"STOP('S')", IDC_CMD_STOP, "S"}};
    OpenFromPanel(IDC_COMMAND_SETTING, [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "RS232 전송메시지 세팅");
        const QList<QLabel*> labels = window->findChildren<QLabel*>();
        for (const Row& row : rows) {
            QLineEdit* box = DialogEdit(window, row.box);
            ASSERT_NE(box, nullptr) << row.label;
            EXPECT_EQ(box->text(), row.shown) << row.label;
            const auto label = std::find_if(labels.begin(), labels.end(),
                                            [&](QLabel* l) { return l->text() == row.label; });
            ASSERT_NE(label, labels.end()) << row.label;
            const QRect at = (*label)->geometry();
            EXPECT_LE(at.right(), box->geometry().left()) << row.label;
            EXPECT_GE(at.center().y(), box->geometry().top()) << row.label;
            EXPECT_LE(at.center().y(), box->geometry().bottom()) << row.label;
        }
        ClickDialogButton(window, IDCANCEL);
    });
}

TEST_F(Rs232SettingDlgTest, Cancel_DiscardsTheEdits)
{
    OpenFromPanel(IDC_COMMAND_SETTING, [&](QWidget* window) {
        TypeKeys(DialogEdit(window, IDC_CMD_DEC_PLUS), "{SelAll}X");
        TypeKeys(DialogEdit(window, IDC_CMD_STOP), "{SelAll}{Bksp}");
        ClickDialogButton(window, IDCANCEL);
    });
    EXPECT_EQ(Panel().Commands(), Commands("L", "U", "D", "R", "S"));
}

// Without a STOP string nothing could end a motion: OK says so and the dialog stays open
// with what was typed; a STOP typed after that is taken.
TEST_F(Rs232SettingDlgTest, EmptyStop_RefusedWithAMessageAndTheDialogStaysOpen)
{
    OpenFromPanel(IDC_COMMAND_SETTING, [&](QWidget* window) {
        TypeKeys(DialogEdit(window, IDC_CMD_DEC_PLUS), "{SelAll}X");
        TypeKeys(DialogEdit(window, IDC_CMD_STOP), "{SelAll}{Bksp}");
        ClickDialogButton(window, IDOK);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kEmptyStopText});
        EXPECT_EQ(DialogEdit(window, IDC_CMD_DEC_PLUS)->text(), "X");
        TypeKeys(DialogEdit(window, IDC_CMD_STOP), "T");
        ClickDialogButton(window, IDOK);
    });
    EXPECT_EQ(Panel().Commands(), Commands("L", "X", "D", "R", "T"));
}

// Every box to its own slot; an emptied box hands over an empty string; the real DEC+
// button then sends the new string and its release the STOP string.
TEST_F(Rs232SettingDlgTest, Ok_HandsOverEachSlotAndTheNextPressSendsIt)
{
    Connect();
    OpenFromPanel(IDC_COMMAND_SETTING, [&](QWidget* window) {
        TypeKeys(DialogEdit(window, IDC_CMD_DEC_PLUS), "{SelAll}UP");
        TypeKeys(DialogEdit(window, IDC_CMD_DEC_MINUS), "{SelAll}dn");
        TypeKeys(DialogEdit(window, IDC_CMD_RA_PLUS), "{End}+");
        TypeKeys(DialogEdit(window, IDC_CMD_RA_MINUS), "{SelAll}x{Bksp}");
        ClickDialogButton(window, IDOK);
    });
    EXPECT_EQ(Panel().Commands(), Commands("dn", "UP", "", "R+", "S"));

    PressDirectionButton(IDC_DEC_PLUS);
    EXPECT_EQ(m_com1.ReadMaster(2), "UP");
    ReleaseDirectionButton(IDC_DEC_PLUS);
    EXPECT_EQ(m_com1.ReadMaster(1), "S");
}

// Hangul goes out as CP949 bytes and reaches the file at exit as far as its 2-byte field
// holds: one syllable whole, the first of two.
TEST_F(Rs232SettingDlgTest, HangulCommand_GoesOutAndIntoTheFileAsCp949)
{
    Connect();
    OpenFromPanel(IDC_COMMAND_SETTING, [&](QWidget* window) {
        TypeKeys(DialogEdit(window, IDC_CMD_DEC_PLUS), "{SelAll}가");
        TypeKeys(DialogEdit(window, IDC_CMD_STOP), "{SelAll}정지");
        ClickDialogButton(window, IDOK);
    });
    EXPECT_EQ(Panel().Commands()[MotionCommand::DecPlus], "\xB0\xA1");
    EXPECT_EQ(Panel().Commands()[MotionCommand::Stop], "\xC1\xA4\xC1\xF6");

    PressDirectionButton(IDC_DEC_PLUS);
    EXPECT_EQ(m_com1.ReadMaster(2), "\xB0\xA1");
    ReleaseDirectionButton(IDC_DEC_PLUS);
    EXPECT_EQ(m_com1.ReadMaster(4), "\xC1\xA4\xC1\xF6");

    ClickPanelButton(IDCANCEL);  // exit: the settings file is rewritten
    const std::string file = ReadSettingsFile();
    ASSERT_EQ(file.size(), kSettingsFileSize);
    EXPECT_EQ(file.substr(4, 2), "\xB0\xA1");  // DEC+
    EXPECT_EQ(file.substr(8, 2), "\xC1\xA4");  // STOP
}

// STOP as the file keeps "a가" cut to two bytes: a letter and half a character.
class Rs232SettingDlgCutCommand : public PanelUnderTest {
protected:
    std::optional<std::string> SettingsAtStart() const override
    {
        return std::string("R\0D\0U\0L\0a\xB0" "09600\0COM1\0", kSettingsFileSize);
    }
};

// The dialog keeps the opened bytes: a box left as it was hands them back exactly, even
// when they are no valid CP949 text.
TEST_F(Rs232SettingDlgCutCommand, BoxLeftAsItWas_KeepsItsExactBytes)
{
    ASSERT_EQ(Panel().Commands()[MotionCommand::Stop], "a\xB0");
    OpenFromPanel(IDC_COMMAND_SETTING, [&](QWidget* window) {
        EXPECT_EQ(DialogEdit(window, IDC_CMD_STOP)->text(), QString::fromUtf8("a\uFFFD"));
        TypeKeys(DialogEdit(window, IDC_CMD_DEC_PLUS), "{SelAll}V");
        ClickDialogButton(window, IDOK);
    });
    EXPECT_EQ(Panel().Commands(), Commands("L", "V", "D", "R", "a\xB0"));
}

}  // namespace
