#pragma once
// Guiding directions: for each picture axis, the mount command that brings back a limb
// that has moved towards larger columns or larger rows (rows counted from the bottom
// line). The tracker chooses its corrections as if RA+ moved the picture towards smaller
// columns and DEC+ towards smaller rows; on a real tube the camera's turn, a star
// diagonal's flip and the box's wiring decide. The eight settings (two axis pairings times
// two signs each) cover every quarter turn of the camera, flipped or not.
#include "settings/MotionCommand.h"

#include <array>
#include <string>
#include <string_view>

struct GuidingDirections {
    MotionCommand columns = MotionCommand::RaPlus;  // brings back a positive column shift
    MotionCommand rows = MotionCommand::DecPlus;    // brings back a positive row shift

    bool operator==(const GuidingDirections&) const = default;
};

// Both are motions, one on each mount axis.
bool IsValid(const GuidingDirections& directions);

enum class DirectionsPreset { Default, RaReversed, DecReversed, Swapped };
GuidingDirections PresetDirections(DirectionsPreset preset);

// All eight valid settings, the default first.
std::array<GuidingDirections, 8> AllDirections();

// The command the mount gets for a correction the tracker chose: RA+ / RA- become the
// command for a positive / negative column shift, DEC+ / DEC- the one for rows. STOP
// stays STOP. Invalid directions count as the default. Only the tracker's corrections go
// through here, never the direction buttons.
MotionCommand MapCorrection(MotionCommand trackerCommand, const GuidingDirections& directions);

// "RA+", "RA-", "DEC+", "DEC-" or "STOP".
std::string_view CommandName(MotionCommand command);

// The text kept in the side settings file: the column command, a comma, the row command,
// e.g. "RA+,DEC+". Blanks and line ends around either name are allowed when read back.
std::string DirectionsToText(const GuidingDirections& directions);

struct ParsedDirections {
    GuidingDirections directions;  // the default when the text is damaged
    bool ok = false;
};
ParsedDirections ParseDirections(std::string_view text);
