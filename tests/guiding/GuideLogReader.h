#pragma once
// A reader of the common autoguider's guide log (log version 2.5) written from its public
// description, not from our writer. Guiding sections open with "Guiding Begins at", give
// their settings in header lines of "key = value" pairs parted by ", " (the Mount line
// names the mount first, then "connected", "guiding enabled" and the calibration's
// xAngle, xRate, yAngle, yRate and parity), hold a column label line starting "Frame,",
// comma-separated frame rows (text fields in double quotes, empty fields allowed, lines
// starting "INFO:" interspersed) and close with "Guiding Ends at". Calibration sections
// open with "Calibration Begins at", hold the label line "Direction,Step,dx,dy,x,y,Dist",
// one row per step, a "<Direction> calibration complete. Angle = <degrees> deg" line per
// direction, and close with "Calibration complete". Columns are found by their labels.
// A last line cut off mid-row is left out.
#include <map>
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

// The header's "key = value" pairs, by key; values as written.
using GuideLogHeader = std::map<std::string, std::string>;

// A header value read as a number; none when missing or not a number ("n/a").
std::optional<double> HeaderNumber(const GuideLogHeader& header, const std::string& key);

struct GuideLogSection {
    std::string begins;  // the time after "Guiding Begins at"
    std::string ends;    // empty when the section was cut off
    GuideLogHeader header;
    std::vector<GuideLogRow> rows;
    std::vector<std::string> infos;  // the INFO lines, without "INFO: "

    double RmsDx() const;  // over rows that carry dx, about zero
    double RmsDy() const;
    double SpreadDx() const;  // the same rows about their mean
    double SpreadDy() const;
};

struct CalibrationLogRow {
    std::string direction;  // "West", "East", "North", "South", "Backlash"
    int step = 0;
    double dx = 0.0;
    double dy = 0.0;
    double x = 0.0;
    double y = 0.0;
    double distance = 0.0;
};

struct CalibrationLogSection {
    std::string begins;
    GuideLogHeader header;
    std::vector<CalibrationLogRow> rows;
    std::map<std::string, double> angles;  // each direction's angle, degrees
    bool complete = false;
};

struct GuideLog {
    std::string firstLine;
    std::vector<CalibrationLogSection> calibrations;
    std::vector<GuideLogSection> sections;
};

// Reads the log at path; nullopt with the reason when it is not such a log.
std::optional<GuideLog> ReadGuideLog(const std::string& path, std::string* error);
