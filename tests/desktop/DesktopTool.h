#pragma once
// What the desktop scripts need beyond xdotool and ImageMagick: where a template's
// controls lie on the screen, the close box as a window manager presses it, and a
// serial line whose far end the script holds.

// Prints "id left top width height" for every numbered control of the template: its
// rectangle in the dialog's client pixels, laid out as the program lays it out.
int PrintControlRects(int argc, char** argv, int templateId);

// Asks the window to close the way a window manager does when its close box is
// pressed (WM_DELETE_WINDOW).
int CloseWindow(unsigned long window);
// 0 while the window is shown on the screen, 1 once it is hidden or gone.
int WindowShown(unsigned long window);

// Opens a pseudo-terminal, prints the device the program is to open, then appends every
// byte the program writes to recordPath until terminated.
int RecordLine(const char* recordPath);
