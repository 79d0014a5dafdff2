#pragma once
// Writes one tracking session's guide log from the guide record. A frame's row goes out
// once the next sample shows how long its command stayed in force; Flush hands the rows
// to the system, so a process killed after a flush leaves them all in the file. A file
// that cannot be opened or written is given up for the rest of the session; the caller
// tells the operator once. The section ends with both RMS of the frames it holds.
#include "guiding/GuideLogFormat.h"

#include <cstdio>
#include <string>

class CGuideLogWriter {
public:
    CGuideLogWriter() = default;
    ~CGuideLogWriter();
    CGuideLogWriter(const CGuideLogWriter&) = delete;
    CGuideLogWriter& operator=(const CGuideLogWriter&) = delete;

    // Creates the file and writes the header, the calibration section the settings carry
    // and the guiding-begins section. False, with the system's reason, when the file
    // cannot be created or written.
    bool Open(const std::string& path, const GuideLogSettings& settings,
              const std::string& wallTime, double startTime, std::string* error);
    // A frame or the end mark, in record order. wallTime names the moment of an end mark.
    void Take(const GuideSample& sample, const std::string& wallTime = {});
    // Hands what was written to the system. False once writing has failed.
    bool Flush();

    bool IsOpen() const { return m_file != nullptr; }
    bool Failed() const { return m_failed; }
    int RowsWritten() const { return m_rows; }

private:
    void Write(const std::string& text);
    void WritePending(double until);
    void Close();

    std::FILE* m_file = nullptr;
    bool m_failed = false;
    double m_startTime = 0.0;
    bool m_hasPending = false;
    GuideSample m_pending;
    int m_rows = 0;
    CSessionFigures m_figures;
    double m_imageScale = 0.0;
};
