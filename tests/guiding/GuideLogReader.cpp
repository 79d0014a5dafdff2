#include "tests/guiding/GuideLogReader.h"

#include <cmath>
#include <fstream>
#include <map>

namespace {

std::vector<std::string> SplitCsv(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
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
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::optional<double> Number(const std::vector<std::string>& fields,
                             const std::map<std::string, std::size_t>& columns,
                             const std::string& name)
{
    const auto at = columns.find(name);
    if (at == columns.end() || at->second >= fields.size() || fields[at->second].empty())
        return std::nullopt;
    return std::stod(fields[at->second]);
}

std::string Text(const std::vector<std::string>& fields,
                 const std::map<std::string, std::size_t>& columns, const std::string& name)
{
    const auto at = columns.find(name);
    return at == columns.end() || at->second >= fields.size() ? std::string()
                                                              : fields[at->second];
}

double Rms(const std::vector<GuideLogRow>& rows, std::optional<double> GuideLogRow::*axis)
{
    double sum = 0.0;
    int count = 0;
    for (const GuideLogRow& row : rows) {
        if ((row.*axis).has_value()) {
            sum += *(row.*axis) * *(row.*axis);
            ++count;
        }
    }
    return count > 0 ? std::sqrt(sum / count) : 0.0;
}

}  // namespace

double GuideLogSection::RmsDx() const
{
    return Rms(rows, &GuideLogRow::dx);
}

double GuideLogSection::RmsDy() const
{
    return Rms(rows, &GuideLogRow::dy);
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
    if (log.firstLine.find("Log version 2.5") == std::string::npos) {
        *error = "first line names no log version 2.5: " + log.firstLine;
        return std::nullopt;
    }
    std::map<std::string, std::size_t> columns;
    GuideLogSection* section = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (StartsWith(line, "Guiding Begins at ")) {
            log.sections.emplace_back();
            section = &log.sections.back();
            section->begins = line.substr(18);
            columns.clear();
        } else if (!section || StartsWith(line, "INFO:") || line.empty()) {
            continue;
        } else if (StartsWith(line, "Guiding Ends at ")) {
            section->ends = line.substr(16);
            section = nullptr;
        } else if (StartsWith(line, "Frame,")) {
            const std::vector<std::string> labels = SplitCsv(line);
            for (std::size_t i = 0; i < labels.size(); ++i)
                columns[labels[i]] = i;
        } else if (!columns.empty()) {
            const std::vector<std::string> fields = SplitCsv(line);
            try {
                GuideLogRow row;
                row.frame = static_cast<int>(Number(fields, columns, "Frame").value());
                row.time = Number(fields, columns, "Time").value();
                row.mount = Text(fields, columns, "mount");
                row.dx = Number(fields, columns, "dx");
                row.dy = Number(fields, columns, "dy");
                row.raDuration = Number(fields, columns, "RADuration");
                row.raDirection = Text(fields, columns, "RADirection");
                row.decDuration = Number(fields, columns, "DECDuration");
                row.decDirection = Text(fields, columns, "DECDirection");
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
    return log;
}
