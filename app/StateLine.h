#pragma once
// The state line in the webcam view's strip below the picture: the panel's state in one
// line that stays (the status log is rewritten by every box reply). A click opens the
// event history.
#include "app/StateLineText.h"

#include <QLabel>
#include <QTimer>

#include <functional>

class CStateLine : public QLabel {
public:
    static constexpr int kRefreshMs = 250;

    // Placed in view below its picture area of pictureHeight rows; status is asked on
    // every refresh, onClick runs on a left click.
    CStateLine(QWidget* view, int pictureHeight, std::function<PanelStatus()> status,
               std::function<void()> onClick);

    void Refresh();
    // The whole line, before it is cut to the width.
    const QString& FullText() const { return m_fullText; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowFitted();

    std::function<PanelStatus()> m_status;
    std::function<void()> m_onClick;
    QString m_fullText;
    StateTone m_tone = StateTone::Quiet;
    QTimer m_refreshTimer;
};
