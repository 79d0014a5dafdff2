// The disc's diameter against the simulated Sun's own: the renderer knows the radius it
// drew, so the picture's scale the diameter gives is judged against the truth.
#include "guiding/DiscDiameter.h"
#include "sim/SunRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Frame = std::array<std::uint8_t, CSunRenderer::kFrameBytes>;

struct DiscCase {
    const char* name;
    double radius;
    double offsetX;  // from the picture's middle
    double offsetY;
    bool measurable;  // false: the border cuts away more than half the limb
};

class DiscDiameterOnTheSimulatedSun : public ::testing::TestWithParam<DiscCase> {};

TEST_P(DiscDiameterOnTheSimulatedSun, WithinOnePercentOrSaysItCannot)
{
    const DiscCase& c = GetParam();
    SunAppearance appearance;
    appearance.radius = c.radius;
    CSunRenderer renderer(17, appearance);
    auto frame = std::make_unique<Frame>();
    for (int i = 0; i < 3; ++i) {  // three noise draws
        ASSERT_TRUE(renderer.Render(c.offsetX, c.offsetY, *frame));
        const DiscDiameter measured = MeasureDiscDiameterBgr(frame->data(), frame->size(),
                                                             CSunRenderer::kWidth, CSunRenderer::kHeight);
        if (!c.measurable) {
            EXPECT_FALSE(measured.valid);
            EXPECT_EQ(measured.problem, DiscProblem::TouchesEdge);
            continue;
        }
        ASSERT_TRUE(measured.valid) << "draw " << i;
        EXPECT_EQ(measured.problem, DiscProblem::None);
        // Judged as the scale it gives: a diameter off by a part in a hundred is a scale
        // off by as much.
        EXPECT_NEAR(measured.diameter / (2.0 * c.radius), 1.0, 0.01)
            << "measured " << measured.diameter << " px, drawn " << 2.0 * c.radius << " px";
        EXPECT_NEAR(measured.x, appearance.centreX + c.offsetX, 0.3);
        EXPECT_NEAR(measured.y, appearance.centreY + c.offsetY, 0.3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Discs, DiscDiameterOnTheSimulatedSun,
    ::testing::Values(DiscCase{"Small", 30.0, 0.0, 0.0, true},
                      DiscCase{"SmallOffCentre", 45.5, -70.3, 30.6, true},
                      DiscCase{"Middling", 70.25, 12.5, -8.75, true},
                      DiscCase{"Default", 90.0, 0.0, 0.0, true},
                      DiscCase{"FillsTheHeight", 118.0, 0.4, 0.3, true},
                      DiscCase{"CutAtTheLeft", 90.0, -100.0, 0.0, true},
                      DiscCase{"CutAtTopAndBottom", 140.0, 0.0, 0.0, true},
                      DiscCase{"CentreOutside", 90.0, -170.0, 0.0, false},
                      DiscCase{"CutInTheCorner", 90.0, -140.0, -80.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiscDiameter, NoDiscOrABadPictureIsNoDiameter)
{
    SunAppearance dark;
    dark.disc = {0.0, 0.0, 0.0};
    CSunRenderer renderer(3, dark);
    auto frame = std::make_unique<Frame>();
    ASSERT_TRUE(renderer.Render(0.0, 0.0, *frame));
    const int width = CSunRenderer::kWidth;
    const int height = CSunRenderer::kHeight;
    EXPECT_EQ(MeasureDiscDiameterBgr(frame->data(), frame->size(), width, height).problem, DiscProblem::NoDisc);
    EXPECT_EQ(MeasureDiscDiameterBgr(nullptr, frame->size(), width, height).problem, DiscProblem::BadPicture);
    EXPECT_EQ(MeasureDiscDiameterBgr(frame->data(), frame->size() - 1, width, height).problem,
              DiscProblem::BadPicture);
    EXPECT_EQ(MeasureDiscDiameterBgr(frame->data(), frame->size(), 0, height).problem, DiscProblem::BadPicture);
}

}  // namespace
