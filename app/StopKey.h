#pragma once
// The STOP key, F2: free in every window of the program (Escape closes a window, Space
// and Return press buttons, the arrows move within the radio group).
#include <QKeySequence>

#include <functional>

class QObject;

inline const QKeySequence kStopKey(Qt::Key_F2);

// Runs action when the STOP key is pressed in any window of the program, whichever window
// or control has focus: the panel, the webcam view, the graph, settings windows and boxes.
// Held down, it acts once. It works as long as owner exists.
void InstallStopKey(QObject* owner, std::function<void()> action);
