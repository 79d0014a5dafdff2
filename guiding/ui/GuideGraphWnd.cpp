/*
 * Shows the guide record as a live chart. A timer calls Refresh every kRefreshMs, which appends
 * whatever the ring yields to m_samples, trims it to ten minutes and calls Redraw. Redraw rebuilds
 * every series from that deque each time, so the span and unit boxes only need a redraw. Marks are
 * first placed at lanes given as fractions of the shift scale. Once the scale is chosen from the
 * largest shift, they are multiplied by scale and unit. SetImageScale decides whether the
 * arc-second unit can be chosen.
 */
#include "guiding/ui/GuideGraphWnd.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStandardItemModel>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Indexed like the span box's items 30초, 2분 and 10분. kSpans[2] also bounds how long samples are
// kept.
constexpr double kSpans[] = {30.0, 120.0, 600.0};
// In pixels; Redraw multiplies it by the unit factor.
constexpr double kBand = 3.0;
// The marks sit in lanes near the top and the bottom of the scale, as parts of it: STOP
// on its own lane so that it never hides a correction.
constexpr double kStopLane = 0.95;
constexpr double kCorrectionLane = 0.88;
constexpr double kMarkerLane = -0.9;

// An RMS of pixel shifts in the unit shown; "—" with no frame to measure.
QString RmsText(double sum, int count, double unit, const QString& unitName)
{
    // sum is a sum of squares. A sum of 8 over 2 frames at unit 1 gives "2.00 px".
    return count > 0 ? QStringLiteral("%1%2").arg(std::sqrt(sum / count) * unit, 0, 'f', 2).arg(unitName)
                     : QStringLiteral("—");
}

// Stop falls through to the final return, so any value other than the four moves is named STOP.
const char* CommandName(MotionCommand command)
{
    switch (command) {
    case MotionCommand::RaPlus:
        return "RA+";
    case MotionCommand::RaMinus:
        return "RA−";
    case MotionCommand::DecPlus:
        return "DEC+";
    case MotionCommand::DecMinus:
        return "DEC−";
    case MotionCommand::Stop:
        break;
    }
    return "STOP";
}

// Stop falls through to the grey returned at the end.
QColor CommandColour(MotionCommand command)
{
    switch (command) {
    // None of them the RA line's red or the DEC line's blue.
    case MotionCommand::RaPlus:
        return QColor(255, 140, 0);
    case MotionCommand::RaMinus:
        return QColor(150, 100, 20);
    case MotionCommand::DecPlus:
        return QColor(0, 170, 150);
    case MotionCommand::DecMinus:
        return QColor(150, 60, 200);
    case MotionCommand::Stop:
        break;
    }
    return QColor(130, 130, 130);
}

}  // namespace

// The constructor builds the controls, the chart and its series, connects them and starts the
// timer. SetImageScale(0.0) then disables the arc-second item and forces px, and Refresh fills the
// chart at once.
CGuideGraphWnd::CGuideGraphWnd(const CGuideRing& ring, QWidget* parent, std::function<double()> now)
    : QWidget(parent, Qt::Window), m_ring(ring), m_now(std::move(now))
{
    setWindowTitle(QStringLiteral("추적 그래프"));
    resize(900, 460);

    m_span = new QComboBox(this);
    m_span->addItems({QStringLiteral("30초"), QStringLiteral("2분"), QStringLiteral("10분")});
    m_unit = new QComboBox(this);
    m_unit->addItems({QStringLiteral("px"), QStringLiteral("″")});
    m_rms = new QLabel(this);
    m_command = new QLabel(this);
    m_stop = new QPushButton(QStringLiteral("STOP (F2)"), this);
    m_stop->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #c02020; font-weight: bold; "
                                         "padding: 4px 12px; }"));
    // The figures give way to a narrow window; the span and STOP stay whole.
    m_rms->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* top = new QHBoxLayout;
    top->addWidget(m_span);
    top->addWidget(m_unit);
    top->addWidget(m_rms, 1);
    top->addWidget(m_stop);

    m_chart = new QChart;
    m_timeAxis = new QValueAxis;
    m_timeAxis->setTitleText(QStringLiteral("초 (지금 = 0)"));
    m_shiftAxis = new QValueAxis;
    // Starts at ±3 px until the first Redraw picks a scale.
    m_shiftAxis->setRange(-kScales[1], kScales[1]);
    m_shiftAxis->setTitleText(QStringLiteral("px"));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_shiftAxis, Qt::AlignLeft);

    // The band is the area between these two lines, which are given their points in Redraw.
    m_bandTop = new QLineSeries(m_chart);
    m_bandBottom = new QLineSeries(m_chart);
    auto* band = new QAreaSeries(m_bandTop, m_bandBottom);
    band->setName(QStringLiteral("±3 px"));
    band->setColor(QColor(120, 200, 120, 70));
    band->setBorderColor(QColor(120, 200, 120, 140));
    m_chart->addSeries(band);

    m_shiftW = new QLineSeries;
    m_shiftW->setName(QStringLiteral("RA"));
    m_shiftW->setColor(QColor(210, 30, 30));
    m_shiftH = new QLineSeries;
    m_shiftH->setName(QStringLiteral("DEC"));
    m_shiftH->setColor(QColor(30, 60, 210));
    m_chart->addSeries(m_shiftW);
    m_chart->addSeries(m_shiftH);
    for (MotionCommand command : {MotionCommand::RaPlus, MotionCommand::RaMinus,
                                  MotionCommand::DecPlus, MotionCommand::DecMinus,
                                  MotionCommand::Stop}) {
        // Each command's series is stored at its integer value, the same index Redraw uses for
        // commands[].
        m_commandMarks[static_cast<int>(command)] =
            AddMarks(QString::fromUtf8(CommandName(command)), CommandColour(command), 7.0, true);
    }
    m_lostMarks = AddMarks(QStringLiteral("림 놓침"), Qt::black, 11.0, false);
    m_startMarks = AddMarks(QStringLiteral("시작"), QColor(0, 150, 0), 14.0, false);
    m_endMarks = AddMarks(QStringLiteral("끝"), QColor(150, 0, 150), 14.0, false);
    // Every series, the band included, is attached to both axes. This must follow the last
    // addSeries or later series would be left unattached.
    for (QAbstractSeries* series : m_chart->series()) {
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_shiftAxis);
    }
    // One name under another: a row of eleven would lose its names in a narrow window.
    m_chart->legend()->setAlignment(Qt::AlignRight);

    auto* view = new QChartView(m_chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_command);
    layout->addWidget(view, 1);

    // Changing the span or unit only redraws; the samples already held are reused.
    connect(m_span, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_stopAction)
            m_stopAction();
    });
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { Refresh(); });
    m_refreshTimer.start(kRefreshMs);
    // Disables the arc-second item and draws the empty chart.
    SetImageScale(0.0);
    Refresh();
}

