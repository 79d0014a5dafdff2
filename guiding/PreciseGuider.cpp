#include "guiding/PreciseGuider.h"

#include <algorithm>
#include <cmath>

namespace {

// Readings on an axis before it may be corrected: one more than a lone frame.
constexpr int kMinSamples = 2;
// A drift slower than this (pixels per second) has no side: both are watched alike.
constexpr double kNoDrift = 0.05;
// The drift's line needs this much weight and span before its slope is used, and starts
// again when a reading leaves it by more than this many pixels: the tube was knocked.
constexpr double kMinFitWeight = 5.0;
constexpr double kMinFitSpan = 1.0;
// The slope is taken for the drift once it may be off by no more than this, px/s.
constexpr double kSureDrift = 0.1;
constexpr double kFitJump = 3.0;
constexpr double kFitJumpScatter = 5.0;
// Readings off the line for fewer frames in a row than this are a gust, left out of it.
constexpr int kGustFrames = 4;
// Off the line by more than this many pixels (or kFitJumpScatter times the scatter), a
// reading is a gust until it lasts: neither corrected nor averaged. In steady air a gust
// of a pixel or two would otherwise start a correction the next frame undoes.
constexpr double kGustOffLine = 0.6;
// Once the readings' own scatter exceeds this (pixels, after the average), the error is
// read off the drift's line rather than the last frames: seeing shakes the picture, not
// the mount, and the line runs through many seconds of it.
constexpr double kSteadyScatter = 0.1;
constexpr double kMinLineWeight = 10.0;
constexpr double kMinLineSpan = 2.0;
// The threshold and the far limit, in the estimate's scatter, are never lower than this.
constexpr double kDueScatter = 3.0;
constexpr double kFarScatter = 4.0;
// A frame tells the box's delay when it catches a correction between these shares done.
constexpr double kPartlyDoneFrom = 0.15;
constexpr double kPartlyDoneTo = 0.85;
constexpr double kLongestLatency = 1.0;
// Time after the box's delay before an axis is read again: a frame and a little.
constexpr double kAfterLatency = 0.1;
// The most one frame's jump adds to the scatter: this many times the scatter so far, and
// this many pixels; the first frames' jumps count in full, each weighing its share.
constexpr double kStepClip = 3.0;
constexpr double kStepFloor = 0.2;
constexpr double kScatterShare = 0.1;
constexpr int kScatterShareFrames = 10;
// The scatter of single readings from the mean size of their frame-to-frame steps: two
// readings with Gaussian scatter differ by 2 / sqrt(pi) of it on average.
constexpr double kStepToScatter = 0.886;
// Each new reading of the box's delay, and each disc centre read while the limbs hold,
// counts this much against what was known before.
constexpr double kLatencyShare = 0.2;
constexpr double kDiscZeroShare = 0.2;
// How fast the aim learns the readings' mean, per reading.
constexpr double kBiasGain = 0.002;
// An error this many bands away is corrected on either side of the drift.
constexpr double kFarBands = 2.0;
// Beyond this many pixels on one axis, the other axis's limb reading is not trusted.
constexpr double kCrossHold = 4.0;
// Limbs and disc must agree to this many pixels before the limbs are trusted again.
constexpr double kHandOver = 3.0;
// A correction looks wrong when the picture moved the wrong way by a quarter of it and by
// more than kLooksWrongScatter times the scatter of the move as read, twice in a row; a
// test then decides. kWrongWayScatter times that scatter is a move clearly seen.
constexpr double kWrongWayShare = 0.25;
constexpr double kWrongWayScatter = 4.0;
constexpr double kLooksWrongScatter = 2.0;
constexpr int kWrongWayLimit = 2;
// A move beyond this many times the correction was not made by it.
constexpr double kKnockShare = 1.6;
// A move the wrong way by nearly half the correction calls for the test at once...
constexpr double kPlainlyWrongShare = 0.45;
// A wrong-looking correction is tested with a pulse of this many times the readings'
// scatter, between these many pixels: more stays clear of the search's edge. The test
// stops guiding when it moves the picture the wrong way by half its length.
constexpr double kTestScatter = 6.0;
constexpr double kTestMove = 3.0;
constexpr double kMaxTestMove = 5.0;
constexpr double kTestWrongShare = 0.5;
// ...and so does any move the wrong way while the axis is this many pixels out.
constexpr double kTestWhenFar = 5.0;
// The largest correction on an axis not yet seen to answer the right way, pixels.
constexpr double kProbeMove = 2.0;
// The longest a correction's judgement waits for frames, seconds after the axis is read.
constexpr double kJudgeWait = 2.0;

double Sign(double value)
{
    return value > 0.0 ? 1.0 : value < 0.0 ? -1.0 : 0.0;
}

}  // namespace

