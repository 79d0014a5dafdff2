// "추적 그래프" over a known guide record: the span chosen decides which frames are drawn
// and enter the RMS; commands, lost limbs and the session's marks land in their own
// series; the command in force follows the record; the scale follows the shifts.
#include "guiding/ui/GuideGraphWnd.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QXYSeries>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kInterval = 0.5;

QXYSeries* SeriesIn(CGuideGraphWnd& graph, const QString& name)
{
    for (QAbstractSeries* series : graph.findChild<QChartView*>()->chart()->series()) {
        if (series->name() == name)
            return qobject_cast<QXYSeries*>(series);
    }
    ADD_FAILURE() << "no series " << name.toStdString();
    return nullptr;
}

QString LabelStartingIn(CGuideGraphWnd& graph, const QString& start)
{
    for (QLabel* label : graph.findChildren<QLabel*>()) {
        if (label->text().startsWith(start))
            return label->text();
    }
    return {};
}

class GuideGraphTest : public ::testing::Test {
protected:
    // Three minutes of frames every 0.5 s: shiftW 1 and shiftH -2, except an RA+ correction
    // 20 s before the end (shiftW 5) and a lost limb 10 s before the end.
    void SetUp() override
    {
        Push(0.0, 0, 0, MotionCommand::Stop, GuideMark::Start);
        for (int i = 0; i <= 360; ++i) {
            const double time = i * kInterval;
            if (i == 320)
                Push(time, 5, -2, MotionCommand::RaPlus);
            else if (i == 340)
                Push(time, 15, -2, MotionCommand::Stop);
            else
                Push(time, 1, -2, MotionCommand::Stop);
        }
    }

    void Push(double time, int w, int h, MotionCommand command, GuideMark mark = GuideMark::Frame)
    {
        m_ring.Push(GuideSample{time, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h),
                                command, mark, mark == GuideMark::Frame && IsLostLimb(w, h)});
    }

    QXYSeries* Series(CGuideGraphWnd& graph, const QString& name) { return SeriesIn(graph, name); }

    static QString LabelStarting(CGuideGraphWnd& graph, const QString& start)
    {
        return LabelStartingIn(graph, start);
    }

    CGuideRing m_ring{1024};
};

}  // namespace

TEST_F(GuideGraphTest, SpanDecidesTheFramesDrawnAndTheRms)
{
    CGuideGraphWnd graph(m_ring);
    EXPECT_EQ(graph.windowTitle(), QStringLiteral("추적 그래프"));
    struct Case {
        int span;
        int frames;       // drawn: frames at most the span before the newest
        double sumW;      // over the drawn frames that are not lost
        int measured;
        int startMarks;
    };
    const Case cases[] = {
        {0, 61, 59 + 25, 60, 0},
        {1, 241, 239 + 25, 240, 0},
        {2, 361, 359 + 25, 360, 1},
    };
    for (const Case& c : cases) {
        graph.ChooseSpan(c.span);
        EXPECT_EQ(Series(graph, "RA")->count(), c.frames) << c.span;
        EXPECT_EQ(Series(graph, "DEC")->count(), c.frames) << c.span;
        EXPECT_EQ(Series(graph, "RA+")->count(), 1) << c.span;
        EXPECT_EQ(Series(graph, "STOP")->count(), c.frames - 1) << c.span;
        EXPECT_EQ(Series(graph, "림 놓침")->count(), 1) << c.span;
        EXPECT_EQ(Series(graph, "시작")->count(), c.startMarks) << c.span;
        const QString rms = QStringLiteral("RMS  RA %1 px   DEC 2.00 px   전체 %2 px")
                                .arg(std::sqrt(c.sumW / c.measured), 0, 'f', 2)
                                .arg(std::sqrt((c.sumW + 4.0 * c.measured) / c.measured), 0, 'f', 2);
        EXPECT_EQ(LabelStarting(graph, "RMS"), rms) << c.span;
    }
}

TEST_F(GuideGraphTest, CommandInForceFollowsTheRecordAndTheEnd)
{
    CGuideGraphWnd graph(m_ring);
    EXPECT_EQ(LabelStarting(graph, "지금"), QStringLiteral("지금 명령: STOP"));
    Push(180.5, -6, 0, MotionCommand::RaMinus);
    graph.Refresh();
    EXPECT_EQ(LabelStarting(graph, "지금"), QStringLiteral("지금 명령: RA−"));
    EXPECT_EQ(Series(graph, "RA−")->count(), 1);
    Push(181.0, 0, 0, MotionCommand::Stop, GuideMark::End);
    graph.Refresh();
    EXPECT_EQ(LabelStarting(graph, "지금"), QStringLiteral("지금 명령: STOP"));
    EXPECT_EQ(Series(graph, "끝")->count(), 1);
}

