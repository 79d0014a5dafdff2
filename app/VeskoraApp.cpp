#include "app/VeskoraApp.h"

#include "app/VeskoraDlg.h"

CVeskoraApp theApp;

bool CVeskoraApp::InitInstance()
{
    CVeskoraDlg dialog;
    dialog.DoModal();
    return false;
}
