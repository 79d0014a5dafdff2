// How well each guiding mode holds the limb: the stepped simulation of the whole loop (the
// real panel, its port on a pseudo-terminal, the simulated box, mount and Sun) run for
// scenes that each change one thing from a base scene, the default step and the precise
// mode side by side; then the tube knocked at the base scene. A report, not a test: it
// prints figures and judges nothing.
#include "app/PanelOptions.h"
#include "guiding/GuidingTexts.h"
#include "tests/closedloop/SteppedGuiding.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// The loop is judged after it has had this long to take hold.
constexpr double kSettling = 2.0;
// A knocked run: tracked this long before the knock and watched this long after it.
constexpr double kBeforeKnock = 30.0;
// Each knock runs this long after it, so a loop that never settles shows "never" in the back
// column only after this much simulated time.
constexpr double kAfterKnock = 60.0;
// Knock sizes in pixels; PrintKnockTable applies each along the columns, the rows and the
// diagonal, and the diagonal moves both axes by the full size (6 gives dx 6, dy 6), not by size
// over root two.
constexpr double kKnocks[] = {6.0, 10.0, 13.0, 20.0, 30.0, 40.0};

// One row of the hold table. The defaults are the base scene, and each row built in Scenes copies
// it and changes the fields its name says; OptionsFor turns a scene into the simulation's options.
struct Scene {
    std::string name;
    double driftX = 0.6;  // pixels per second along the columns
    double driftY = 0.3;  // along the rows
    double guideRate = 10.0;  // pixels per second
    // OptionsFor turns this into a latency in seconds by multiplying by
    // CSteppedGuiding::kFrameInterval.
    int latencyFrames = 0;  // the box's command latency, in frame intervals
    double seeing = 0.0;  // σ of the shake, pixels
    double backlash = 2.0;  // pixels of play per axis
    // When positive, StartTracking gives this to the precise mode instead of the --average value.
    int averageFrames = 0;  // frames the precise mode averages; 0: the report's
    // Read twice: OptionsFor makes the simulated box one-at-a-time from it, and StartTracking
    // passes it to the precise mode.
    BoxKind box = BoxKind::BothAxes;  // the box's kind, and 추적 설정 says so
    double gust = 0.0;  // pixels a gust throws the picture
    double turn = 0.0;  // the camera's turn from upright, degrees
    // OptionsFor gives this to both the mount's jitter and the observatory's own seed, so one
    // number changes the whole draw.
    std::uint32_t seed = 1;  // of the seeing and the gusts
    double sunRadius = 90.0;  // pixels; the frame is 320 x 240
};

// Seed 1 keeps the bare name, so the seed 1 row of a family matches a plain name; ("gust 2", 3)
// gives "gust 2 seed 3".
std::string Named(const std::string& name, std::uint32_t seed)
{
    return seed == 1 ? name : name + " seed " + std::to_string(seed);
}