// The same frames in arc-seconds once the scale is known: shifts, the band and the RMS
// all scaled; with no scale only pixels can be chosen.
TEST_F(GuideGraphTest, ArcSecondsOnceTheScaleIsKnown)
{
    CGuideGraphWnd graph(m_ring);
    graph.ChooseSpan(0);
    struct Case {
        const char* name;
        double scale;
        int unit;
        double factor;  // what a pixel is drawn as
        const char* suffix;
    };
    const Case cases[] = {
        {"no scale, arc-seconds asked for", 0.0, 1, 1.0, " px"},
        {"scale, pixels", 2.5, 0, 1.0, " px"},
        {"scale, arc-seconds", 2.5, 1, 2.5, "″"},
    };
    for (const Case& c : cases) {
        graph.SetImageScale(c.scale);
        graph.ChooseUnit(c.unit);
        const QXYSeries* ra = Series(graph, "RA");
        ASSERT_NE(ra, nullptr);
        EXPECT_DOUBLE_EQ(ra->at(0).y(), 1.0 * c.factor) << c.name;
        EXPECT_DOUBLE_EQ(Series(graph, "DEC")->at(0).y(), -2.0 * c.factor) << c.name;
        const QString rms = QStringLiteral("RMS  RA %1%4   DEC %2%4   전체 %3%4")
                                .arg(std::sqrt(84.0 / 60.0) * c.factor, 0, 'f', 2)
                                .arg(2.0 * c.factor, 0, 'f', 2)
                                .arg(std::sqrt(84.0 / 60.0 + 4.0) * c.factor, 0, 'f', 2)
                                .arg(QString::fromUtf8(c.suffix));
        EXPECT_EQ(LabelStarting(graph, "RMS"), rms) << c.name;
    }
    // A scale forgotten again takes the arc-seconds away.
    graph.SetImageScale(0.0);
    EXPECT_DOUBLE_EQ(Series(graph, "RA")->at(0).y(), 1.0);
}

// The scale is the smallest of the fixed ones that holds the span's largest shift; with
// nothing in the span the RMS reads "—"; on the record's clock an ended session scrolls
// out of the span.
TEST(GuideGraphScaleTest, ScaleFollowsTheShiftsAndAnEndedSessionScrollsAway)
{
    CGuideRing ring(64);
    double now = 10.0;
    CGuideGraphWnd graph(ring, nullptr, [&now] { return now; });
    EXPECT_EQ(LabelStartingIn(graph, "RMS"), QStringLiteral("RMS  RA —   DEC —   전체 —"));

    struct Case {
        int shift;
        double scale;
    };
    const Case cases[] = {{0, 1.0}, {1, 1.0}, {-2, 3.0}, {3, 3.0}, {7, 10.0}, {-15, 20.0}};
    for (const Case& c : cases) {
        now += 1.0;
        ring.Push(GuideSample{now, static_cast<std::int16_t>(c.shift), 0, MotionCommand::Stop, GuideMark::Frame,
                              IsLostLimb(c.shift, 0)});
        graph.ChooseSpan(0);
        graph.Refresh();
        EXPECT_EQ(graph.ShiftScale(), c.scale) << c.shift;
        // The next case must see only its own frame.
        now += 40.0;
    }
    ring.Push(GuideSample{now, 1, 0, MotionCommand::Stop, GuideMark::Frame, false});
    ring.Push(GuideSample{now + 0.5, 0, 0, MotionCommand::Stop, GuideMark::End, false});
    now += 0.5;
    graph.Refresh();
    EXPECT_EQ(SeriesIn(graph, "끝")->count(), 1);
    EXPECT_EQ(LabelStartingIn(graph, "RMS"), QStringLiteral("RMS  RA 1.00 px   DEC 0.00 px   전체 1.00 px"));
    now += 31.0;
    graph.Refresh();
    EXPECT_EQ(SeriesIn(graph, "끝")->count(), 0);
    EXPECT_EQ(LabelStartingIn(graph, "RMS"), QStringLiteral("RMS  RA —   DEC —   전체 —"));
}
