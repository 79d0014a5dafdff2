/*
 * A read-only, unwrapped list of the history's events, filled from Entries() when built and
 * extended by Append, with a selectable label naming the day's file.
 */
#include "app/EventHistoryWnd.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

QString EntryLine(const EventEntry& entry)
{
    return entry.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + entry.text;
}

}  // namespace

CEventHistoryWnd::CEventHistoryWnd(const CEventHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Window), m_history(history)
{
    setWindowTitle(QStringLiteral("이벤트 기록"));
    resize(520, 300);
    m_lines = new QPlainTextEdit(this);
    m_lines->setReadOnly(true);
    m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Capped at kKeptEntries lines, so the window drops its oldest lines as the history's deque
    // does.
    m_lines->setMaximumBlockCount(static_cast<int>(CEventHistory::kKeptEntries));
    m_file = new QLabel(this);
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_file->setText(QStringLiteral("파일: ") +
                    QDir::toNativeSeparators(history.FilePath(QDate::currentDate())));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lines, 1);
    layout->addWidget(m_file);
    for (const EventEntry& entry : history.Entries())
        m_lines->appendPlainText(EntryLine(entry));
}

void CEventHistoryWnd::Append(const EventEntry& entry)
{
    // The label follows the newest event's date, so after midnight it names the new day's file.
    m_file->setText(QStringLiteral("파일: ") + QDir::toNativeSeparators(m_history.FilePath(entry.time.date())));
    m_lines->appendPlainText(EntryLine(entry));
}

QString CEventHistoryWnd::Text() const
{
    return m_lines->toPlainText();
}

void CEventHistoryWnd::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window; every other key goes on to QWidget.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
