#pragma once
// The precise mode's work on each tracked frame, apart from the panel: both limbs read
// from the tracker's store, the disc found over the whole frame when the guider asks for
// it, the guider's answer, and what the readout and the guide record show. The limbs'
// references also tell the default mode when a limb's match has gone. Fixed storage:
// nothing is allocated per frame.
#include "guiding/LimbMeasurement.h"
#include "guiding/PreciseGuider.h"
#include "tracking/TrackingStore.h"

#include <string>

class CPreciseTracking {
public:
    CPreciseTracking();

    // A session's first tracked frame: the limbs' references are taken from the store.
    void TakeReferences(const TrackingStore& store);
    // The precise mode guides from now on.
    void Start(double now, const GuidingDirections& directions, const GuideRates& rates, int averageFrames,
               BoxKind box = BoxKind::BothAxes, const std::optional<GuideAngles>& angles = std::nullopt);

    GuideCommands OnFrame(const TrackingStore& store, double now);

    // The weaker of the two limbs' matches at the tracker's own shifts.
    float WeakerMatch(const TrackingStore& store, int shiftW, int shiftH) const;

    CPreciseGuider& Guider() { return m_guider; }
    const CPreciseGuider& Guider() const { return m_guider; }
    // "RA방향<x.x> DEC방향<y.y>", or "추적 실패" while a limb is lost.
    const std::string& Readout() const { return m_readout; }
    // The shifts the guide record keeps: the errors to the nearest pixel, the search's
    // limit while a limb is lost.
    int RecordW() const { return m_recordW; }
    int RecordH() const { return m_recordH; }

private:
    CLimbReference m_columns;
    CLimbReference m_rows;
    CPreciseGuider m_guider;
    int m_expectedW = 0;  // the shifts the next reading starts from
    int m_expectedH = 0;
    int m_recordW = 0;
    int m_recordH = 0;
    std::string m_readout;
};