// The order here is the order of the hold table's rows, and these names are what --scenes matches
// against.
std::vector<Scene> Scenes()
{
    const Scene base{"base"};
    std::vector<Scene> scenes{base};
    // The DEC drift is always half the RA drift, as for the base's 0.6 and 0.3; 2.0 gives 2.0 and
    // 1.0.
    for (double drift : {0.3, 2.0}) {
        Scene scene = base;
        // QString::number prints 0.3 as "0.3", where std::to_string would give "0.300000".
        scene.name = "drift " + QString::number(drift).toStdString();
        scene.driftX = drift;
        scene.driftY = drift / 2;
        scenes.push_back(scene);
    }
    for (double rate : {5.0, 30.0}) {
        Scene scene = base;
        scene.name = "rate " + QString::number(rate).toStdString();
        scene.guideRate = rate;
        scenes.push_back(scene);
    }
    for (int frames : {1, 3}) {
        Scene scene = base;
        scene.name = "latency " + std::to_string(frames);
        scene.latencyFrames = frames;
        scenes.push_back(scene);
    }
    for (double seeing : {0.5, 1.0, 2.0}) {
        Scene scene = base;
        scene.name = "seeing " + QString::number(seeing).toStdString();
        scene.seeing = seeing;
        scenes.push_back(scene);
    }
    // Three seeds, two seeings and two averages less the two seed-1 unaveraged cases: ten rows.
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        for (double seeing : {1.0, 2.0}) {
            for (int average : {0, 5}) {
                if (seed == 1 && average == 0)
                    continue;  // the seeing rows above
                Scene scene = base;
                const std::string averaged = average > 0 ? " average " + std::to_string(average) : "";
                scene.name = Named("seeing " + QString::number(seeing).toStdString() + averaged, seed);
                scene.seeing = seeing;
                scene.averageFrames = average;
                scene.seed = seed;
                scenes.push_back(scene);
            }
        }
    }
    // Three frames of latency together with seeing 1, once per seed, to see whether latency and
    // shake together differ from either alone.
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        Scene late = base;
        late.name = Named("latency 3 seeing 1", seed);
        late.latencyFrames = 3;
        late.seeing = 1.0;
        late.seed = seed;
        scenes.push_back(late);
    }
    // Four gust sizes times three seeds: twelve rows, the seed-1 ones named without a seed.
    for (double gust : {1.0, 2.0, 3.0, 4.0}) {
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            Scene scene = base;
            scene.name = Named("gust " + QString::number(gust).toStdString(), seed);
            scene.gust = gust;
            scene.seed = seed;
            scenes.push_back(scene);
        }
    }
    // Zero seeing leaves the name without a seeing suffix, so the rows read "turned 30", "turned
    // 30 seeing 1" and so on.
    for (double turn : {30.0, 45.0}) {
        for (double seeing : {0.0, 1.0}) {
            Scene scene = base;
            scene.name = "turned " + QString::number(turn).toStdString() +
                         (seeing > 0.0 ? " seeing " + QString::number(seeing).toStdString() : std::string());
            scene.turn = turn;
            scene.seeing = seeing;
            scenes.push_back(scene);
        }
    }
    // Unlike the other rows this one changes two things, the box kind and the drift, which is
    // raised to 2 / 1 px/s.
    Scene oneCommand = base;
    oneCommand.name = "one-command box drift 2";
    oneCommand.driftX = 2.0;
    oneCommand.driftY = 1.0;
    oneCommand.box = BoxKind::OneAtATime;
    scenes.push_back(oneCommand);
    return scenes;
}

// The command line's settings, shared by every run of all three tables.
struct ReportOptions {
    double minutes = 10.0;
    bool givenRates = false;  // the precise mode gets the scene's rates instead of calibrating
    int averageFrames = 1;
    PanelOptions panel;  // the folder the guide logs go to
};

// Everything not set here keeps ObservatoryOptions' own defaults; the sun's radius and the camera
// turn come from the scene so CalibrationScenes can vary them too.
ObservatoryOptions OptionsFor(const Scene& scene)
{
    ObservatoryOptions options;
    options.mount.driftX = scene.driftX;
    options.mount.driftY = scene.driftY;
    options.mount.guideRate = scene.guideRate;
    options.mount.jitterSigma = scene.seeing;
    options.mount.backlash = scene.backlash;
    options.mount.gust = scene.gust;
    options.mount.turnDegrees = scene.turn;
    options.mount.jitterSeed = scene.seed;
    options.seed = scene.seed;
    options.sun.radius = scene.sunRadius;
    options.commandLatency = scene.latencyFrames * CSteppedGuiding::kFrameInterval;
    options.boxOneAtATime = scene.box == BoxKind::OneAtATime;
    return options;
}

