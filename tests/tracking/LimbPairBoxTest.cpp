// The limb pair's result box: the whole text, whatever the length of its ending.
#include "tests/support/MessageBoxRecorder.h"
#include "tracking/LimbPairBox.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

struct PairCase {
    const char* name;
    char side1, side2;
    std::string ending;
    std::string text;

    friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
};

class LimbPairBoxTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(LimbPairBoxTest, ShowsTheWholeText)
{
    const PairCase& c = GetParam();
    MessageBoxRecorder boxes;
    ShowPairResult(c.side1, c.side2, c.ending);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], c.text);
}

const std::string kLongEnding(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, LimbPairBoxTest,
    ::testing::Values(PairCase{"Result", 'R', 'D', "두 림의 결과.", "LimPosition1은 R, 2는 D두 림의 결과."},
                      PairCase{"Same", 'U', 'U', "두 림의 결과값이 같습니다.",
                               "LimPosition1은 U, 2는 U두 림의 결과값이 같습니다."},
                      // A letter 0 stays in the text as the byte it is.
                      PairCase{"NulLetter", '\0', 'o', ".", "LimPosition1은 \0, 2는 o."s},
                      // Longer than any fixed buffer the text could have been built in.
                      PairCase{"LongEnding", 'L', 'U', kLongEnding, "LimPosition1은 L, 2는 U" + kLongEnding}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
