/*
 * Streams the guide record into one log file. Open writes the headers, and Take holds each frame
 * until the next frame or the end mark gives its command's duration. The end mark writes the RMS
 * lines and closes the file. Once any write or flush fails, m_failed blocks every later write.
 */
#include "guiding/GuideLogWriter.h"

#include "platform/files/RegularFiles.h"

#include <cerrno>
#include <cstring>

CGuideLogWriter::~CGuideLogWriter()
{
    Close();
}

bool CGuideLogWriter::Open(const std::string& path, const GuideLogSettings& settings,
                           const std::string& wallTime, double startTime, std::string* error)
{
    // Opening again starts a new session: any old file is closed and the counts, the RMS figures
    // and the pending row are reset.
    Close();
    m_failed = false;
    m_hasPending = false;
    m_rows = 0;
    m_figures = CSessionFigures();
    m_imageScale = settings.imageScale;
    m_startTime = startTime;
    m_file = OpenRegularFileForWriting(path, "w", error);
    if (!m_file) {
        m_failed = true;
        return false;
    }
    Write(LogOpenedText(settings, wallTime) + settings.calibrationSection +
          GuidingBeginsText(settings, wallTime));
    // A header that fails to flush reports errno's text; the file stays open but is marked failed.
    if (!Flush()) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    return true;
}

void CGuideLogWriter::Take(const GuideSample& sample, const std::string& wallTime)
{
    if (!m_file)
        return;
    m_figures.Add(sample);
    switch (sample.mark) {
    case GuideMark::Start:
        return;
    case GuideMark::Frame:
        // The previous frame's command lasted until this one: frames at 0.0 and 0.066 give a 66 ms
        // row.
        WritePending(sample.time);
        m_pending = sample;
        m_hasPending = true;
        return;
    case GuideMark::End:
        WritePending(sample.time);
        Write(SessionRmsText(m_figures.Rms(), m_imageScale) + GuidingEndsText(wallTime));
        Flush();
        Close();
        return;
    }
}

bool CGuideLogWriter::Flush()
{
    if (m_file && !m_failed && (std::fflush(m_file) != 0 || std::ferror(m_file)))
        m_failed = true;
    return !m_failed;
}

void CGuideLogWriter::Write(const std::string& text)
{
    if (m_failed)
        return;
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
        m_failed = true;
}

void CGuideLogWriter::WritePending(double until)
{
    if (!m_hasPending)
        return;
    ++m_rows;
    Write(FrameRowText(m_rows, m_pending.time - m_startTime, m_pending, until - m_pending.time));
    m_hasPending = false;
}

void CGuideLogWriter::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}