QScatterSeries* CGuideGraphWnd::AddMarks(const QString& name, const QColor& colour, double size,
                                         bool square)
{
    auto* marks = new QScatterSeries;
    marks->setName(name);
    marks->setColor(colour);
    marks->setBorderColor(colour);
    marks->setMarkerSize(size);
    marks->setMarkerShape(square ? QScatterSeries::MarkerShapeRectangle
                                 : QScatterSeries::MarkerShapeCircle);
    m_chart->addSeries(marks);
    return marks;
}

void CGuideGraphWnd::ChooseSpan(int index)
{
    m_span->setCurrentIndex(index);
}

double CGuideGraphWnd::SpanSeconds() const
{
    // currentIndex is −1 when nothing is selected; that case is treated as 30 s.
    return kSpans[m_span->currentIndex() < 0 ? 0 : m_span->currentIndex()];
}

void CGuideGraphWnd::SetImageScale(double arcSecondsPerPixel)
{
    // Any non-positive scale counts as unknown.
    m_imageScale = arcSecondsPerPixel > 0.0 ? arcSecondsPerPixel : 0.0;
    // Arc-seconds only once a calibration has measured the scale.
    if (auto* items = qobject_cast<QStandardItemModel*>(m_unit->model()))
        items->item(1)->setEnabled(m_imageScale > 0.0);
    // Switches back to px when the scale becomes unknown.
    if (m_imageScale <= 0.0)
        m_unit->setCurrentIndex(0);
    Redraw();
}

void CGuideGraphWnd::ChooseUnit(int index)
{
    // Arc-seconds are refused until a scale is known; px is always accepted.
    if (index == 0 || m_imageScale > 0.0)
        m_unit->setCurrentIndex(index);
}

double CGuideGraphWnd::UnitFactor() const
{
    // Multiplies pixels. At 1.8″/px a 5 px shift is drawn at 9″.
    return m_unit->currentIndex() == 1 ? m_imageScale : 1.0;
}

double CGuideGraphWnd::ShiftScale() const
{
    // Redraw sets the range to scale × unit, so this is already in the unit shown.
    return m_shiftAxis->max();
}

void CGuideGraphWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CGuideGraphWnd::Refresh()
{
    // m_next is the ring position handed to ReadFrom. Each sample it yields is appended in order.
    m_ring.ReadFrom(m_next, [this](const GuideSample& sample) { m_samples.push_back(sample); });
    // Keeps at most ten minutes, measured from the oldest to the newest sample, so the longest
    // span always has its data.
    while (!m_samples.empty() && m_samples.back().time - m_samples.front().time > kSpans[2])
        m_samples.pop_front();
    Redraw();
}

