#pragma once
// A dialog template as data: caption, size in dialog units, font, and the numbered
// controls in template order, which is also the tab order.
#include <string>
#include <vector>

enum class ControlKind {
    PushButton,
    DefPushButton,
    AutoRadioButton,
    Edit,
    Static,
    GroupBox,
    ComboBox,  // drop-down list with an editable field
    Icon,      // a static picture of the icon named by iconId
};

// Control styles that change what the control is or does.
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kStyleGroup = 1u << 0,       // starts a group (radio buttons)
    kStyleMultiline = 1u << 1,
    kStyleReadOnly = 1u << 2,
    kStyleNumber = 1u << 3,      // digits-only typing
    kStyleStaticEdge = 1u << 4,
    kStyleNoTabStop = 1u << 5,
    kStyleAutoHScroll = 1u << 6,
    kStyleBorder = 1u << 7,
    kStyleVScroll = 1u << 8,
};

// Window styles of the dialog itself.
enum DialogStyle : unsigned {
    kDialogNone = 0,
    kDialogSysMenu = 1u << 0,       // system menu and close box
    kDialogMinimizeBox = 1u << 1,
    kDialogMaximizeBox = 1u << 2,
    kDialogAppWindow = 1u << 3,     // own task-bar button
};

constexpr int IDC_STATIC = -1;

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = IDC_STATIC;
    std::string text;  // UTF-8; "\n" breaks a line
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    unsigned style = kStyleNone;
    std::vector<std::string> items;  // a combo box's initial items, in order
    int iconId = 0;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int cx = 0, cy = 0;  // dialog units
    std::string fontName;
    int pointSize = 9;
    unsigned style = kDialogSysMenu;
    std::vector<ControlTemplate> controls;
};