// Starts the panel in the mode (the precise one calibrated, or given the scene's rates)
// and clicks both limbs. Empty, or why tracking did not start.
std::string StartTracking(CSteppedGuiding& guiding, const Scene& scene, GuidingMode mode,
                          const ReportOptions& report)
{
    std::string error;
    if (!guiding.Start(&error))
        return error;
    // The default mode needs neither rates nor directions, and UseMode is not called for it, so
    // the panel keeps the mode it starts in.
    if (mode == GuidingMode::Precise) {
        if (report.givenRates) {
            // The same rate is given on both axes, since a scene has one guide rate.
            guiding.UseGuideRates({scene.guideRate, scene.guideRate});
        } else {
            const CalibrationResult calibration = guiding.Calibrate();
            // A refused calibration ends the run; HoldCells and KnockCells then show this text in
            // the row's first cell.
            if (calibration.outcome != CalibrationOutcome::Succeeded)
                return "calibration: " + calibration.message;
            guiding.SetDirections(calibration.directions);
        }
        // A scene's own average wins over --average: "seeing 1 average 5" averages 5 frames
        // whatever the option says.
        guiding.UseMode({GuidingMode::Precise, scene.averageFrames > 0 ? scene.averageFrames : report.averageFrames,
                         scene.box});
    }
    guiding.ClickLimbsWhereTheDiscIs();
    // Tracking must be on after the clicks, or the run would measure nothing; the caller gets a
    // non-empty reason.
    if (!guiding.Tracking())
        return "the limb selection did not start tracking";
    return {};
}

// Fixed-point with the given decimals: Figure(31.64, 0) gives "32", Figure(1.234, 2) gives "1.23".
std::string Figure(double value, int decimals)
{
    return QString::number(value, 'f', decimals).toStdString();
}

// One mode's cells of a scene's row.
std::vector<std::string> HoldCells(const Scene& scene, GuidingMode mode, const ReportOptions& report)
{
    // A fresh simulation for each mode, so the default and the precise runs start from the same
    // scene and seed.
    CSteppedGuiding guiding(OptionsFor(scene), report.panel);
    if (const std::string failure = StartTracking(guiding, scene, mode, report); !failure.empty())
        return {failure, "", "", "", "", "", "", ""};
    guiding.Run(report.minutes * 60.0);

    // Frames before this are left out so the first pull onto the limb does not count: tracking
    // started at 12 s means judging from 14 s.
    const double from = *guiding.TrackingStart() + kSettling;
    const GuidingFigures figures = MeasureGuiding(guiding.TrackedFrames(), from);
    const CommandActivity activity =
        MeasureCommandActivity(guiding.Observatory().Box().Received(), from);
    // The per-minute columns divide by this: 300 command changes over 9.5 judged minutes prints
    // 32.
    const double judgedMinutes = (guiding.Observatory().Time() - from) / 60.0;
    return {Figure(figures.rmsX, 2),
            Figure(figures.rmsY, 2),
            Figure(figures.largestX, 2),
            Figure(figures.largestY, 2),
            Figure(activity.changes / judgedMinutes, 0),
            Figure(activity.reversals / judgedMinutes, 1),
            std::to_string(figures.lostLimbFrames),
            guiding.Tracking() ? "yes" : "no"};
}

// One mode's cells of a knock's row.
std::vector<std::string> KnockCells(double dx, double dy, GuidingMode mode, const ReportOptions& report)
{
    // Knocks are always made at the base scene, whatever --scenes picked.
    const Scene base{"base"};
    CSteppedGuiding guiding(OptionsFor(base), report.panel);
    if (const std::string failure = StartTracking(guiding, base, mode, report); !failure.empty())
        return {failure, "", "", "", ""};
    guiding.Run(kBeforeKnock);
    // Settling, lost-limb frames and status lines are all counted from this moment.
    const double knockedAt = guiding.Observatory().Time();
    guiding.Knock(dx, dy);
    guiding.Run(kAfterKnock);

    // No value means the limbs never came back within 1 px and stayed there within the run; the
    // cell then reads "never".
    const std::optional<double> back = TimeToSettle(guiding.TrackedFrames(), knockedAt);
    const GuidingFigures after = MeasureGuiding(guiding.TrackedFrames(), knockedAt);
    // With an empty text this fills the status lines column; with kLimbLostText below it fills the
    // lost told column.
    const int written = guiding.CountStatusLines({}, knockedAt);
    return {back ? Figure(*back, 2) : std::string("never"),
            std::to_string(after.lostLimbFrames),
            std::to_string(written),
            std::to_string(guiding.CountStatusLines(kLimbLostText, knockedAt)),
            guiding.Tracking() ? "yes" : "no"};
}