void GuideCommands::Add(MotionCommand command)
{
    if (count < 3)
        items[count++] = command;
}

CPreciseGuider::CPreciseGuider(const PreciseTiming& timing) : m_timing(timing) {}

void CPreciseGuider::Start(double time, const GuidingDirections& directions, const GuideRates& rates,
                           int averageFrames, BoxKind box, const std::optional<GuideAngles>& angles)
{
    m_box = box;
    const GuidingDirections used = IsValid(directions) ? directions : GuidingDirections{};
    m_axes = angles ? CCorrectionAxes(used, *angles) : CCorrectionAxes();
    m_columns = Axis{};
    m_rows = Axis{};
    m_columns.plus = used.columns;
    m_rows.plus = used.rows;
    m_columns.rate = IsRa(used.columns) ? rates.ra : rates.dec;
    m_rows.rate = IsRa(used.rows) ? rates.ra : rates.dec;
    ResetAxis(m_columns, time);
    ResetAxis(m_rows, time);
    m_average = std::clamp(averageFrames, 1, kMaxAverageFrames);
    m_latency = 0.0;
    m_latencyKnown = false;
    m_running = m_columns.rate > 0.0 && m_rows.rate > 0.0;
    m_lost = false;
    m_badFrames = 0;
    m_goodFrames = 0;
    m_lostSince = time;
    m_discZero.reset();
    m_lastDisc = time;
    m_discReadAt.reset();
    m_event = PreciseEvent::None;
}

void CPreciseGuider::ResetAxis(Axis& axis, double time) const
{
    axis.pulsing = false;
    axis.command = MotionCommand::Stop;
    axis.quietFrom = time;
    axis.count = 0;
    axis.line.Restart();
    axis.judging = false;
    axis.testing = false;
}

bool CPreciseGuider::DiscWanted(double time) const
{
    return m_running && (m_lost || !m_discReadAt || time - *m_discReadAt >= m_timing.discRefresh);
}

GuideCommands CPreciseGuider::OnFrame(double time, AxisError columns, AxisError rows,
                                      const std::optional<DiscCentre>& disc)
{
    GuideCommands commands;
    if (!m_running)
        return commands;
    // Asked for or not found, the disc is looked for again only a refresh later.
    if (DiscWanted(time))
        m_discReadAt = time;
    if (disc)
        m_lastDisc = time;
    const bool correct = m_lost ? FollowDisc(time, columns, rows, disc, commands)
                                : FollowLimbs(time, columns, rows, disc, commands);
    if (correct)
        CorrectAxes(time, columns, rows, commands);
    return commands;
}

bool CPreciseGuider::FollowLimbs(double time, AxisError columns, AxisError rows,
                                 const std::optional<DiscCentre>& disc, GuideCommands& commands)
{
    const bool limbsHold = columns.valid && rows.valid;
    m_badFrames = limbsHold ? 0 : m_badFrames + 1;
    if (m_badFrames >= m_timing.lostFrames) {
        EnterLost(time, commands);
        return false;
    }
    if (!limbsHold)
        return false;
    if (disc) {
        const DiscCentre zero{disc->x - columns.error, disc->y - rows.error};
        m_discZero = m_discZero ? DiscCentre{(1.0 - kDiscZeroShare) * m_discZero->x + kDiscZeroShare * zero.x,
                                             (1.0 - kDiscZeroShare) * m_discZero->y + kDiscZeroShare * zero.y}
                                : zero;
    }
    return true;
}

