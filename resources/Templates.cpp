// The dialog templates, control by control in template order (also the tab order);
// positions and sizes in dialog units.
#include "resources/Templates.h"

#include "platform/dialog/WinTypes.h"
#include "resources/Resource.h"

namespace {

using K = ControlKind;

// Builds one control with the fields in ControlTemplate's order. Style defaults to kStyleNone and
// items to an empty list, and only the combo boxes below pass items.
ControlTemplate C(K kind, int id, std::string text, int x, int y, int cx, int cy,
                  unsigned style = kStyleNone, std::vector<std::string> items = {})
{
    // The trailing 0 is the icon number, meaning none; AboutBox sets it afterwards on its one icon
    // control.
    return ControlTemplate{kind, id, std::move(text), x, y, cx, cy, style, std::move(items), 0};
}

DialogTemplate AboutBox()
{
    // An icon control has no text; iconId picks the picture, here the program icon that
    // Resources.cpp registers under IDR_MAINFRAME.
    ControlTemplate icon = C(K::Icon, IDC_STATIC, "", 11, 17, 20, 20);
    icon.iconId = IDR_MAINFRAME;
    // The id, caption, width 235 and height 143, font and point size and frame flags come first,
    // then the controls. The OK button comes last with kStyleGroup, which starts a new group after
    // the statics.
    return {IDD_ABOUTBOX, "Veskora 정보", 235, 143, "굴림", 9, kDialogSysMenu,
            {
                icon,
                C(K::Static, IDC_STATIC, "Veskora 버전 1.5", 40, 17, 119, 8),
                C(K::Static, IDC_STATIC, "태양 망원경 제어 프로그램", 40, 30, 119, 8),
                C(K::DefPushButton, IDOK, "확인", 178, 7, 50, 14, kStyleGroup),
            }};
}

DialogTemplate ControlPanel()
{
    // Used by the reset and screen buttons: a static edge and no tab stop. The start/stop toggle
    // at the end keeps its tab stop and takes only the edge.
    const unsigned buttonLook = kStyleNoTabStop | kStyleStaticEdge;
    // Of all six templates, only this one adds kDialogAppWindow to the system menu flag. The exit
    // button is listed first, so tabbing starts on it, though connect is the default button.
    return {IDD_VESKORA_DIALOG, "Telescope ControlBox", 170, 255, "굴림", 9,
            kDialogSysMenu | kDialogAppWindow,
            {
                C(K::PushButton, IDCANCEL, "종료", 6, 35, 56, 14),
                C(K::Static, IDC_STATIC, "태양 망원경 제어 프로그램", 7, 8, 124, 8),
                C(K::DefPushButton, IDC_CONNECT, "RS232 연결", 6, 18, 56, 14),
                C(K::PushButton, IDC_DISCONNECT, "RS232 연결끊기", 6, 52, 56, 14),
                C(K::PushButton, IDC_COMM_SETTING, "RS232 통신설정", 6, 69, 56, 14),
                C(K::Edit, IDC_STATUS, "", 67, 22, 96, 80,
                  kStyleMultiline | kStyleReadOnly | kStyleNumber | kStyleStaticEdge),
                C(K::PushButton, IDC_DEC_PLUS, "DEC+", 40, 184, 31, 32),
                C(K::PushButton, IDC_DEC_MINUS, "DEC-", 40, 217, 30, 31),
                C(K::PushButton, IDC_RA_PLUS, "RA+", 72, 199, 30, 34),
                C(K::PushButton, IDC_RA_MINUS, "RA-", 7, 199, 32, 33),
                C(K::AutoRadioButton, IDC_SLEW, "Slew", 118, 197, 32, 8, kStyleGroup),
                C(K::AutoRadioButton, IDC_MOUSE, "Mouse", 119, 209, 38, 8),
                C(K::Edit, IDC_RA_TEXT, "", 85, 116, 54, 12, kStyleReadOnly | kStyleBorder),
                C(K::Edit, IDC_DEC_TEXT, "", 85, 128, 55, 12, kStyleReadOnly | kStyleBorder),
                C(K::PushButton, IDC_PROGRAM_INFO, "프로그램 정보", 6, 120, 56, 14),
                C(K::PushButton, IDC_POSITION_SETTING, "RA DEC 세팅", 6, 86, 56, 14),
                C(K::Static, IDC_STATIC, "RA", 69, 116, 10, 8),
                C(K::Static, IDC_STATIC, "DEC", 69, 128, 15, 8),
                C(K::PushButton, IDC_TRACK_RESET, "추적점RST", 94, 164, 37, 14, buttonLook),
                C(K::PushButton, IDC_SCREEN_SETTING, "화면설정", 132, 164, 30, 14, buttonLook),
                C(K::Edit, IDC_TRACK_SHIFT, "", 70, 152, 81, 12,
                  kStyleReadOnly | kStyleNoTabStop | kStyleBorder),
                C(K::Static, IDC_STATIC, "추적점이동량", 69, 142, 42, 8),
                C(K::GroupBox, IDC_STATIC, "망원경 좌표관련정보", 63, 105, 100, 76),
                C(K::PushButton, IDC_COMMAND_SETTING, "RS232전송메시지", 6, 103, 56, 14),
                C(K::PushButton, IDC_TRACK_TOGGLE, "추적시작", 64, 164, 30, 14, kStyleStaticEdge),
            }};
}

DialogTemplate WebCamView()
{
    // The control list is empty: this template gives only a 183 by 160 frame in its own font.
    return {IDD_WEBCAM, "Dialog", 183, 160, "MS Sans Serif", 8, kDialogSysMenu, {}};
}

DialogTemplate CommunicationSettings()
{
    // Both combo boxes take a vertical scroll bar; their items are plain texts, four ports and six
    // baud rates.
    const unsigned list = kStyleVScroll;
    // A 187 by 60 dialog in the "System" font at size 10, as the two other settings dialogs are.
    return {IDD_SETUP, "통신설정창", 187, 60, "System", 10, kDialogSysMenu,
            {
                C(K::DefPushButton, IDOK, "OK", 137, 7, 43, 9),
                C(K::PushButton, IDCANCEL, "Cancel", 137, 18, 43, 9),
                C(K::ComboBox, IDC_PORT_LIST, "", 26, 16, 48, 48, list,
                  {"COM1", "COM2", "COM3", "COM4"}),
                C(K::Static, IDC_STATIC, "COMPORT", 26, 8, 35, 8),
                C(K::Static, IDC_STATIC, "BAUDRATE", 26, 30, 38, 8),
                C(K::ComboBox, IDC_BAUD_LIST, "", 26, 38, 48, 47, list,
                  {"1200", "2400", "4800", "9600", "14400", "19200"}),
            }};
}

DialogTemplate PositionSettings()
{
    // Bordered edits that scroll sideways when their text outgrows the 20-unit width.
    const unsigned edit = kStyleBorder | kStyleAutoHScroll;
    // The seconds edit (y 42) is listed before the minutes edit (y 29) for both RA and DEC. Tab
    // order therefore goes hours, seconds, minutes, not top to bottom. The speed list doubles from
    // 1X to 16X.
    return {IDD_POSITION_SETTING, "RA DEC 세팅 창", 196, 92, "System", 10, kDialogSysMenu,
            {
                C(K::DefPushButton, IDOK, "OK", 145, 7, 44, 9),
                C(K::PushButton, IDCANCEL, "Cancel", 145, 17, 44, 9),
                C(K::Edit, IDC_RA_HOURS, "", 48, 16, 20, 12, edit),
                C(K::Static, IDC_STATIC, "RA", 15, 9, 10, 8),
                C(K::Static, IDC_STATIC, "Hour", 30, 18, 17, 8),
                C(K::Static, IDC_STATIC, "Minute", 24, 31, 23, 8),
                C(K::Static, IDC_STATIC, "Second", 22, 44, 25, 8),
                C(K::Edit, IDC_RA_SECONDS, "", 48, 42, 20, 12, edit),
                C(K::Edit, IDC_RA_MINUTES, "", 48, 29, 20, 12, edit),
                C(K::Static, IDC_STATIC, "DEC", 75, 9, 15, 8),
                C(K::Edit, IDC_DEC_DEGREES, "", 112, 15, 20, 12, edit),
                C(K::Static, IDC_STATIC, "Degree", 86, 17, 25, 8),
                C(K::Static, IDC_STATIC, "Minute", 88, 30, 23, 8),
                C(K::Static, IDC_STATIC, "Second", 86, 43, 25, 8),
                C(K::Edit, IDC_DEC_SECONDS, "", 112, 41, 20, 12, edit),
                C(K::Edit, IDC_DEC_MINUTES, "", 112, 28, 20, 12, edit),
                C(K::Static, IDC_STATIC, "Speed", 13, 57, 22, 8),
                C(K::ComboBox, IDC_SPEED_LIST, "", 38, 57, 48, 51, kStyleVScroll,
                  {"1X", "2X", "4X", "8X", "16X"}),
            }};
}

DialogTemplate CommandCharacters()
{
    // The same edit look as the position dialog, 40 units wide here.
    const unsigned edit = kStyleBorder | kStyleAutoHScroll;
    // The edits stand 12 units apart, at y 36, 48, 60, 72 and 84. Each label sits about 2 units
    // lower than its edit, except the first. STOP's label and edit come last, after the four axis
    // edits.
    return {IDD_RS232_SETTING, "RS232 전송메시지 세팅", 171, 103, "System", 10, kDialogSysMenu,
            {
                C(K::DefPushButton, IDOK, "OK", 120, 8, 44, 9),
                C(K::PushButton, IDCANCEL, "Cancel", 120, 19, 44, 9),
                C(K::Static, IDC_STATIC, "DEC+('U')", 20, 36, 32, 8),
                C(K::Static, IDC_STATIC, "DEC- ('D')", 20, 50, 32, 8),
                C(K::Static, IDC_STATIC, "RA+  ('R')", 21, 62, 31, 8),
                C(K::Static, IDC_STATIC, "RA-   ('L')", 22, 74, 30, 8),
                C(K::Static, IDC_STATIC,
                  "RS232포트로버튼을 눌렀을 때 전송할 메시지를 입력하세요.\n (괄호안의 값이 기본값)",
                  10, 9, 107, 25),
                C(K::Edit, IDC_CMD_DEC_PLUS, "", 54, 36, 40, 12, edit),
                C(K::Edit, IDC_CMD_DEC_MINUS, "", 54, 48, 40, 12, edit),
                C(K::Edit, IDC_CMD_RA_PLUS, "", 54, 60, 40, 12, edit),
                C(K::Edit, IDC_CMD_RA_MINUS, "", 54, 72, 40, 12, edit),
                C(K::Static, IDC_STATIC, "STOP('S')", 21, 86, 32, 8),
                C(K::Edit, IDC_CMD_STOP, "", 54, 84, 40, 12, edit),
            }};
}

}  // namespace

const std::vector<DialogTemplate>& AllDialogTemplates()
{
    // A function-local static is built once, on the first call, and C++ makes that start-up
    // thread-safe. The references handed out stay valid until the program ends.
    static const std::vector<DialogTemplate> templates = {
        AboutBox(), ControlPanel(), WebCamView(), CommunicationSettings(), PositionSettings(),
        CommandCharacters(),
    };
    // The six template ids all differ, so a search by id, as LoadDialogTemplate does, finds at
    // most one.
    return templates;
}
