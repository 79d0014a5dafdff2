/*
 * Parses a guide log text file into calibration sections and guiding sections, driven line by line
 * by ReadGuideLog. Once a calibration section opens, every later line goes to TakeCalibrationLine
 * until its completion line or the next calibration start. Otherwise a line goes to the open
 * guiding section as an INFO line, as a header pair before the "Frame," label line, or as a frame
 * row after it. The label line fills a name-to-position map that Number and Text use, so frame
 * rows are read by column name rather than by position. That map is cleared at each guiding start,
 * and the four statistics share one Rms helper through a pointer to the dx or dy member.
 */
#include "tests/guiding/GuideLogReader.h"

#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>

namespace {

std::vector<std::string> SplitCsv(const std::string& line)
{
    // Starting with one empty field makes "a,,b" give three fields with an empty middle one, so
    // empty columns keep their positions, and an empty line gives a single empty field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        // The quote marks only toggle comma splitting and are not kept, so 1,"Mount",2 gives the
        // fields 1, Mount and 2.
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else if (c != '\r')
            fields.back() += c;
    }
    return fields;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal, so it gives false rather than matching a
    // partial prefix.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::optional<double> Number(const std::vector<std::string>& fields,
                             const std::map<std::string, std::size_t>& columns,
                             const std::string& name)
{
    const auto at = columns.find(name);
    // An absent column, a row too short to reach it, or an empty field all give none; only text
    // that is present reaches stod, which throws on non-numeric text for the row loop in
    // ReadGuideLog to catch.
    if (at == columns.end() || at->second >= fields.size() || fields[at->second].empty())
        return std::nullopt;
    // stod reads the leading number and ignores what follows, so "3.5 px" gives 3.5.
    return std::stod(fields[at->second]);
}

std::string Text(const std::vector<std::string>& fields,
                 const std::map<std::string, std::size_t>& columns, const std::string& name)
{
    const auto at = columns.find(name);
    // Quotes were already removed by SplitCsv, and an absent column gives the empty string rather
    // than failing the row.
    return at == columns.end() || at->second >= fields.size() ? std::string()
                                                              : fields[at->second];
}

// The RMS of an axis's values about centre; about their mean when centre is none.
double Rms(const std::vector<GuideLogRow>& rows, std::optional<double> GuideLogRow::*axis,
           std::optional<double> centre)
{
    double total = 0.0;
    int count = 0;
    for (const GuideLogRow& row : rows) {
        if ((row.*axis).has_value()) {
            total += *(row.*axis);
            ++count;
        }
    }
    // With no row carrying the axis, the result is 0 rather than a division by zero.
    if (count == 0)
        return 0.0;
    // With the centre 0 this is the RMS about zero; with none it uses the mean of the present
    // values. For example, dx 1 and 3 give the mean 2 and the spread sqrt((1+1)/2) = 1.
    const double about = centre.value_or(total / count);
    double sum = 0.0;
    for (const GuideLogRow& row : rows) {
        if ((row.*axis).has_value())
            sum += (*(row.*axis) - about) * (*(row.*axis) - about);
    }
    // Rows without the axis are left out of both passes and out of the count.
    return std::sqrt(sum / count);
}

// "key = value" pairs parted by ", ", added to header; parts without " = " are words
// such as "connected".
void AddKeyValues(const std::string& line, GuideLogHeader& header)
{
    std::size_t start = 0;
    // The loop runs while start is at most the size, so a line ending in ", " still gets one last,
    // empty part, which is ignored.
    while (start <= line.size()) {
        std::size_t end = line.find(", ", start);
        if (end == std::string::npos)
            end = line.size();
        std::string part = line.substr(start, end - start);
        // A line ending in "," leaves that comma on its last part, and stripping it keeps it out
        // of the stored value.
        while (!part.empty() && (part.back() == ',' || part.back() == '\r'))
            part.pop_back();
        const std::size_t equals = part.find(" = ");
        if (equals != std::string::npos)
            header[part.substr(0, equals)] = part.substr(equals + 3);
        // When no further ", " was found, end is the size, so start passes the size and the loop
        // ends.
        start = end + 2;
    }
}

// Throws when the text does not start with a number.
double ToNumber(const std::string& text)
{
    return std::stod(text);
}