bool CPreciseGuider::FollowDisc(double time, AxisError& columns, AxisError& rows,
                                const std::optional<DiscCentre>& disc, GuideCommands& commands)
{
    if (!disc || !m_discZero) {
        if (time - m_lastDisc >= m_timing.giveUpAfter) {
            commands = Stop();
            Raise(PreciseEvent::GaveUp);
        } else if (time - m_lostSince >= m_timing.refindWithin) {
            // The disc is in view but cannot lead the limbs back: they were chosen
            // where they can no longer be read.
            commands = Stop();
            Raise(PreciseEvent::LimbsNotFound);
        }
        return false;
    }
    const double discColumns = disc->x - m_discZero->x;
    const double discRows = disc->y - m_discZero->y;
    const bool agree = columns.valid && rows.valid && std::abs(columns.error - discColumns) <= kHandOver &&
                       std::abs(rows.error - discRows) <= kHandOver;
    m_goodFrames = agree ? m_goodFrames + 1 : 0;
    if (m_goodFrames >= m_timing.lostFrames) {
        m_lost = false;
        m_badFrames = 0;
        Raise(PreciseEvent::LimbFound);
        return true;
    }
    if (time - m_lostSince >= m_timing.refindWithin) {
        commands = Stop();
        Raise(PreciseEvent::LimbsNotFound);
        return false;
    }
    columns = AxisError{true, discColumns};
    rows = AxisError{true, discRows};
    return true;
}

void CPreciseGuider::CorrectAxes(double time, AxisError columns, AxisError rows, GuideCommands& commands)
{
    // A limb moved far along itself reads a little across too, by its curve: while one
    // axis is far out, the other is neither corrected nor judged. Seeing's scatter alone
    // does not count as far. Where both are far out, the farther is corrected first and
    // the nearer waits for it: never both.
    const bool farColumns = !m_lost && std::abs(columns.error) > kCrossHold + kFarScatter * m_columns.noise;
    const bool farRows = !m_lost && std::abs(rows.error) > kCrossHold + kFarScatter * m_rows.noise;
    const bool columnsFirst = std::abs(columns.error) >= std::abs(rows.error);
    const bool holdColumns = farRows && !(farColumns && columnsFirst);
    const bool holdRows = farColumns && !(farRows && !columnsFirst);
    m_columns.lastError = columns.error;
    m_rows.lastError = rows.error;
    // Each axis is corrected for its own command's part of the reading.
    const AxisParts parts = m_axes.Split(columns.error, rows.error);
    bool startColumns = false;
    bool startRows = false;
    if (m_box == BoxKind::OneAtATime) {
        // An axis waits while the other's command runs, and the farther is read first: a
        // second command would end the first.
        if (columnsFirst) {
            startColumns = !holdColumns && !m_rows.pulsing && Update(m_columns, time, parts.columns);
            startRows = !holdRows && !m_columns.pulsing && Update(m_rows, time, parts.rows);
        } else {
            startRows = !holdRows && !m_columns.pulsing && Update(m_rows, time, parts.rows);
            startColumns = !holdColumns && !m_rows.pulsing && Update(m_columns, time, parts.columns);
        }
    } else {
        startColumns = !holdColumns && Update(m_columns, time, parts.columns);
        startRows = !holdRows && Update(m_rows, time, parts.rows);
    }
    if (m_event == PreciseEvent::Runaway) {
        m_columns.pulsing = m_rows.pulsing = false;
        commands = Stop();
        return;
    }
    if (startColumns)
        commands.Add(m_columns.command);
    if (startRows)
        commands.Add(m_rows.command);
}

