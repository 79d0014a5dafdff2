/*
 * Checks how a GuidingDirections setting turns the tracker's corrections into mount commands, and
 * how it is written to and read back from text. MapCorrectionTest runs every preset, and a few
 * hand-made settings, through MapCorrection for each tracker command. The round-trip test writes
 * each of AllDirections to text and parses it back. ParseDirectionsTest feeds sound and damaged
 * texts, and expects damaged ones to fail and give the default.
 */
#include "guiding/GuidingDirections.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using enum MotionCommand;

struct MappingCase {
    const char* name;
    GuidingDirections directions;
    // What the mount gets for the tracker's RA+, RA-, DEC+, DEC-.
    MotionCommand raPlus, raMinus, decPlus, decMinus;
};

class MapCorrectionTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MapCorrectionTest, TrackerCorrectionsBecomeTheMountCommandsOfTheDirections)
{
    const MappingCase& c = GetParam();
    EXPECT_EQ(MapCorrection(RaPlus, c.directions), c.raPlus);
    EXPECT_EQ(MapCorrection(RaMinus, c.directions), c.raMinus);
    EXPECT_EQ(MapCorrection(DecPlus, c.directions), c.decPlus);
    EXPECT_EQ(MapCorrection(DecMinus, c.directions), c.decMinus);
    // Stop passes through unchanged, whatever the directions.
    EXPECT_EQ(MapCorrection(Stop, c.directions), Stop);
}

// A setting is the pair of commands that RA+ and DEC+ become, and the minus corrections take their
// opposites. For example, {DecMinus, RaMinus} sends RA- as DecPlus and DEC- as RaPlus.
INSTANTIATE_TEST_SUITE_P(
    Presets, MapCorrectionTest,
    ::testing::Values(
        MappingCase{"Default", PresetDirections(DirectionsPreset::Default), RaPlus, RaMinus, DecPlus, DecMinus},
        MappingCase{"RaReversed", PresetDirections(DirectionsPreset::RaReversed), RaMinus, RaPlus, DecPlus, DecMinus},
        MappingCase{"DecReversed", PresetDirections(DirectionsPreset::DecReversed), RaPlus, RaMinus, DecMinus, DecPlus},
        MappingCase{"Swapped", PresetDirections(DirectionsPreset::Swapped), DecPlus, DecMinus, RaPlus, RaMinus},
        MappingCase{"SwappedBothReversed", {DecMinus, RaMinus}, DecMinus, DecPlus, RaMinus, RaPlus},
        // Directions that name one axis twice, or STOP, are no setting: the default holds.
        MappingCase{"InvalidCountsAsDefault", {RaMinus, RaPlus}, RaPlus, RaMinus, DecPlus, DecMinus},
        MappingCase{"StopCountsAsDefault", {Stop, DecMinus}, RaPlus, RaMinus, DecPlus, DecMinus}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuidingDirections, TheDefaultIsTheTrackersOwnMapping)
{
    const GuidingDirections defaults;
    EXPECT_EQ(defaults, PresetDirections(DirectionsPreset::Default));
    // The default comes first among the eight settings.
    EXPECT_EQ(AllDirections()[0], defaults);
    // The text names the commands for RA+ and DEC+, in that order, separated by a comma.
    EXPECT_EQ(DirectionsToText(defaults), "RA+,DEC+");
}

TEST(GuidingDirections, AllEightAreValidDistinctAndSurviveTheirText)
{
    std::set<std::string> texts;
    for (const GuidingDirections& directions : AllDirections()) {
        EXPECT_TRUE(IsValid(directions));
        const std::string text = DirectionsToText(directions);
        texts.insert(text);
        const ParsedDirections parsed = ParseDirections(text);
        EXPECT_TRUE(parsed.ok) << text;
        EXPECT_EQ(parsed.directions, directions) << text;
    }
    // Eight distinct texts show that no two settings share a text.
    EXPECT_EQ(texts.size(), 8u);
}

struct TextCase {
    const char* text;
    bool ok;
    GuidingDirections directions;
};

class ParseDirectionsTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ParseDirectionsTest, DamagedTextGivesTheDefaultAndSaysSo)
{
    const TextCase& c = GetParam();
    const ParsedDirections parsed = ParseDirections(c.text);
    EXPECT_EQ(parsed.ok, c.ok);
    // On failure the directions must equal a default-constructed setting, so a caller can use them
    // without checking ok.
    EXPECT_EQ(parsed.directions, c.directions);
}

// Spaces around a field and a trailing newline are accepted. Lower case, another separator, one
// field, three fields, an unfinished field, the same axis twice, STOP, and a stray byte are all
// refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDirectionsTest,
    ::testing::Values(TextCase{"DEC-,RA+", true, {DecMinus, RaPlus}},
                      TextCase{" RA- , DEC+ ", true, {RaMinus, DecPlus}},
                      TextCase{"", false, {}},
                      TextCase{"RA+", false, {}},
                      TextCase{"RA+;DEC+", false, {}},
                      TextCase{"ra+,dec+", false, {}},
                      TextCase{"RA+,RA-", false, {}},
                      TextCase{"DEC+,DEC+", false, {}},
                      TextCase{"RA+,STOP", false, {}},
                      TextCase{"RA+,DEC+,RA-", false, {}},
                      TextCase{"RA+,DEC", false, {}},
                      TextCase{"RA+,DEC+\n", true, {RaPlus, DecPlus}},
                      TextCase{"RA\xff,DEC+", false, {}}));

}  // namespace