// A Markdown table row: the name, then all of the default mode's cells, then all of the precise
// mode's, the order PrintHeader names them in.
void PrintRow(const std::string& name, const std::vector<std::string>& defaultCells,
              const std::vector<std::string>& preciseCells)
{
    std::string row = "| " + name + " |";
    for (const auto* cells : {&defaultCells, &preciseCells}) {
        for (const std::string& cell : *cells)
            row += " " + cell + " |";
    }
    std::printf("%s\n", row.c_str());
    // Each row can take minutes of simulation, so it is flushed to show progress when stdout is a
    // pipe.
    std::fflush(stdout);
}

// Each column appears twice, first with D then with P: {"back (s)"} gives "| knock | D back (s) |
// P back (s) |", and the rule right-aligns every data column with "---:".
void PrintHeader(const std::string& first, const std::vector<std::string>& columns)
{
    std::string header = "| " + first + " |";
    std::string rule = "|---|";
    for (const char* mode : {"D", "P"}) {
        for (const std::string& column : columns) {
            header += std::string(" ") + mode + " " + column + " |";
            rule += "---:|";
        }
    }
    std::printf("%s\n%s\n", header.c_str(), rule.c_str());
}

void PrintHoldTable(const ReportOptions& report, const QRegularExpression& filter)
{
    // The base scene's figures in this text are written out by hand, so they must be kept in step
    // with Scene's defaults.
    std::printf("Holding the limb: %.4g simulated minutes a run at one frame per %.0f ms, judged "
                "from %.0f s after tracking started. Base scene: drift 0.6 / 0.3 px/s, guide "
                "rate 10 px/s, latency 0, seeing 0, backlash 2 px per axis; each other row "
                "changes the one thing it names (drift x px/s with y half of it; guide rate "
                "px/s; latency in frames of %.0f ms; seeing σ px). D: the default step; P: the "
                "precise mode averaging %d frame(s), %s. Errors: where the mount points across "
                "each limb against its reference, RA limb along the columns (x), DEC limb "
                "along the rows (y). Changes: command bytes differing from the one before; "
                "reversals: motions opposite to the axis's last, begun within %.0f s of its "
                "end; lost-limb frames: readouts showing 15 or -15; tracking: still on at the "
                "end (no: a guard stopped it). Rows naming an average set the precise mode's; "
                "the one-command box runs one command at a time and 추적 설정 says so; a gust "
                "throws the picture that many px in a random direction for 3 frames, at random "
                "moments and often on the frame after an axis stops; turned: the camera turned "
                "that many degrees off the axes; seed: another draw of the seeing, gusts and "
                "picture noise.\n\n",
                report.minutes, CSteppedGuiding::kFrameInterval * 1000.0, kSettling,
                CSteppedGuiding::kFrameInterval * 1000.0, report.averageFrames,
                report.givenRates ? "given the scene's guide rate on both axes"
                                  : "with the rates its calibration measured first",
                kReversalWindow);
    PrintHeader("scene", {"RMS x (px)", "RMS y (px)", "largest x (px)", "largest y (px)",
                          "changes/min", "reversals/min", "lost-limb frames", "tracking"});
    // Each scene runs the whole simulation twice, once per mode, so a full table costs two runs of
    // --minutes per row.
    for (const Scene& scene : Scenes()) {
        // Scenes whose name does not match are skipped; the header above is printed even when none
        // match.
        if (!filter.match(QString::fromStdString(scene.name)).hasMatch())
            continue;
        PrintRow(scene.name, HoldCells(scene, GuidingMode::Default, report),
                 HoldCells(scene, GuidingMode::Precise, report));
    }
}