bool CPreciseGuider::Update(Axis& axis, double time, double error)
{
    // Every frame counts towards the mean, those in flight too: they are the low half of
    // each correction's swing.
    if (!m_lost)
        axis.aimBias = std::clamp(axis.aimBias + kBiasGain * error, -m_timing.band, m_timing.band);
    if (axis.pulsing || time < axis.quietFrom) {
        LearnLatency(axis, time, error);
        return false;
    }
    if (!Sample(axis, time, error))
        return false;
    if (axis.count < std::max(m_average, kMinSamples))
        return false;
    const Estimate estimate = EstimateError(axis, time);
    // The first corrections wait for the drift: they are judged against it.
    if (!axis.driftKnown && std::abs(estimate.mean) < kFarBands * kFarScatter * m_timing.band)
        return false;
    const RestReading rest = ReadRest(axis, time);
    const bool judged = axis.judging;
    if (judged && !JudgeLast(axis, time, estimate, rest))
        return false;
    if (m_event == PreciseEvent::Runaway)
        return false;
    // A test goes at once, from the frames just judged.
    if (judged && axis.testing && !rest.knocked)
        return Plan(axis, time, Estimate{estimate.mean, rest.now, rest.scatter}, rest);
    return Plan(axis, time, estimate, rest);
}

// The reading joins the frames averaged, the scatter and the drift's line.
bool CPreciseGuider::Sample(Axis& axis, double time, double error) const
{
    if (Gusting(axis, time, error + axis.corrected))
        return false;
    if (axis.count > 0) {
        // A knock is a step, not scatter: one frame's jump counts only so far.
        // The first steps are each given their full share, so the scatter is known early.
        const double step = std::abs(error - axis.samples[(axis.count - 1) % kMaxAverageFrames]);
        ++axis.steps;
        const double share = std::max(kScatterShare, 1.0 / axis.steps);
        const double counted = axis.steps <= kScatterShareFrames ? step : std::min(step, kStepClip * axis.noise + kStepFloor);
        axis.noise = (1.0 - share) * axis.noise + share * counted * kStepToScatter;
    }
    axis.samples[axis.count % kMaxAverageFrames] = error;
    axis.sampleTimes[axis.count % kMaxAverageFrames] = time;
    ++axis.count;
    FollowDrift(axis, time, error + axis.corrected);
    return true;
}

bool CPreciseGuider::Gusting(Axis& axis, double time, double disturbance) const
{
    const CDriftLine& line = axis.line;
    const std::optional<double> slope = line.Slope();
    const double limit = std::max(kGustOffLine, kFitJumpScatter * axis.noise);
    const bool off =
        line.Weight() >= kMinFitWeight && slope && std::abs(disturbance - line.ValueAt(time, *slope)) > limit;
    axis.gusting = off ? axis.gusting + 1 : 0;
    return axis.gusting > 0 && axis.gusting < kGustFrames;
}

void CPreciseGuider::FollowDrift(Axis& axis, double time, double disturbance) const
{
    CDriftLine& line = axis.line;
    line.Forget(time);
    const std::optional<double> slope = line.Slope();
    if (line.Weight() >= kMinFitWeight && slope) {
        // A gust leaves the line for a few frames and comes back: only a jump that lasts
        // starts the line again.
        if (std::abs(disturbance - line.ValueAt(time, *slope)) < std::max(kFitJump, kFitJumpScatter * axis.noise))
            axis.offLine = 0;
        else if (++axis.offLine < kGustFrames)
            return;
        else
            line.Restart();
    }
    if (line.Empty())
        axis.offLine = 0;
    line.Add(time, disturbance);
    // Under seeing a short line's slope is mostly the shake: the drift known before is
    // kept until the line's slope is sure.
    const std::optional<double> drift = line.Slope();
    const std::optional<double> unsure = line.SlopeScatter(axis.noise);
    if (line.Weight() >= kMinFitWeight && drift && line.Span(time) >= kMinFitSpan && unsure &&
        *unsure <= kSureDrift) {
        axis.drift = *drift;
        axis.driftKnown = true;
    }
}

