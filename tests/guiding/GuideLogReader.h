#pragma once
// A reader of the common autoguider's guide log (log version 2.5) written from its public
// description, not from our writer: sections open with "Guiding Begins at", hold a column
// label line starting "Frame,", comma-separated frame rows (text fields in double quotes,
// empty fields allowed, lines starting "INFO:" interspersed) and close with "Guiding Ends
// at". Columns are found by their labels. A last line cut off mid-row is left out.
#include <optional>
#include <string>
#include <vector>

struct GuideLogRow {
    int frame = 0;
    double time = 0.0;
    std::string mount;  // "Mount", "AO" or "DROP"
    std::optional<double> dx;
    std::optional<double> dy;
    std::optional<double> raDuration;
    std::string raDirection;
    std::optional<double> decDuration;
    std::string decDirection;
    int errorCode = 0;
};

struct GuideLogSection {
    std::string begins;  // the time after "Guiding Begins at"
    std::string ends;    // empty when the section was cut off
    std::vector<GuideLogRow> rows;

    double RmsDx() const;  // over rows that carry dx
    double RmsDy() const;
};

struct GuideLog {
    std::string firstLine;
    std::vector<GuideLogSection> sections;
};

// Reads the log at path; nullopt with the reason when it is not such a log.
std::optional<GuideLog> ReadGuideLog(const std::string& path, std::string* error);
