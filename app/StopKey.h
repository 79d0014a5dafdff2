#pragma once
// The STOP key, F2: free in every dialog of the panel (Escape closes the panel, Space and
// Return press buttons, the arrows move within the radio group).
#include <QKeySequence>

#include <functional>

class QWidget;

inline const QKeySequence kStopKey(Qt::Key_F2);

// Runs action when the STOP key is pressed anywhere in window, whichever control has focus.
void InstallStopKey(QWidget* window, std::function<void()> action);