CPreciseGuider::Estimate CPreciseGuider::EstimateError(const Axis& axis, double time) const
{
    // The mean of the frames averaged, brought forward to now along the drift.
    const int used = std::min(axis.count, m_average);
    double sum = 0.0;
    for (int i = 0; i < used; ++i)
        sum += axis.samples[(axis.count - 1 - i) % kMaxAverageFrames];
    const double oldest = axis.sampleTimes[(axis.count - used) % kMaxAverageFrames];
    Estimate estimate;
    estimate.mean = sum / used + axis.drift * (time - oldest) / 2.0;
    estimate.error = estimate.mean;
    estimate.scatter = axis.noise / std::sqrt(static_cast<double>(used));
    const CDriftLine& line = axis.line;
    if (estimate.scatter > kSteadyScatter && line.Weight() >= kMinLineWeight && line.Span(time) >= kMinLineSpan &&
        line.Slope()) {
        estimate.error = line.ValueAt(time, axis.drift) - axis.corrected;
        estimate.scatter = axis.noise / std::sqrt(line.Weight());
    }
    return estimate;
}

// Their mean is the reading a correction starts from and is judged on.
CPreciseGuider::RestReading CPreciseGuider::ReadRest(const Axis& axis, double time) const
{
    const int kept = std::min(axis.count, kMaxAverageFrames);
    double all = 0.0;
    double times = 0.0;
    double lowest = axis.samples[(axis.count - 1) % kMaxAverageFrames];
    double highest = lowest;
    for (int i = 0; i < kept; ++i) {
        const double sample = axis.samples[(axis.count - 1 - i) % kMaxAverageFrames];
        all += sample;
        times += axis.sampleTimes[(axis.count - 1 - i) % kMaxAverageFrames];
        lowest = std::min(lowest, sample);
        highest = std::max(highest, sample);
    }
    RestReading rest;
    rest.mean = all / kept;
    rest.time = times / kept;
    rest.now = rest.mean + axis.drift * (time - rest.time);
    rest.scatter = axis.noise / std::sqrt(static_cast<double>(kept));
    rest.knocked = highest - lowest > kFitJump + kFarScatter * axis.noise;
    return rest;
}

bool CPreciseGuider::JudgeLast(Axis& axis, double time, const Estimate& estimate, const RestReading& rest)
{
    // The last correction is judged on enough frames to see it through the scatter of
    // both the reading before it and the frames after it; no other starts before. A
    // knock voids the judgement, and a test voided so is sent again.
    if (rest.knocked) {
        axis.judging = false;
        axis.testing = axis.testing || axis.testPulse;
        return true;
    }
    const double sigma = std::sqrt(rest.scatter * rest.scatter + axis.beforeScatter * axis.beforeScatter);
    // Frames are awaited until the move that would decide can be told from seeing.
    const double size = std::abs(axis.pulseSize);
    const bool clear = axis.testPulse ? kTestScatter * sigma < (1.0 + kTestWrongShare) * size
                                      : kLooksWrongScatter * sigma < kPlainlyWrongShare * size;
    if (!clear && time - axis.quietFrom < kJudgeWait &&
        std::abs(estimate.mean) < kFarScatter * kFarBands * m_timing.band)
        return false;
    Judge(axis, rest.mean, rest.time, sigma);
    return true;
}

