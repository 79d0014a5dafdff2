/*
 * Reads and writes the guiding settings' values as the side settings file keeps them. Each parser
 * trims blanks and line ends, requires the whole remaining text to be a valid value in its range,
 * and returns nothing otherwise.
 */
#include "guiding/GuidingSettings.h"

#include <charconv>

namespace {

std::string_view Trimmed(std::string_view text)
{
    // Only these four blanks are trimmed, so " 5\r\n" reads as "5".
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::optional<double> ParseNumber(std::string_view text, double least, double most)
{
    text = Trimmed(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must consume the whole trimmed text, so "2.5x" fails. The negated range test also
    // rejects NaN, whose comparisons are false.
    if (error != std::errc() || end != text.data() + text.size() || !(value >= least && value <= most))
        return std::nullopt;
    return value;
}

}  // namespace

std::string_view ModeToText(GuidingMode mode)
{
    // Every mode other than Precise is written as "default".
    return mode == GuidingMode::Precise ? "precise" : "default";
}

std::optional<GuidingMode> ParseMode(std::string_view text)
{
    text = Trimmed(text);
    // Case-sensitive, so "Precise" is refused.
    if (text == "default")
        return GuidingMode::Default;
    if (text == "precise")
        return GuidingMode::Precise;
    return std::nullopt;
}

std::string_view BoxKindToText(BoxKind box)
{
    return box == BoxKind::OneAtATime ? "one-at-a-time" : "both-axes";
}

std::optional<BoxKind> ParseBoxKind(std::string_view text)
{
    text = Trimmed(text);
    if (text == "both-axes")
        return BoxKind::BothAxes;
    if (text == "one-at-a-time")
        return BoxKind::OneAtATime;
    return std::nullopt;
}

std::optional<int> ParseAverageFrames(std::string_view text)
{
    text = Trimmed(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text fails here, and "0" and "31" fail the range test.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > kMaxAverageFrames)
        return std::nullopt;
    return value;
}

std::optional<double> ParseImageScale(std::string_view text)
{
    return ParseNumber(text, 0.01, 3600.0);
}

std::optional<double> ParseAngle(std::string_view text)
{
    return ParseNumber(text, -180.0, 180.0);
}
