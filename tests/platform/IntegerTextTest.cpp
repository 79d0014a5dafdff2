/*
 * Checks ParseDialogInteger, which reads an integer from a dialog box's text, against a table of
 * texts and expected results. nullopt means that the text is refused.
 */
#include "platform/dialog/IntegerText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct IntegerCase {
    std::string text;
    std::optional<std::int32_t> expected;
};

class ParseDialogIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseDialogIntegerTest, FollowsTheExchangeRules)
{
    EXPECT_EQ(ParseDialogInteger(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Blanks around the number and a leading sign are accepted. '0' and '00' parse, while '+0' and
// '-0' are refused. Values out of range saturate to INT32_MIN or INT32_MAX instead of failing. Hex
// and non-ASCII text are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDialogIntegerTest,
    ::testing::Values(IntegerCase{"", std::nullopt}, IntegerCase{"-", std::nullopt},
                      IntegerCase{"+", std::nullopt}, IntegerCase{"   ", std::nullopt},
                      IntegerCase{" 12 ", 12}, IntegerCase{"\t-7\t", -7}, IntegerCase{"+5", 5},
                      IntegerCase{"0", 0}, IntegerCase{"00", 0}, IntegerCase{" 0 ", 0},
                      IntegerCase{"+0", std::nullopt}, IntegerCase{"-0", std::nullopt},
                      IntegerCase{"1 2", std::nullopt}, IntegerCase{"12a", std::nullopt},
                      IntegerCase{"abc", std::nullopt}, IntegerCase{"0x10", std::nullopt},
                      IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", INT32_MIN},
                      IntegerCase{"99999999999", INT32_MAX}, IntegerCase{"-99999999999", INT32_MIN},
                      IntegerCase{"99999999999999999999999", INT32_MAX},
                      // Only the first 31 characters are read: the letter at 32 is never seen.
                      IntegerCase{"1" + std::string(30, ' ') + "x", 1},
                      IntegerCase{"1" + std::string(29, ' ') + "x", std::nullopt},
                      IntegerCase{"\xEC\x88\xAB", std::nullopt}));

}  // namespace