bool CPreciseGuider::Plan(Axis& axis, double time, const Estimate& estimate, const RestReading& rest)
{
    // Where the error will be when the box acts on a command sent now.
    const double coming = estimate.error + axis.drift * m_latency;
    const double band = std::max(m_timing.band, kDueScatter * estimate.scatter);
    double move = 0.0;
    if (axis.testing) {
        // A correction looked wrong: a pulse of known length towards the reference, big
        // enough to be read through the scatter, tells whether the directions are wrong.
        move = (coming < 0.0 ? -1.0 : 1.0) * std::clamp(kTestScatter * estimate.scatter, kTestMove, kMaxTestMove);
    } else {
        const double side = std::abs(axis.drift) > kNoDrift ? Sign(axis.drift) : 0.0;
        const bool due = side != 0.0 ? coming * side >= band : std::abs(coming) >= band;
        if (!due && std::abs(coming) < std::max(kFarBands * band, kFarScatter * estimate.scatter))
            return false;
        // Aim past zero against the drift, and add what it brings while the correction runs.
        const double aim = m_lost ? 0.0 : -std::clamp(axis.drift * m_timing.leadTime, -band, band) - axis.aimBias;
        move = coming - aim;
        move += axis.drift * std::abs(move) / axis.rate;
        // Until the axis has been seen to answer the right way, its corrections stay small.
        if (!axis.confirmed)
            move = std::clamp(move, -kProbeMove, kProbeMove);
    }
    move = axis.backlash.Plan(move);
    // What the play takes is not known to the line: it starts again, keeping the drift.
    if (axis.backlash.Reversing())
        axis.line.Restart();
    const double duration = std::min(std::abs(move) / axis.rate, m_timing.maxPulse);
    if (duration < m_timing.minPulse)
        return false;
    axis.pulsing = true;
    axis.command = move > 0.0 ? axis.plus : Opposite(axis.plus);
    axis.end = time + duration;
    axis.judging = true;
    axis.testPulse = axis.testing;
    axis.testing = false;
    // Judged from the frames at rest where they are steady, since a lone frame's seeing
    // could hide the correction's effect.
    const bool fromRest = !rest.knocked && rest.scatter < estimate.scatter;
    axis.beforeError = fromRest ? rest.now : estimate.error;
    axis.beforeScatter = fromRest ? rest.scatter : estimate.scatter;
    axis.beforeDrift = axis.drift;
    axis.beforeTime = time;
    axis.pulseSize = Sign(move) * duration * axis.rate;
    axis.corrected += axis.pulseSize;
    axis.backlash.Sent(move);
    return true;
}

// A frame while a correction is in flight: how much of it the picture shows tells how
// long the box took to act on it.
void CPreciseGuider::LearnLatency(const Axis& axis, double time, double error)
{
    if (!axis.judging || axis.rate <= 0.0)
        return;
    const double size = std::abs(axis.pulseSize);
    const double done = Sign(axis.pulseSize) * (axis.beforeError + axis.drift * (time - axis.beforeTime) - error);
    if (done < kPartlyDoneFrom * size || done > kPartlyDoneTo * size || kFarScatter * axis.noise > size)
        return;
    const double latency = time - axis.beforeTime - done / axis.rate;
    if (latency < 0.0 || latency > kLongestLatency)
        return;
    m_latency = m_latencyKnown ? (1.0 - kLatencyShare) * m_latency + kLatencyShare * latency : latency;
    m_latencyKnown = true;
}