// A calibration step row: a direction word, then six numbers.
std::optional<CalibrationLogRow> CalibrationRow(const std::string& line)
{
    const std::vector<std::string> fields = SplitCsv(line);
    // Exactly seven fields are needed; a line with any other count is not treated as a step row.
    if (fields.size() != 7)
        return std::nullopt;
    // A field that stod cannot read throws here and is caught, so a malformed step row is skipped
    // rather than rejecting the log.
    try {
        // The step is read as a double and truncated to int by the cast.
        return CalibrationLogRow{fields[0], static_cast<int>(ToNumber(fields[1])), ToNumber(fields[2]),
                                 ToNumber(fields[3]), ToNumber(fields[4]), ToNumber(fields[5]),
                                 ToNumber(fields[6])};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Lines of a calibration section after "Calibration Begins at"; false once it is complete.
bool TakeCalibrationLine(const std::string& line, CalibrationLogSection& section, bool& columns)
{
    static const std::string kDirectionDone = " calibration complete. Angle = ";
    // This is checked first, so the closing line ends the section without being parsed. The
    // per-direction lines start with the direction word, so they never match this prefix.
    if (StartsWith(line, "Calibration complete")) {
        section.complete = true;
        return false;
    }
    // The label line only switches later lines from header pairs to step rows; the labels are not
    // read, because CalibrationRow takes fields by position.
    if (StartsWith(line, "Direction,")) {
        columns = true;
    } else if (const std::size_t at = line.find(kDirectionDone); at != std::string::npos) {
        // The text before the marker becomes the key, and stod reads the angle up to the first
        // non-numeric character, so "177.1 deg" gives 177.1. Text that is not a number throws out
        // to ReadGuideLog, which rejects the whole log.
        section.angles[line.substr(0, at)] = ToNumber(line.substr(at + kDirectionDone.size()));
    } else if (!columns) {
        AddKeyValues(line, section.header);
    } else if (const std::optional<CalibrationLogRow> row = CalibrationRow(line)) {
        section.rows.push_back(*row);
    }
    return true;
}

}  // namespace

std::optional<double> HeaderNumber(const GuideLogHeader& header, const std::string& key)
{
    const auto at = header.find(key);
    if (at == header.end())
        return std::nullopt;
    // A value such as "n/a" makes stod throw, and the throw is caught here, so callers see none
    // instead of an exception.
    try {
        return ToNumber(at->second);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

double GuideLogSection::RmsDx() const
{
    // The centre 0.0 measures the RMS about zero rather than about the mean.
    return Rms(rows, &GuideLogRow::dx, 0.0);
}

double GuideLogSection::RmsDy() const
{
    return Rms(rows, &GuideLogRow::dy, 0.0);
}

double GuideLogSection::SpreadDx() const
{
    // Passing no centre makes Rms use the mean of the present dx values.
    return Rms(rows, &GuideLogRow::dx, std::nullopt);
}

double GuideLogSection::SpreadDy() const
{
    return Rms(rows, &GuideLogRow::dy, std::nullopt);
}

std::optional<GuideLog> ReadGuideLog(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return std::nullopt;
    }
    GuideLog log;
    std::getline(in, log.firstLine);
    // The version text may appear anywhere in the first line, so a program name can come before
    // it.
    if (log.firstLine.find("Log version 2.5") == std::string::npos) {
        *error = "first line names no log version 2.5: " + log.firstLine;
        return std::nullopt;
    }
    // The map maps a column label to its position for the current guiding section only, and it is
    // cleared at each guiding start.
    std::map<std::string, std::size_t> columns;
    GuideLogSection* section = nullptr;
    CalibrationLogSection* calibration = nullptr;
    bool calibrationColumns = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // This is tested first, so a calibration start also interrupts an open calibration or an
        // open guiding section. An interrupted guiding section keeps an empty ends.
        if (StartsWith(line, "Calibration Begins at ")) {
            log.calibrations.emplace_back();
            // The pointers only ever refer to the last element of their vector, and each is reset
            // right after its own emplace_back, so growing a vector never leaves them pointing at
            // moved storage.
            calibration = &log.calibrations.back();
            // 22 is the length of the "Calibration Begins at " prefix, so the rest of the line is
            // the start time.
            calibration->begins = line.substr(22);
            calibrationColumns = false;
            // Clearing section makes lines after the calibration's end fall through to the skip at
            // the "!section" test until a new guiding start.
            section = nullptr;
        } else if (calibration) {
            try {
                // Blank lines are skipped inside a calibration; a false return closes it, and
                // later lines are then handled as guiding lines.
                if (!line.empty() && !TakeCalibrationLine(line, *calibration, calibrationColumns))
                    calibration = nullptr;
            } catch (const std::exception&) {
                *error = "unreadable calibration line: " + line;
                return std::nullopt;
            }
        } else if (StartsWith(line, "Guiding Begins at ")) {
            log.sections.emplace_back();
            section = &log.sections.back();
            section->begins = line.substr(18);
            columns.clear();
        } else if (!section || line.empty()) {
            continue;
        } else if (StartsWith(line, "INFO: ")) {
            section->infos.push_back(line.substr(6));
        } else if (StartsWith(line, "Guiding Ends at ")) {
            section->ends = line.substr(16);
            // ends is set only here, so a section that was cut off keeps an empty ends.
            section = nullptr;
        } else if (StartsWith(line, "Frame,")) {
            const std::vector<std::string> labels = SplitCsv(line);
            // A repeated label keeps its last position, and a second label line in the same
            // section adds to the map rather than replacing it.
            for (std::size_t i = 0; i < labels.size(); ++i)
                columns[labels[i]] = i;
        } else if (columns.empty()) {
            AddKeyValues(line, section->header);
        } else {
            const std::vector<std::string> fields = SplitCsv(line);
            try {
                GuideLogRow row;
                // Frame and Time are required: value() throws bad_optional_access, a
                // std::exception, when either is missing or empty. The other columns may be
                // absent.
                row.frame = static_cast<int>(Number(fields, columns, "Frame").value());
                row.time = Number(fields, columns, "Time").value();
                row.mount = Text(fields, columns, "mount");
                row.dx = Number(fields, columns, "dx");
                row.dy = Number(fields, columns, "dy");
                row.raDuration = Number(fields, columns, "RADuration");
                row.raDirection = Text(fields, columns, "RADirection");
                row.decDuration = Number(fields, columns, "DECDuration");
                row.decDirection = Text(fields, columns, "DECDirection");
                // A missing or empty ErrorCode counts as 0.
                row.errorCode = static_cast<int>(Number(fields, columns, "ErrorCode").value_or(0));
                section->rows.push_back(row);
            } catch (const std::exception&) {
                // A last line without its line break was cut off (a full disk, a kill).
                if (in.eof())
                    break;
                *error = "unreadable frame row: " + line;
                return std::nullopt;
            }
        }
    }
    // The log is returned even when the file ends inside a guiding section or a calibration
    // section.
    return log;
}