void PrintKnockTable(const ReportOptions& report, const QRegularExpression& filter)
{
    // The knock table is printed whatever the filter, only its rows are filtered.
    std::printf("\nKnocks at the base scene: tracked %.0f s, the tube knocked (the pointing "
                "jumps along the columns, the rows, or both by as much), watched %.0f s more. Back: seconds from the knock until both limbs "
                "are within 1 px of their references and stay so for 1 s (never: not within "
                "the run). Lost-limb frames, the status log's lines the panel wrote and those "
                "telling a lost limb (\"%s\") are counted from the knock; tracking: still on "
                "at the end.\n\n",
                kBeforeKnock, kAfterKnock, std::string(kLimbLostText).c_str());
    PrintHeader("knock", {"back (s)", "lost-limb frames", "status lines", "lost told", "tracking"});
    struct Direction {
        const char* name;
        double x, y;
    };
    // The unit offsets multiply the knock size, so only the diagonal moves both axes.
    const Direction directions[] = {{"columns", 1.0, 0.0}, {"rows", 0.0, 1.0}, {"diagonal", 1.0, 1.0}};
    // Six sizes times three directions: eighteen rows, named like "knock 6 columns", which
    // --scenes matches.
    for (double knock : kKnocks) {
        for (const Direction& direction : directions) {
            const std::string name = "knock " + Figure(knock, 0) + " " + direction.name;
            if (!filter.match(QString::fromStdString(name)).hasMatch())
                continue;
            const double dx = knock * direction.x;
            const double dy = knock * direction.y;
            PrintRow(name, KnockCells(dx, dy, GuidingMode::Default, report),
                     KnockCells(dx, dy, GuidingMode::Precise, report));
        }
    }
}

// Only what the calibration rows vary; PrintCalibrationTable copies these onto a base Scene, and
// brace lists fill them in this order.
struct CalibrationScene {
    std::string name;
    double seeing = 0.0;
    std::uint32_t seed = 1;
    double sunRadius = 90.0;
    double turn = 0.0;
};

std::vector<CalibrationScene> CalibrationScenes()
{
    // One plain row, five seeds of seeing 2, one turned, one overfilling and three overfilling
    // with seeing: eleven rows.
    std::vector<CalibrationScene> scenes{{"calibration"}};
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u})
        scenes.push_back({Named("calibration seeing 2", seed), 2.0, seed});
    // In field order: seeing 0, seed 1, radius 90, turn 30.
    scenes.push_back({"calibration turned 30", 0.0, 1, 90.0, 30.0});
    scenes.push_back({"calibration overfilling", 0.0, 1, 180.0});
    for (std::uint32_t seed : {1u, 2u, 3u})
        scenes.push_back({Named("calibration overfilling seeing 2", seed), 2.0, seed, 180.0});
    return scenes;
}

