/*
 * Reads both limbs of each tracked frame against their references and hands the trusted errors to
 * the guider. When the guider asks, it also passes the disc centre fitted by chords over the grey
 * frame. It then derives the readout text and the guide record's shifts from the guider's state
 * after that frame. Each trusted reading's rounded shift is where the next frame's reading of that
 * limb starts.
 */
#include "guiding/PreciseTracking.h"

#include "guiding/DiscMeasurement.h"
#include "guiding/GuidingTexts.h"
#include "tracking/ShiftSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::size_t kReadoutCapacity = 64;

AxisError Trusted(const LimbReading& reading)
{
    // The reading counts only when the limb was found at or above kLimbLostConfidence. Otherwise
    // the shift is carried but marked not valid.
    return AxisError{reading.found && reading.confidence >= kLimbLostConfidence, reading.shift};
}

// A whole-pixel shift for the guide record, short of the search's limit, which marks a
// lost limb.
int RecordShift(double error)
{
    // Clamping keeps the record one pixel short of kMaxShift, which the guide record reserves for
    // a lost limb. For example, an error of -2.6 records -3.
    return static_cast<int>(std::lround(std::clamp(error, -(kMaxShift - 1.0), kMaxShift - 1.0)));
}

}  // namespace

CPreciseTracking::CPreciseTracking()
{
    m_readout.reserve(kReadoutCapacity);
}

void CPreciseTracking::TakeReferences(const TrackingStore& store)
{
    m_columns.Take(store, 'W');
    m_rows.Take(store, 'H');
    // With fresh references, the next reads start from zero shift.
    m_expectedW = m_expectedH = 0;
}

void CPreciseTracking::Start(double now, const GuidingDirections& directions, const GuideRates& rates,
                             int averageFrames, BoxKind box, const std::optional<GuideAngles>& angles)
{
    m_guider.Start(now, directions, rates, averageFrames, box, angles);
}

GuideCommands CPreciseTracking::OnFrame(const TrackingStore& store, double now)
{
    const LimbReading columns = m_columns.Read(store, m_expectedW);
    const LimbReading rows = m_rows.Read(store, m_expectedH);
    const AxisError columnsError = Trusted(columns);
    const AxisError rowsError = Trusted(rows);
    // An untrusted reading leaves the expected shift at the last trusted one.
    if (columnsError.valid)
        m_expectedW = static_cast<int>(std::lround(columns.shift));
    if (rowsError.valid)
        m_expectedH = static_cast<int>(std::lround(rows.shift));
    std::optional<DiscCentre> disc;
    if (m_guider.DiscWanted(now)) {
        const DiscMeasurement found = FitDiscByChords(store.greyFrame, kFrameWidth, kFrameHeight);
        if (found.valid)
            disc = DiscCentre{found.x, found.y};
    }
    const GuideCommands commands = m_guider.OnFrame(now, columnsError, rowsError, disc);

    // While lost, both records sit at kMaxShift, the value the runaway guard reads as a lost limb.
    if (m_guider.Lost()) {
        m_recordW = m_recordH = kMaxShift;
        m_readout.assign(kLimbLostReadout);
    } else {
        m_recordW = RecordShift(m_guider.ErrorColumns());
        m_recordH = RecordShift(m_guider.ErrorRows());
        char text[kReadoutCapacity];
        std::snprintf(text, sizeof text, "RA방향%.1f DEC방향%.1f", m_guider.ErrorColumns(), m_guider.ErrorRows());
        m_readout.assign(text);
    }
    return commands;
}

float CPreciseTracking::WeakerMatch(const TrackingStore& store, int shiftW, int shiftH) const
{
    return std::min(m_columns.ConfidenceAt(store, shiftW), m_rows.ConfidenceAt(store, shiftH));
}
