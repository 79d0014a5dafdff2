#include "platform/dialog/Dialog.h"
#include "resources/Resources.h"
#include "tests/desktop/DesktopTool.h"

#include <QApplication>

#include <cstdio>

int PrintControlRects(int argc, char** argv, int templateId)
{
    // The font metrics that set the dialog units are those of the display the program
    // runs on, so this runs there too.
    QApplication application(argc, argv);
    const DialogTemplate& dialogTemplate = LoadDialogTemplate(templateId);
    const CDialog dialog(dialogTemplate);
    for (const ControlTemplate& control : dialogTemplate.controls) {
        if (control.id == IDC_STATIC)
            continue;
        const QRect rect = dialog.MapDialogRect(control.x, control.y, control.cx, control.cy);
        std::printf("%d %d %d %d %d\n", control.id, rect.x(), rect.y(), rect.width(),
                    rect.height());
    }
    return 0;
}
