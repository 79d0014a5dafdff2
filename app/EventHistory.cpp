/*
 * Keeps events in a bounded deque, appends each to a per-day text file, then calls the listener.
 * Write reopens the file when an event's day changes. A failed open, write or flush stops writing
 * until the next day's file, and TakeFileFailure reports it once.
 */
#include "app/EventHistory.h"

#include <QDir>
#include <QRegularExpression>

CEventHistory::CEventHistory(QString folder) : m_folder(std::move(folder)) {}

QString CEventHistory::FilePath(const QDate& day) const
{
    return QDir(m_folder).filePath(QStringLiteral("Veskora_Events_%1.txt")
                                       .arg(day.toString(QStringLiteral("yyyy-MM-dd"))));
}

void CEventHistory::Add(const QString& text, const QDateTime& when)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]+"));
    // Runs of CR and LF count as one break and empty pieces are dropped, so "\r\nA" makes one
    // event, A.
    for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        m_entries.push_back(EventEntry{when, line});
        // Once the count passes kKeptEntries the oldest goes, so the deque never holds more than
        // 5000.
        if (m_entries.size() > kKeptEntries)
            m_entries.pop_front();
        Write(m_entries.back());
        if (m_listener)
            m_listener(m_entries.back());
    }
}

// The file stays open for the day and each event is flushed, so a killed program has
// lost none of them.
void CEventHistory::Write(const EventEntry& entry)
{
    const QDate day = entry.time.date();
    // The first event (m_fileDay starts null) or a new day reopens the file and resets both flags,
    // so each file's failure is told anew.
    if (day != m_fileDay) {
        m_file.close();
        m_fileDay = day;
        m_fileFailed = false;
        m_failureTold = false;
        QDir().mkpath(m_folder);
        m_file.setFileName(FilePath(day));
        m_fileFailed = !m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    if (m_fileFailed)
        return;
    const QByteArray line = (entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                             QStringLiteral("  ") + entry.text + QLatin1Char('\n'))
                                .toUtf8();
    m_fileFailed = m_file.write(line) != line.size() || !m_file.flush();
}

QString CEventHistory::TakeFileFailure()
{
    if (!m_fileFailed || m_failureTold)
        return {};
    m_failureTold = true;
    return QStringLiteral("이벤트 기록 파일을 쓸 수 없습니다: %1 (%2)")
        .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
}
