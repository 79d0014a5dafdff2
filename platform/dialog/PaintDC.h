#pragma once
// Painting inside OnPaint: create one on the stack in OnPaint (never elsewhere) and
// draw with it; it paints on the dialog's client area.
#include "platform/dialog/Window.h"

#include <memory>

class CWnd;
class QPainter;

class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    // Draws the icon at its system size (SM_CXICON x SM_CYICON), top left at (x, y).
    void DrawIcon(int x, int y, HICON icon);

private:
    std::unique_ptr<QPainter> m_painter;
};
