/*
 * A label that asks a status callback every kRefreshMs for the panel's state. It takes its
 * background from StateLineTone and its text from StateLineText, cuts that text to its own width,
 * and runs a callback on a left click. The style sheet and the text are set only when they change.
 */
#include "app/StateLine.h"

#include <QMouseEvent>

namespace {

QString StyleFor(StateTone tone)
{
    // Quiet, and any tone not listed, falls through to the grey style.
    switch (tone) {
    case StateTone::Active:
        return QStringLiteral("QLabel { background: #d8f0d8; color: black; padding-left: 3px; }");
    case StateTone::Alarm:
        return QStringLiteral("QLabel { background: #f4c0c0; color: black; padding-left: 3px; }");
    case StateTone::Quiet:
        break;
    }
    return QStringLiteral("QLabel { background: #e8e8e8; color: black; padding-left: 3px; }");
}

}  // namespace

CStateLine::CStateLine(QWidget* view, int pictureHeight, std::function<PanelStatus()> status,
                       std::function<void()> onClick)
    : QLabel(view), m_status(std::move(status)), m_onClick(std::move(onClick))
{
    setObjectName(QStringLiteral("stateLine"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
    // Fills the strip from row pictureHeight down to the bottom of the view, across the view's
    // full width.
    setGeometry(0, pictureHeight, view->width(), view->height() - pictureHeight);
    setStyleSheet(StyleFor(m_tone));
    QObject::connect(&m_refreshTimer, &QTimer::timeout, this, [this] { Refresh(); });
    m_refreshTimer.start(kRefreshMs);
    // Refreshes at once, so the line is not empty for the first 250 ms.
    Refresh();
    show();
}

void CStateLine::Refresh()
{
    const PanelStatus status = m_status();
    const StateTone tone = StateLineTone(status);
    if (tone != m_tone) {
        m_tone = tone;
        setStyleSheet(StyleFor(tone));
    }
    const QString text = StateLineText(status);
    // An unchanged status leaves the label, its tooltip and its elision alone.
    if (text == m_fullText)
        return;
    m_fullText = text;
    setToolTip(text);
    ShowFitted();
}

void CStateLine::ShowFitted()
{
    const int room = contentsRect().width() - 3;
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, room));
}

void CStateLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Each resize cuts the text again from m_fullText, so a line that grows wider gets back words
    // it had lost.
    ShowFitted();
}

void CStateLine::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_onClick)
        m_onClick();
    QLabel::mousePressEvent(event);
}