// The first reading after a correction: did the picture move the way it was sent? Sigma
// is the scatter of that move as read.
void CPreciseGuider::Judge(Axis& axis, double estimate, double time, double sigma)
{
    const double scatter = kWrongWayScatter * sigma;
    axis.judging = false;
    // The drift as known before the correction: a correction gone wrong bends the line.
    const double moved = (estimate - axis.beforeError - axis.beforeDrift * (time - axis.beforeTime)) * Sign(axis.pulseSize);
    const double size = std::abs(axis.pulseSize);
    if (axis.backlash.Reversing() && scatter < kSteadyScatter * kFarScatter)
        axis.backlash.Learn(size, -moved);  // moved is negative when it came back
    // A jump far larger than the correction could make is the tube knocked, not the
    // correction: it says nothing of the directions. A test voided so is sent again.
    if (moved > kKnockShare * size + scatter) {
        axis.testing = axis.testPulse;
        return;
    }
    if (axis.testPulse) {
        // Only the test, sent on purpose and read through the scatter, stops guiding: it
        // moved the picture the wrong way, far beyond what seeing makes of a move the
        // right way. One that moved it neither way clearly is sent again.
        // The drift is left out: a line bent by corrections gone wrong cannot be trusted,
        // and over a test it moves the picture far less than the test's length.
        const double shifted = (estimate - axis.beforeError) * Sign(axis.pulseSize);
        if (shifted > kTestWrongShare * size) {
            Raise(PreciseEvent::Runaway);
            m_running = false;
            return;
        }
        const bool cameBack = moved < -kTestWrongShare * size;
        axis.testing = !cameBack;
        axis.wrongWay = 0;
        axis.confirmed = axis.confirmed || (cameBack && -moved > scatter);
        return;
    }
    // Looking wrong only calls for the test: a looser bar, so a reversed axis is tested
    // before the limb leaves the search even under seeing. Far out, a correction that did
    // not bring the axis back is tested at once: waiting lets a reversed axis carry the
    // limb away.
    const bool farOut = std::abs(estimate) > kTestWhenFar;
    if (moved > kWrongWayShare * size && (moved > kLooksWrongScatter * sigma || farOut)) {
        const bool plain = moved > kPlainlyWrongShare * size || farOut;
        if (++axis.wrongWay >= kWrongWayLimit || plain)
            axis.testing = true;
    } else if (moved < -kWrongWayShare * size) {
        // Only a clear move the right way lets the corrections grow past a probe.
        axis.wrongWay = 0;
        axis.confirmed = axis.confirmed || -moved > kLooksWrongScatter * sigma;
    }
}

GuideCommands CPreciseGuider::OnTime(double time)
{
    GuideCommands commands;
    bool ended = false;
    for (Axis* axis : {&m_columns, &m_rows}) {
        if (axis->pulsing && axis->end <= time) {
            axis->pulsing = false;
            axis->command = MotionCommand::Stop;
            axis->quietFrom = axis->end + std::max(m_timing.settle, m_latency + kAfterLatency);
            axis->count = 0;
            ended = true;
        }
    }
    if (!ended)
        return commands;
    // STOP stops both axes: the one still running is sent again.
    commands.Add(MotionCommand::Stop);
    for (const Axis* axis : {&m_columns, &m_rows}) {
        if (axis->pulsing)
            commands.Add(axis->command);
    }
    return commands;
}

std::optional<double> CPreciseGuider::NextDeadline() const
{
    std::optional<double> next;
    for (const Axis* axis : {&m_columns, &m_rows}) {
        if (axis->pulsing && (!next || axis->end < *next))
            next = axis->end;
    }
    return next;
}

GuideCommands CPreciseGuider::Stop()
{
    GuideCommands commands;
    commands.Add(MotionCommand::Stop);
    m_columns.pulsing = m_rows.pulsing = false;
    m_columns.command = m_rows.command = MotionCommand::Stop;
    m_running = false;
    return commands;
}

void CPreciseGuider::EnterLost(double time, GuideCommands& commands)
{
    commands.Add(MotionCommand::Stop);
    ResetAxis(m_columns, time);
    ResetAxis(m_rows, time);
    m_lost = true;
    m_goodFrames = 0;
    m_lastDisc = time;
    m_lostSince = time;
    Raise(PreciseEvent::LimbLost);
}

void CPreciseGuider::Raise(PreciseEvent event)
{
    m_event = event;
}

PreciseEvent CPreciseGuider::TakeEvent()
{
    const PreciseEvent event = m_event;
    m_event = PreciseEvent::None;
    return event;
}

MotionCommand CPreciseGuider::InForce() const
{
    if (m_columns.pulsing)
        return m_columns.command;
    return m_rows.pulsing ? m_rows.command : MotionCommand::Stop;
}
