// The communication settings dialog: blank lists, choices written at once into the link
// settings, typed text ignored, and each choice in force from the next connect.
#include "resources/Resource.h"
#include "serial/PortDirectory.h"
#include "settings/Settings.h"
#include "tests/dialogs/PanelUnderTest.h"

#include <QComboBox>
#include <QLabel>
#include <QStringList>

#include <utility>

namespace {

// Collects every item's text in list order, so a single QStringList comparison checks both the
// content and the order of a list; a list with no items gives an empty QStringList.
QStringList Items(QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

using SetupDlgTest = PanelUnderTest;

// Both fields open with no current text even though a port and rate are in force, and OK with
// nothing chosen leaves both link settings as they were.
TEST_F(SetupDlgTest, Opening_ShowsTwoBlankListsWhateverIsInForce)
{
    // Checked first so that the blank port field cannot be explained by an empty setting.
    ASSERT_EQ(LinkSettings::portName, "COM1");
    OpenFromPanel(IDC_COMM_SETTING, [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "통신설정창");
        QComboBox* port = DialogList(window, IDC_PORT_LIST);
        QComboBox* baud = DialogList(window, IDC_BAUD_LIST);
        EXPECT_EQ(port->currentText(), "");
        EXPECT_EQ(baud->currentText(), "");
        EXPECT_EQ(Items(port), (QStringList{"COM1", "COM2", "COM3", "COM4"}));
        EXPECT_EQ(Items(baud), (QStringList{"1200", "2400", "4800", "9600", "14400", "19200"}));
        ClickDialogButton(window, IDOK);
    });
    EXPECT_EQ(LinkSettings::portName, "COM1");
    EXPECT_EQ(LinkSettings::baudRate, 9600);
}

// Below the unchanged lists, a line tells what the chosen name opens now.
TEST_F(SetupDlgTest, ChosenPort_LineShowsWhatItOpensNow)
{
    // A fake device lister with two USB devices replaces the real one; the returned previous
    // lister is put back at the end of the test. An ASSERT inside the drive lambda only leaves the
    // lambda, so the restore still runs.
    const SerialDeviceLister previous = SetSerialDeviceLister([] {
        return std::vector<SerialDevice>{{"/dev/ttyACM0", "Arduino Uno", "Arduino", "85735313", {}},
                                         {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A1B2C3", {}}};
    });
    // All three names are cleared before the dialog opens, so the expected lines below hold
    // whatever the environment held.
    qunsetenv("VESKORA_COM1");
    qunsetenv("VESKORA_COM2");
    qunsetenv("VESKORA_COM3");
    OpenFromPanel(IDC_COMM_SETTING, [&](QWidget* window) {
        // The line is found by its object name, not by a dialog id, and must fit inside the window
        // below the baud list.
        auto* line = window->findChild<QLabel*>("portResolution");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), "");
        EXPECT_LE(line->geometry().bottom(), window->height());
        EXPECT_GT(line->geometry().top(), DialogList(window, IDC_BAUD_LIST)->geometry().bottom());
        // COM1 maps to ttyUSB0 although the lister returns it second. COM3 has no third USB
        // device, so its line falls back to a built-in port.
        const std::pair<const char*, QString> cases[] = {
            {"COM1", "COM1 → /dev/ttyUSB0 (USB 직렬 장치), 설명 FT232R USB UART, 제조사 FTDI, 일련번호 A1B2C3"},
            {"COM2", "COM2 → /dev/ttyACM0 (USB 직렬 장치), 설명 Arduino Uno, 제조사 Arduino, 일련번호 85735313"},
            {"COM3", "COM3 → /dev/ttyS2 (USB 직렬 장치가 없어 내장 직렬 포트)"}};
        for (const auto& [item, text] : cases) {
            ChooseItem(DialogList(window, IDC_PORT_LIST), item);
            EXPECT_EQ(line->text(), text) << item;
        }
        ClickDialogButton(window, IDCANCEL);
    });
    SetSerialDeviceLister(previous);
}

// A choice is written into LinkSettings the moment it is made, so Cancel has nothing to undo; the
// untouched rate stays 9600.
TEST_F(SetupDlgTest, Com3ThenCancel_KeepsCom3)
{
    OpenFromPanel(IDC_COMM_SETTING, [&](QWidget* window) {
        ChooseItem(DialogList(window, IDC_PORT_LIST), "COM3");
        EXPECT_EQ(LinkSettings::portName, "COM3");
        ClickDialogButton(window, IDCANCEL);
    });
    EXPECT_EQ(LinkSettings::portName, "COM3");
    EXPECT_EQ(LinkSettings::baudRate, 9600);
}

// Each choice overwrites the one before. The rate is checked after every pick, which covers all
// six rates in mixed order; the port ends on the last COM2 and the rate on 4800.
TEST_F(SetupDlgTest, SeveralChoices_LeaveTheLastOfEachList)
{
    OpenFromPanel(IDC_COMM_SETTING, [&](QWidget* window) {
        for (const char* item : {"COM2", "COM4", "COM1", "COM2"})
            ChooseItem(DialogList(window, IDC_PORT_LIST), item);
        for (auto [item, rate] : {std::pair{"1200", 1200}, {"19200", 19200}, {"2400", 2400},
                                  {"9600", 9600}, {"14400", 14400}, {"4800", 4800}}) {
            ChooseItem(DialogList(window, IDC_BAUD_LIST), item);
            EXPECT_EQ(LinkSettings::baudRate, rate) << item;
        }
        ClickDialogButton(window, IDOK);
    });
    EXPECT_EQ(LinkSettings::portName, "COM2");
    EXPECT_EQ(LinkSettings::baudRate, 4800);
}

// Typed text changes what the editable fields show but writes neither setting; only an item chosen
// from the drop-down counts.
TEST_F(SetupDlgTest, TextTypedIntoTheFields_ChangesNothing)
{
    OpenFromPanel(IDC_COMM_SETTING, [&](QWidget* window) {
        QComboBox* port = DialogList(window, IDC_PORT_LIST);
        QComboBox* baud = DialogList(window, IDC_BAUD_LIST);
        port->setFocus();
        // The Tab must move the focus to the baud list, checked before typing, or the next keys
        // would land in the port field.
        TypeKeys(port, "COM2{Tab}");
        ASSERT_TRUE(baud->hasFocus());
        TypeKeys(baud, "2400{Enter}");
        EXPECT_EQ(port->currentText(), "COM2");
        EXPECT_EQ(baud->currentText(), "2400");
        EXPECT_FALSE(window->isVisible());  // Enter is OK
    });
    EXPECT_EQ(LinkSettings::portName, "COM1");
    EXPECT_EQ(LinkSettings::baudRate, 9600);
}

// The open link keeps its rate; the next connect uses the new one.
TEST_F(SetupDlgTest, BaudChosenWhileConnected_AppliesFromTheNextConnect)
{
    Connect();
    // The status text runs the rate and port name together with no separator.
    EXPECT_EQ(PanelText(IDC_STATUS), "9600COM1로 연결되었습니다.");
    OpenFromPanel(IDC_COMM_SETTING, [&](QWidget* window) {
        ChooseItem(DialogList(window, IDC_BAUD_LIST), "14400");
        ClickDialogButton(window, IDOK);
    });
    // The new rate is stored at once, yet the open link is not reopened: it stays open and the
    // status still shows 9600.
    EXPECT_EQ(LinkSettings::baudRate, 14400);
    EXPECT_TRUE(Panel().IsLinkOpen());
    EXPECT_EQ(PanelText(IDC_STATUS), "9600COM1로 연결되었습니다.");

    Disconnect();
    // Only a fresh connect reads the stored rate.
    Connect();
    EXPECT_EQ(PanelText(IDC_STATUS), "14400COM1로 연결되었습니다.");
}

// COM2 resolves to a second pseudo-terminal: commands go there only after a reconnect.
TEST_F(SetupDlgTest, PortChosenWhileConnected_CarriesCommandsFromTheNextConnect)
{
    Connect();
    OpenFromPanel(IDC_COMM_SETTING, [&](QWidget* window) {
        ChooseItem(DialogList(window, IDC_PORT_LIST), "COM2");
        ClickDialogButton(window, IDOK);
    });
    // The port setting already says COM2 but the link still runs on COM1, so the default DEC+ and
    // STOP strings arrive there as "US".
    ASSERT_TRUE(Panel().SendMotionCommand(MotionCommand::DecPlus));
    ASSERT_TRUE(Panel().SendMotionCommand(MotionCommand::Stop));
    EXPECT_EQ(m_com1.ReadMaster(2), "US");

    Disconnect();
    Connect();
    EXPECT_EQ(PanelText(IDC_STATUS), "9600COM2로 연결되었습니다.");
    // The first-run RA- string is "D", so one byte is expected on COM2.
    ASSERT_TRUE(Panel().SendMotionCommand(MotionCommand::RaMinus));
    EXPECT_EQ(m_com2.ReadMaster(1), "D");
    // Every write is out when it returns: anything sent to COM1 would be waiting there.
    EXPECT_EQ(m_com1.ReadMaster(16, 1), "");
}

}  // namespace
