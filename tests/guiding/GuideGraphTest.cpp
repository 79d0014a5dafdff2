// "추적 그래프" over a known guide record: the span chosen decides which frames are drawn
// and enter the RMS; commands, lost limbs and the session's marks land in their own
// series; the command in force follows the record.
#include "guiding/ui/GuideGraphWnd.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QXYSeries>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kInterval = 0.5;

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

    QXYSeries* Series(CGuideGraphWnd& graph, const QString& name)
    {
        for (QAbstractSeries* series : graph.findChild<QChartView*>()->chart()->series()) {
            if (series->name() == name)
                return qobject_cast<QXYSeries*>(series);
        }
        ADD_FAILURE() << "no series " << name.toStdString();
        return nullptr;
    }

    static QString LabelStarting(CGuideGraphWnd& graph, const QString& start)
    {
        for (QLabel* label : graph.findChildren<QLabel*>()) {
            if (label->text().startsWith(start))
                return label->text();
        }
        return {};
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
        const QString rms = QStringLiteral("RMS  RA %1 px   DEC 2.00 px")
                                .arg(std::sqrt(c.sumW / c.measured), 0, 'f', 2);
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