void CGuideGraphWnd::Redraw()
{
    const double span = SpanSeconds();
    const double newest = m_samples.empty() ? 0.0 : m_samples.back().time;
    // Now is the later of the clock and the newest sample, so no point falls right of 0.
    const double now = m_now ? std::max(m_now(), newest) : newest;
    // Shifts, band, lanes, scale and RMS all follow the unit, so the picture stays the same.
    const double unit = UnitFactor();
    QList<QPointF> shiftW;
    QList<QPointF> shiftH;
    QList<QPointF> commands[5];
    QList<QPointF> lost;
    QList<QPointF> starts;
    QList<QPointF> ends;
    double sumW = 0.0;
    double sumH = 0.0;
    int measured = 0;
    int largest = 0;
    MotionCommand inForce = MotionCommand::Stop;
    for (const GuideSample& sample : m_samples) {
        // Samples older than the span are skipped rather than removed; the deque still serves the
        // longer spans.
        if (now - sample.time > span)
            continue;
        const double x = sample.time - now;
        switch (sample.mark) {
        case GuideMark::Start:
            starts.append(QPointF(x, kMarkerLane));
            continue;
        case GuideMark::End:
            ends.append(QPointF(x, kMarkerLane));
            // After an End mark, the command in force reads STOP.
            inForce = MotionCommand::Stop;  // tracking's end sends STOP when moving
            continue;
        case GuideMark::Frame:
            break;
        }
        // Ends as the last frame's command within the span.
        inForce = sample.command;
        commands[static_cast<int>(sample.command)].append(
            QPointF(x, sample.command == MotionCommand::Stop ? kStopLane : kCorrectionLane));
        shiftW.append(QPointF(x, sample.shiftW * unit));
        shiftH.append(QPointF(x, sample.shiftH * unit));
        // Lost frames count here too, so a lost frame's 15 pushes the scale to 20.
        largest = std::max({largest, std::abs(static_cast<int>(sample.shiftW)),
                            std::abs(static_cast<int>(sample.shiftH))});
        if (sample.lost) {
            // The lost mark sits on whichever axis reads ±15; otherwise it takes the DEC shift.
            lost.append(QPointF(x, (sample.shiftW == 15 || sample.shiftW == -15 ? sample.shiftW
                                                                                 : sample.shiftH) * unit));
            continue;
        }
        // Lost frames are left out of the RMS sums.
        sumW += static_cast<double>(sample.shiftW) * sample.shiftW;
        sumH += static_cast<double>(sample.shiftH) * sample.shiftH;
        ++measured;
    }
    m_shiftW->replace(shiftW);
    m_shiftH->replace(shiftH);
    // Picks the first scale at or above the largest shift: 0 gives 1, 3 gives 3 and 4 gives 10.
    // Anything above 20 stays at 20.
    const double* fits = std::find_if(std::begin(kScales), std::end(kScales),
                                      [largest](double scale) { return largest <= scale; });
    const double scale = fits == std::end(kScales) ? kScales[std::size(kScales) - 1] : *fits;
    m_shiftAxis->setRange(-scale * unit, scale * unit);
    // Only lane fractions are scaled here; lost marks already hold real shifts.
    for (QList<QPointF>* lane : {&commands[0], &commands[1], &commands[2], &commands[3], &commands[4],
                                 &starts, &ends}) {
        for (QPointF& point : *lane)
            point.setY(point.y() * scale * unit);
    }
    for (int i = 0; i < 5; ++i)
        m_commandMarks[i]->replace(commands[i]);
    m_lostMarks->replace(lost);
    m_startMarks->replace(starts);
    m_endMarks->replace(ends);
    m_timeAxis->setRange(-span, 0.0);
    const bool arcSeconds = m_unit->currentIndex() == 1;
    const QString unitName = arcSeconds ? QStringLiteral("″") : QStringLiteral(" px");
    m_shiftAxis->setTitleText(arcSeconds ? QStringLiteral("″") : QStringLiteral("px"));
    // The band runs the full ten minutes so that it covers whichever span is shown.
    m_bandTop->replace({QPointF(-kSpans[2], kBand * unit), QPointF(0.0, kBand * unit)});
    m_bandBottom->replace({QPointF(-kSpans[2], -kBand * unit), QPointF(0.0, -kBand * unit)});

    // The total is sqrt((ΣW² + ΣH²)/n), the RMS of each frame's combined shift. A single frame
    // with W = 3 and H = 4 gives 5.00.
    m_rms->setText(QStringLiteral("RMS  RA %1   DEC %2   전체 %3")
                       .arg(RmsText(sumW, measured, unit, unitName), RmsText(sumH, measured, unit, unitName),
                            RmsText(sumW + sumH, measured, unit, unitName)));
    // A non-empty note replaces the command-in-force text.
    const QString note = m_note ? m_note() : QString();
    m_command->setText(note.isEmpty() ? QStringLiteral("지금 명령: %1").arg(QString::fromUtf8(CommandName(inForce)))
                                      : note);
}
