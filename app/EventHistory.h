#pragma once
// What the operator must not miss, kept where a box reply cannot wipe it: every line the
// panel itself writes to the status log and every box's text, with its time, in memory
// for the history window and the state line, and in a plain-text file per day beside
// the guide logs.
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>

struct EventEntry {
    QDateTime time;
    QString text;
};

class CEventHistory {
public:
    // A long night's worth; the file keeps everything.
    static constexpr std::size_t kKeptEntries = 5000;

    // The daily files go into folder, made on the first event.
    explicit CEventHistory(QString folder);

    // Each non-empty line of text becomes one event at when (a status-log line's leading
    // line break makes none).
    void Add(const QString& text, const QDateTime& when = QDateTime::currentDateTime());

    const std::deque<EventEntry>& Entries() const { return m_entries; }
    // The day's file: Veskora_Events_<yyyy-MM-dd>.txt in the folder.
    QString FilePath(const QDate& day) const;

    // Why the day's file cannot take events, once per file; empty when all is well or
    // already told.
    QString TakeFileFailure();

    // Called with every event added: the history window and the state line follow.
    void SetListener(std::function<void(const EventEntry&)> listener) { m_listener = std::move(listener); }

private:
    void Write(const EventEntry& entry);

    QString m_folder;
    std::deque<EventEntry> m_entries;
    QFile m_file;
    QDate m_fileDay;
    bool m_fileFailed = false;
    bool m_failureTold = false;
    std::function<void(const EventEntry&)> m_listener;
};
