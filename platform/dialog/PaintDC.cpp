/*
 * Opens a QPainter on the window's widget for this object's lifetime; with no window or no widget
 * there is no painter, and DrawIcon then draws nothing.
 */
#include "platform/dialog/PaintDC.h"

#include "platform/dialog/Dialog.h"
#include "platform/dialog/QtHandles.h"

#include <QPainter>

CPaintDC::CPaintDC(CWnd* window)
{
    if (QWidget* widget = window ? window->GetWidget() : nullptr)
        m_painter = std::make_unique<QPainter>(widget);
}

CPaintDC::~CPaintDC() = default;

void CPaintDC::DrawIcon(int x, int y, HICON icon)
{
    if (m_painter && m_painter->isActive())
        IconFromHandle(icon).paint(m_painter.get(), QRect(x, y, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
}
