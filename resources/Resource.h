/*
 * Fixes the numbers by which Templates.cpp finds each dialog and control and Resources.cpp finds
 * the about string and the program icon. Control numbers need to differ only within one dialog, so
 * some numbers are used again in another dialog.
 */
#pragma once
// Resource numbers: dialog templates, strings, icons and control ids.

// Dialog templates
constexpr int IDD_ABOUTBOX = 100;
// The control panel's template, built by ControlPanel() in Templates.cpp.
constexpr int IDD_VESKORA_DIALOG = 102;
constexpr int IDD_WEBCAM = 103;
constexpr int IDD_SETUP = 129;
constexpr int IDD_POSITION_SETTING = 131;
constexpr int IDD_RS232_SETTING = 133;

// Strings and icons
constexpr int IDS_ABOUTBOX = 101;
// The number under which Resources.cpp registers the drawn program icon; the about box's icon
// control names it too.
constexpr int IDR_MAINFRAME = 128;
// Each menu number is a multiple of 0x10, so its low four bits are clear.
constexpr int IDM_ABOUTBOX = 0x0010;
constexpr int IDM_CALIBRATE = 0x0020;
constexpr int IDM_GUIDEGRAPH = 0x0030;
constexpr int IDM_RECORD = 0x0040;
constexpr int IDM_TRACKSETTINGS = 0x0050;
constexpr int IDM_HISTORY = 0x0060;
constexpr int IDM_MOUNTSETTINGS = 0x0070;

// Main control panel
constexpr int IDC_CONNECT = 1000;
// Panel numbers run from 1000 with gaps; 1013 and 1022 to 1027 belong to the position dialog.
constexpr int IDC_DISCONNECT = 1001;
constexpr int IDC_COMM_SETTING = 1002;
constexpr int IDC_PROGRAM_INFO = 1003;
constexpr int IDC_STATUS = 1004;
constexpr int IDC_DEC_PLUS = 1005;
constexpr int IDC_DEC_MINUS = 1006;
constexpr int IDC_RA_PLUS = 1007;
constexpr int IDC_RA_MINUS = 1008;
constexpr int IDC_POSITION_SETTING = 1009;
constexpr int IDC_COMMAND_SETTING = 1010;
constexpr int IDC_SLEW = 1017;
constexpr int IDC_MOUSE = 1018;
constexpr int IDC_RA_TEXT = 1020;
constexpr int IDC_DEC_TEXT = 1021;
constexpr int IDC_TRACK_RESET = 1029;
constexpr int IDC_SCREEN_SETTING = 1030;
constexpr int IDC_TRACK_SHIFT = 1032;
// 1034 is also IDC_CMD_DEC_MINUS, which lives in the command characters dialog, not the panel.
constexpr int IDC_TRACK_TOGGLE = 1034;

// Sky position and speed dialog
constexpr int IDC_SPEED_LIST = 1013;
// The numbers do not follow hours, minutes, seconds: seconds is 1023 and minutes 1024.
constexpr int IDC_RA_HOURS = 1022;
constexpr int IDC_RA_SECONDS = 1023;
constexpr int IDC_RA_MINUTES = 1024;
constexpr int IDC_DEC_DEGREES = 1025;
constexpr int IDC_DEC_SECONDS = 1026;
constexpr int IDC_DEC_MINUTES = 1027;

// Communication settings dialog
constexpr int IDC_PORT_LIST = 1013;
constexpr int IDC_BAUD_LIST = 1014;

// Command characters dialog
constexpr int IDC_CMD_DEC_PLUS = 1033;
// Shares 1034 with IDC_TRACK_TOGGLE on the main panel.
constexpr int IDC_CMD_DEC_MINUS = 1034;
constexpr int IDC_CMD_RA_PLUS = 1035;
constexpr int IDC_CMD_RA_MINUS = 1036;
constexpr int IDC_CMD_STOP = 1037;

// Webcam view
constexpr int IDC_CAPTURE_WINDOW = 10024;
