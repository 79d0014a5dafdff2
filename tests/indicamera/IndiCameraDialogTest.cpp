// "INDI 카메라": a server and a device that name no camera are told in the window's line and
// keep it open, with nothing chosen; those that do close it with the camera. A server the
// search cannot read is told the same way.
#include "platform/indicamera/IndiCameraDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct Fields {
    QLineEdit* server;
    QComboBox* device;
    QLabel* line;
};

// Looks up the dialog's widgets by their object names.
Fields FieldsOf(const CIndiCameraDialog& dialog)
{
    return {dialog.findChild<QLineEdit*>("server"), dialog.findChild<QComboBox*>("device"),
            dialog.findChild<QLabel*>("line")};
}

void PressOk(CIndiCameraDialog& dialog)
{
    // Clicks the OK button as a user would, so the dialog's own check runs.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

TEST(IndiCameraDialogTest, OffersTheServerItWasGiven)
{
    CIndiCameraDialog dialog("observatory.local:7625", nullptr);
    EXPECT_EQ(dialog.windowTitle(), "INDI 카메라");
    EXPECT_EQ(FieldsOf(dialog).server->text(), "observatory.local:7625");
}

// Each case starts a fresh dialog and fills in a bad server or device. It then expects the dialog
// still shown and not accepted, the line starting with the fixed refusal prefix and containing the
// case's keyword, and an empty target.
TEST(IndiCameraDialogTest, NoCameraNamed_ToldAndStaysOpen)
{
    struct Case {
        const char* name;
        QString server;
        QString device;
        const char* says;
    };
    // The device of 64 x's goes one past the 63-character limit that its line names.
    const Case cases[] = {
        {"no server", "", "CCD Simulator", "no server"},
        {"device written in the server", "localhost:7624/CCD Simulator", "CCD Simulator", "no '/'"},
        {"port zero", "localhost:0", "CCD Simulator", "port"},
        {"space in host", "my host", "CCD Simulator", "host"},
        {"no device", "localhost:7624", "  ", "no device name"},
        {"device too long", "localhost", QString(64, 'x'), "longer than 63"},
    };
    for (const Case& c : cases) {
        CIndiCameraDialog dialog("localhost:7624", nullptr);
        const Fields fields = FieldsOf(dialog);
        fields.server->setText(c.server);
        fields.device->setEditText(c.device);
        // The dialog is shown first so that isVisible after OK tells whether it closed.
        dialog.show();
        PressOk(dialog);
        EXPECT_TRUE(dialog.isVisible()) << c.name;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.name;
        EXPECT_TRUE(fields.line->text().startsWith("INDI 카메라를 정할 수 없습니다: ")) << c.name;
        EXPECT_TRUE(fields.line->text().contains(c.says)) << c.name << ": " << fields.line->text().toStdString();
        EXPECT_EQ(dialog.Target(), IndiTarget{}) << c.name;
    }
}

TEST(IndiCameraDialogTest, CameraNamed_ClosesWithIt)
{
    CIndiCameraDialog dialog("localhost:7624", nullptr);
    const Fields fields = FieldsOf(dialog);
    fields.server->setText(" 192.168.1.20:7625 ");
    fields.device->setEditText("CCD Simulator ");
    dialog.show();
    PressOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Target(), (IndiTarget{"192.168.1.20", 7625, "CCD Simulator"}));
}

// A port that is not a number makes the search fail at once: the line gives the reason, the find
// button stays usable and the typed device is left as it was.
TEST(IndiCameraDialogTest, SearchOnAServerThatIsNoServer_ToldAndTheDeviceKept)
{
    CIndiCameraDialog dialog("localhost:7624", nullptr);
    const Fields fields = FieldsOf(dialog);
    fields.server->setText("localhost:76x4");
    fields.device->setEditText("My Cam");
    auto* find = dialog.findChild<QPushButton*>("find");
    find->click();
    EXPECT_TRUE(fields.line->text().startsWith("INDI 서버를 알 수 없습니다: ")) << fields.line->text().toStdString();
    EXPECT_TRUE(find->isEnabled());
    EXPECT_EQ(fields.device->currentText(), "My Cam");
}

}  // namespace
