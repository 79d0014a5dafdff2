// The window requests that xdotool lacks.
#include "tests/desktop/DesktopTool.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace {

// A window that is already gone is an answer here, not a fault.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

Display* OpenDisplay()
{
    // A null name makes Xlib use the DISPLAY environment variable.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        std::fprintf(stderr, "veskora_desktop_tool: no display\n");
    else
        XSetErrorHandler(IgnoreError);
    return display;
}

}  // namespace

int CloseWindow(unsigned long window)
{
    Display* display = OpenDisplay();
    if (!display)
        return 1;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // XSync sends the event and waits for the server, so any error reaches the handler before the
    // display closes.
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? 0 : 1;
}

int WindowShown(unsigned long window)
{
    Display* display = OpenDisplay();
    if (!display)
        return 1;
    XWindowAttributes attributes{};
    // For a window that is gone, the attribute request fails and the window counts as hidden.
    // IsViewable also needs every ancestor mapped.
    const bool shown = XGetWindowAttributes(display, window, &attributes) &&
                       attributes.map_state == IsViewable;
    XCloseDisplay(display);
    return shown ? 0 : 1;
}
