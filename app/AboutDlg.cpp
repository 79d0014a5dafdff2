/*
 * Builds the About box from the IDD_ABOUTBOX template, with no parent window.
 */
#include "app/AboutDlg.h"

#include "resources/Resource.h"
#include "resources/Resources.h"

CAboutDlg::CAboutDlg() : CDialog(LoadDialogTemplate(IDD_ABOUTBOX), nullptr) {}
