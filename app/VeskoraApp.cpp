/*
 * The one global application object; InitInstance runs the panel until it closes.
 */
#include "app/VeskoraApp.h"

#include "app/VeskoraDlg.h"

#include <utility>

CVeskoraApp theApp;

bool CVeskoraApp::InitInstance(PanelOptions options)
{
    CVeskoraDlg dialog(std::move(options));
    // DoModal blocks here until the panel is closed.
    dialog.DoModal();
    return false;
}
