// The precise limb reading against the simulated Sun's true offsets: the picture is drawn
// moved by a known fraction of a pixel and the reading must land on it.
#include "guiding/LimbMeasurement.h"
#include "sim/SunRenderer.h"
#include "tracking/FrameImage.h"
#include "tracking/LimbSide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The left limb (RA, the columns) and the bottom limb (DEC, the rows), rows from the bottom.
constexpr LimbPoint kLeftLimb{70, 120};
constexpr LimbPoint kBottomLimb{160, 30};

class LimbMeasurementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTrackingStore(*m_store);
        m_store->limbPoint1 = kLeftLimb;
        m_store->limbPoint2 = kBottomLimb;
        m_store->limPosition1 = 'L';
        m_store->limPosition2 = 'D';
        Show(0.0, 0.0);
        std::copy_n(m_store->limbGradient1, kPatchElements, m_store->refGradient1);
        std::copy_n(m_store->limbGradient2, kPatchElements, m_store->refGradient2);
        ASSERT_TRUE(m_columns.Take(*m_store, 'W'));
        ASSERT_TRUE(m_rows.Take(*m_store, 'H'));
    }

    // The camera's frame with the Sun moved by (dx, dy), cut and mapped as the tracker does.
    void Show(double dx, double dy)
    {
        m_renderer.Render(dx, dy, m_frame);
        ConvertToGrey(m_frame.data(), m_store->greyFrame);
        CutPatch(m_store->greyFrame, m_store->limbPoint1, m_store->limbPatch1);
        CutPatch(m_store->greyFrame, m_store->limbPoint2, m_store->limbPatch2);
        ComputeGradientMap(m_store->limbPatch1, m_store->limPosition1, m_store->limbGradient1);
        ComputeGradientMap(m_store->limbPatch2, m_store->limPosition2, m_store->limbGradient2);
    }

    std::unique_ptr<TrackingStore> m_store = std::make_unique<TrackingStore>();
    CSunRenderer m_renderer{7};
    std::vector<std::uint8_t> m_frame = std::vector<std::uint8_t>(CSunRenderer::kFrameBytes);
    CLimbReference m_columns;
    CLimbReference m_rows;
};

TEST_F(LimbMeasurementTest, ReadsFractionsOfAPixelAcrossTheSearch)
{
    struct Offset {
        double dx, dy;
    };
    // A limb is curved: a move along it shifts its edge a little across it, about
    // (2 u d + d * d) / 2R over the window, so the larger moves go along one axis at a time.
    const Offset offsets[] = {{0.0, 0.0},   {0.3, -0.2}, {0.5, 0.5},  {-0.75, 1.25},
                              {1.5, 0.7},   {-2.25, 2.4}, {4.1, 0.0}, {0.0, -5.1},
                              {10.2, 0.0},  {0.0, -12.7}, {-13.4, 0.0}, {0.0, 12.5}};
    double worst = 0.0;
    for (const Offset& offset : offsets) {
        Show(offset.dx, offset.dy);
        const LimbReading columns = m_columns.Read(*m_store, 0);
        const LimbReading rows = m_rows.Read(*m_store, 0);
        ASSERT_TRUE(columns.found && rows.found) << offset.dx << ", " << offset.dy;
        // The edge across a limb moved far along it is really off by the curve's rise.
        const double columnsTolerance = std::abs(offset.dy) > 3.0 ? 1.0 : 0.2;
        const double rowsTolerance = std::abs(offset.dx) > 3.0 ? 1.0 : 0.2;
        EXPECT_NEAR(columns.shift, offset.dx, columnsTolerance) << offset.dx << ", " << offset.dy;
        EXPECT_NEAR(rows.shift, offset.dy, rowsTolerance) << offset.dx << ", " << offset.dy;
        EXPECT_GT(std::min(columns.confidence, rows.confidence), kLimbLostConfidence + 0.1f);
        if (columnsTolerance < 1.0 && rowsTolerance < 1.0)
            worst = std::max({worst, std::abs(columns.shift - offset.dx), std::abs(rows.shift - offset.dy)});
    }
    RecordProperty("worst_error_px", std::to_string(worst));
}

TEST_F(LimbMeasurementTest, ALimbBeyondTheSearchOrGoneIsNotFound)
{
    struct Case {
        const char* what;
        double dx, dy;
    };
    const Case cases[] = {{"knocked 20 px along the columns", 20.0, 0.0},
                          {"knocked 40 px along the rows", 0.0, -40.0},
                          {"knocked 25 px both ways", -25.0, 25.0}};
    for (const Case& c : cases) {
        Show(c.dx, c.dy);
        const LimbReading columns = m_columns.Read(*m_store, 0);
        const LimbReading rows = m_rows.Read(*m_store, 0);
        const LimbReading& moved = c.dx != 0.0 ? columns : rows;
        EXPECT_TRUE(!moved.found || moved.confidence < kLimbLostConfidence) << c.what;
    }
}

TEST_F(LimbMeasurementTest, TheReadingFollowsFromTheLastShift)
{
    Show(-11.3, 0.0);
    const LimbReading far = m_columns.Read(*m_store, -10);
    ASSERT_TRUE(far.found);
    EXPECT_NEAR(far.shift, -11.3, 0.2);
    EXPECT_GT(m_columns.ConfidenceAt(*m_store, -11), kLimbLostConfidence);
    EXPECT_LT(m_columns.ConfidenceAt(*m_store, 0), kLimbLostConfidence);
}

}  // namespace