void PrintCalibrationTable(const ReportOptions& report, const QRegularExpression& filter)
{
    std::printf("\nCalibration (방향 보정) at the base scene's drift and 10 px/s guide rate on both "
                "axes, 2 px of play: the rates it measured, the larger error of the two against "
                "the truth, the uncertainty it gave (one standard deviation, as a share of the "
                "rate), whether it warned (past %.0f %%) and the play it measured on each axis. "
                "Overfilling: a disc of radius 180 px in the 320 x 240 frame.\n\n",
                kRateUncertaintyWarning * 100.0);
    std::printf("| scene | outcome | RA rate (px/s) | DEC rate (px/s) | error (%%) | uncertainty (%%) | "
                "warned | camera angle (°) | RA play (px) | DEC play (px) |\n"
                "|---|---|---:|---:|---:|---:|---|---:|---:|---:|\n");
    for (const CalibrationScene& calibration : CalibrationScenes()) {
        if (!filter.match(QString::fromStdString(calibration.name)).hasMatch())
            continue;
        // Starting from a Scene keeps the base's drift, 10 px/s guide rate and 2 px of play that
        // the table's text states.
        Scene scene{calibration.name};
        scene.seeing = calibration.seeing;
        scene.seed = calibration.seed;
        scene.sunRadius = calibration.sunRadius;
        scene.turn = calibration.turn;
        CSteppedGuiding guiding(OptionsFor(scene), report.panel);
        std::string error;
        if (!guiding.Start(&error)) {
            // Empty cells keep the row's ten columns; a failed start does not stop the rows after
            // it.
            std::printf("| %s | %s | | | | | | | | |\n", calibration.name.c_str(), error.c_str());
            continue;
        }
        const CalibrationResult result = guiding.Calibrate();
        if (result.outcome != CalibrationOutcome::Succeeded) {
            std::printf("| %s | refused: %s | | | | | | | | |\n", calibration.name.c_str(), result.message.c_str());
            continue;
        }
        // The worse axis against the true rate: measured 9.6 and 10.3 at 10 px/s gives 0.4,
        // printed as 4.0 %.
        const double worst =
            std::max(std::abs(result.raRate - scene.guideRate), std::abs(result.decRate - scene.guideRate));
        std::printf("| %s | succeeded | %s | %s | %s | %s | %s | %s | %s | %s |\n", calibration.name.c_str(),
                    Figure(result.raRate, 2).c_str(), Figure(result.decRate, 2).c_str(),
                    Figure(100.0 * worst / scene.guideRate, 1).c_str(),
                    Figure(100.0 * result.rateUncertainty, 1).c_str(), result.rateWarning ? "yes" : "no",
                    Figure(result.cameraAngle, 1).c_str(), Figure(result.raPlay, 1).c_str(),
                    Figure(result.decPlay, 1).c_str());
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen only when nothing is set, so a run can still choose a visible platform to watch
    // the panel.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Runs the guiding loop on the simulated telescope in the default and the precise mode "
        "for scenes that each change one thing from a base scene, and after knocks of the "
        "tube, and prints a table row for each.");
    parser.addHelpOption();
    const QCommandLineOption minutesOption("minutes", "Simulated minutes per scene (default 10).",
                                           "minutes", "10");
    const QCommandLineOption scenesOption(
        "scenes", "Run only the scenes and knocks whose name matches REGEX (e.g. 'base|knock 6').",
        "REGEX", ".");
    const QCommandLineOption givenRatesOption(
        "given-rates", "Give the precise mode the scene's guide rate instead of calibrating.");
    const QCommandLineOption averageOption(
        "average", "Frames the precise mode averages (1 to 30, default 1).", "frames", "1");
    const QCommandLineOption logDirOption(
        "log-dir", "Keep each run's guide log in DIR (default: a temporary folder, discarded).",
        "DIR");
    for (const QCommandLineOption& option :
         {minutesOption, scenesOption, givenRatesOption, averageOption, logDirOption})
        parser.addOption(option);
    parser.process(app);

    ReportOptions report;
    bool valid = false;
    report.minutes = parser.value(minutesOption).toDouble(&valid);
    // Written as not-greater-than-zero so NaN, which fails every comparison, is rejected too.
    if (!valid || !(report.minutes > 0.0)) {
        std::fprintf(stderr, "guiding_report: --minutes needs a positive number\n");
        // Exit code 2 for bad arguments, apart from the 0 of a finished report.
        return 2;
    }
    report.averageFrames = parser.value(averageOption).toInt(&valid);
    // The upper bound is the panel's own limit, so the report never asks the precise mode for more
    // frames than it takes.
    if (!valid || report.averageFrames < 1 || report.averageFrames > kMaxAverageFrames) {
        std::fprintf(stderr, "guiding_report: --average needs a whole number from 1 to %d\n",
                     kMaxAverageFrames);
        return 2;
    }
    report.givenRates = parser.isSet(givenRatesOption);
    // The default "." matches any non-empty name, so with no --scenes every row of every table
    // runs.
    const QRegularExpression filter(parser.value(scenesOption));
    if (!filter.isValid()) {
        std::fprintf(stderr, "guiding_report: --scenes: %s\n",
                     filter.errorString().toLocal8Bit().constData());
        return 2;
    }
    // Made even when --log-dir is given; it lives until main returns, so the logs last through all
    // three tables and are then removed with it.
    QTemporaryDir discardedLogs;
    report.panel.logFolder = parser.isSet(logDirOption) ? parser.value(logDirOption) : discardedLogs.path();

    // The three tables go out in this order with the same filter; each prints its text and header
    // even when the filter leaves it no rows.
    PrintHoldTable(report, filter);
    PrintKnockTable(report, filter);
    PrintCalibrationTable(report, filter);
    return 0;
}
