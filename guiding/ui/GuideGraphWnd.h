#pragma once
// "추적 그래프": the shifts of every tracked frame over the last 30 s, 2 min or 10 min
// up to now on the guide clock, with the +-3 px band where no correction is sent, each
// frame's command in its own colour, lost limbs, the start and end of tracking, each
// axis's RMS and the total over the span shown, and the command now in force, in pixels
// or, once calibration has measured the picture's scale, in arc-seconds. The shift
// scale follows the span's largest shift in fixed steps. It reads the guide record on a
// timer; the frame path never waits for it. It has a STOP button; Escape closes it.
#include "guiding/GuideRing.h"

#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class QChart;
class QComboBox;
class QLabel;
class QPushButton;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

class CGuideGraphWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 200;

    // The shift scales offered, pixels either side of zero.
    static constexpr double kScales[] = {1.0, 3.0, 10.0, 20.0};

    // now: the guide record's clock, so that a session that has ended scrolls away; without
    // it the newest sample is now.
    explicit CGuideGraphWnd(const CGuideRing& ring, QWidget* parent = nullptr,
                            std::function<double()> now = {});

    // The STOP button's action.
    void SetStopAction(std::function<void()> action) { m_stopAction = std::move(action); }
    // A text shown in place of the command in force while it is not empty (calibration's
    // progress).
    void SetNote(std::function<QString()> note) { m_note = std::move(note); }

    // Takes what the record gained and redraws; the timer calls it.
    void Refresh();
    // The span shown: 0 for 30 s, 1 for 2 min, 2 for 10 min.
    void ChooseSpan(int index);
    double SpanSeconds() const;
    // The picture's scale in arc-seconds per pixel; 0 (unknown) leaves only pixels.
    void SetImageScale(double arcSecondsPerPixel);
    // The unit shown: 0 for px, 1 for arc-seconds.
    void ChooseUnit(int index);
    // The shift scale now shown, in the unit shown.
    double ShiftScale() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Redraw();
    double UnitFactor() const;
    QScatterSeries* AddMarks(const QString& name, const QColor& colour, double size, bool square);

    const CGuideRing& m_ring;
    std::function<double()> m_now;
    std::function<void()> m_stopAction;
    std::function<QString()> m_note;
    std::uint64_t m_next = 0;
    std::deque<GuideSample> m_samples;  // the last ten minutes at most
    QTimer m_refreshTimer;

    QComboBox* m_span = nullptr;
    QComboBox* m_unit = nullptr;
    double m_imageScale = 0.0;
    QLabel* m_rms = nullptr;
    QLabel* m_command = nullptr;
    QPushButton* m_stop = nullptr;
    QChart* m_chart = nullptr;
    QValueAxis* m_timeAxis = nullptr;
    QValueAxis* m_shiftAxis = nullptr;
    QLineSeries* m_bandTop = nullptr;
    QLineSeries* m_bandBottom = nullptr;
    QLineSeries* m_shiftW = nullptr;
    QLineSeries* m_shiftH = nullptr;
    QScatterSeries* m_commandMarks[5] = {};  // in MotionCommand order
    QScatterSeries* m_lostMarks = nullptr;
    QScatterSeries* m_startMarks = nullptr;
    QScatterSeries* m_endMarks = nullptr;
};
