/*
 * Maps the tracker's corrections onto the mount through a GuidingDirections pair: the command sent
 * for column motion and the one sent for row motion. A pair is valid only when one command drives
 * RA and the other DEC. MapCorrection falls back to a default-constructed pair otherwise.
 * DirectionsToText and ParseDirections write and read the pair as text such as "RA+,DEC+".
 */
#include "guiding/GuidingDirections.h"

#include <optional>

namespace {

enum class MountAxis { None, Ra, Dec };

MountAxis AxisOf(MotionCommand command)
{
    switch (command) {
    case MotionCommand::RaPlus:
    case MotionCommand::RaMinus: return MountAxis::Ra;
    case MotionCommand::DecPlus:
    case MotionCommand::DecMinus: return MountAxis::Dec;
    case MotionCommand::Stop: break;
    }
    return MountAxis::None;
}

// Strips spaces, tabs and line ends from both sides; text that is all blank gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<MotionCommand> MotionFromName(std::string_view name)
{
    // STOP is not in this list, so any pair that names it fails to parse.
    for (MotionCommand command : {MotionCommand::RaPlus, MotionCommand::RaMinus,
                                  MotionCommand::DecPlus, MotionCommand::DecMinus})
        if (name == CommandName(command))
            return command;
    return std::nullopt;
}

}  // namespace

bool IsValid(const GuidingDirections& directions)
{
    const MountAxis columns = AxisOf(directions.columns);
    const MountAxis rows = AxisOf(directions.rows);
    // Both commands must drive an axis, and not the same one: RA+ with RA- is rejected.
    return columns != MountAxis::None && rows != MountAxis::None && columns != rows;
}

GuidingDirections PresetDirections(DirectionsPreset preset)
{
    switch (preset) {
    // Default, and any unlisted value, returns a default-constructed pair.
    case DirectionsPreset::Default: break;
    case DirectionsPreset::RaReversed: return {MotionCommand::RaMinus, MotionCommand::DecPlus};
    case DirectionsPreset::DecReversed: return {MotionCommand::RaPlus, MotionCommand::DecMinus};
    case DirectionsPreset::Swapped: return {MotionCommand::DecPlus, MotionCommand::RaPlus};
    }
    return {};
}

std::array<GuidingDirections, 8> AllDirections()
{
    using enum MotionCommand;
    // Every valid pair: each of the two axis assignments, with either sign on each axis, 2 x 4 =
    // 8.
    return {{{RaPlus, DecPlus}, {RaMinus, DecPlus}, {RaPlus, DecMinus}, {RaMinus, DecMinus},
             {DecPlus, RaPlus}, {DecMinus, RaPlus}, {DecPlus, RaMinus}, {DecMinus, RaMinus}}};
}

MotionCommand MapCorrection(MotionCommand trackerCommand, const GuidingDirections& directions)
{
    // An invalid pair is never applied.
    const GuidingDirections used = IsValid(directions) ? directions : GuidingDirections{};
    // The tracker's RA commands stand for column motion and its DEC commands for row motion. The
    // minus commands send Opposite of the mapped command.
    switch (trackerCommand) {
    case MotionCommand::RaPlus: return used.columns;
    case MotionCommand::RaMinus: return Opposite(used.columns);
    case MotionCommand::DecPlus: return used.rows;
    case MotionCommand::DecMinus: return Opposite(used.rows);
    case MotionCommand::Stop: break;
    }
    return MotionCommand::Stop;
}

std::string_view CommandName(MotionCommand command)
{
    switch (command) {
    case MotionCommand::RaPlus: return "RA+";
    case MotionCommand::RaMinus: return "RA-";
    case MotionCommand::DecPlus: return "DEC+";
    case MotionCommand::DecMinus: return "DEC-";
    // STOP, and any unlisted value, prints as STOP.
    case MotionCommand::Stop: break;
    }
    return "STOP";
}

std::string DirectionsToText(const GuidingDirections& directions)
{
    std::string text(CommandName(directions.columns));
    text += ',';
    text += CommandName(directions.rows);
    return text;
}

ParsedDirections ParseDirections(std::string_view text)
{
    // Only the first comma splits the text: "RA+,DEC+,x" leaves the rows text "DEC+,x", which
    // fails to parse.
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return {};
    const auto columns = MotionFromName(Trimmed(text.substr(0, comma)));
    const auto rows = MotionFromName(Trimmed(text.substr(comma + 1)));
    if (!columns || !rows)
        return {};
    const GuidingDirections directions{*columns, *rows};
    if (!IsValid(directions))
        return {};
    // A default ParsedDirections marks failure; success carries the pair along with true.
    return {directions, true};
}
