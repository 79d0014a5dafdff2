#pragma once
// "이벤트 기록": every event the panel kept, with its time, newest at the bottom, and the
// day's file that holds them too. Escape closes it.
#include "app/EventHistory.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

class CEventHistoryWnd : public QWidget {
public:
    CEventHistoryWnd(const CEventHistory& history, QWidget* parent = nullptr);

    // One more event, at the bottom.
    void Append(const EventEntry& entry);
    QString Text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    const CEventHistory& m_history;
    QPlainTextEdit* m_lines = nullptr;
    QLabel* m_file = nullptr;
};
