#pragma once
// The About box: the program's name and version; it only closes.
#include "platform/dialog/Dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
