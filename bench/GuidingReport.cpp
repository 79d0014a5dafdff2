// How well the guiding holds the limb: the stepped simulation of the whole loop (the real
// panel, its port on a pseudo-terminal, the simulated box, mount and Sun) run for several
// mount drifts and seeings, one table row each. A report, not a test: it prints figures
// and judges nothing.
#include "app/GuideMonitor.h"
#include "tests/closedloop/SteppedGuiding.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

// The limbs the operator clicks: the left limb at view position (70, 120) and the bottom
// limb at (160, 210).
constexpr int kLeftLimbX = 70;
constexpr int kLeftLimbY = 120;
constexpr int kBottomLimbX = 160;
constexpr int kBottomLimbY = 210;
// The loop is judged after it has had this long to take hold.
constexpr double kSettling = 2.0;

struct Drift {
    double x;  // pixels per second along the columns
    double y;  // along the rows
};
constexpr Drift kDrifts[] = {{0.0, 0.0}, {0.3, 0.15}, {0.6, 0.3}, {1.2, 0.6}, {2.4, 1.2}};
constexpr double kSeeings[] = {0.0, 0.5, 1.0};

void PrintRow(const Drift& drift, double seeing, double minutes)
{
    ObservatoryOptions options;
    options.mount.driftX = drift.x;
    options.mount.driftY = drift.y;
    options.mount.jitterSigma = seeing;
    CSteppedGuiding guiding(options);
    std::string error;
    if (!guiding.Start(&error)) {
        std::printf("| %.2g / %.2g | %.1f | %s |\n", drift.x, drift.y, seeing, error.c_str());
        return;
    }
    guiding.ClickLimb(kLeftLimbX, kLeftLimbY);
    guiding.ClickLimb(kBottomLimbX, kBottomLimbY);
    if (!guiding.Tracking()) {
        std::printf("| %.2g / %.2g | %.1f | the limb selection did not start tracking |\n",
                    drift.x, drift.y, seeing);
        return;
    }
    guiding.Run(minutes * 60.0);

    const double from = *guiding.TrackingStart() + kSettling;
    const GuidingFigures figures = MeasureGuiding(guiding.TrackedFrames(), from);
    const CommandCounts commands = CountCommands(guiding.Observatory().Box().Received(), from);
    const double judgedMinutes = guiding.Observatory().Time() / 60.0 - from / 60.0;
    std::printf("| %.2g / %.2g | %.1f | %.2f | %.2f | %.1f %% | %.2f | %.2f | %.0f | %.0f | %.0f "
                "| %d |\n",
                drift.x, drift.y, seeing, figures.rmsError, figures.largestError,
                100.0 * figures.ShareWithin(3.0), figures.shownRmsError,
                figures.shownLargestError, commands.raMotions / judgedMinutes,
                commands.decMotions / judgedMinutes, commands.stops / judgedMinutes,
                figures.lostLimbFrames);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Runs the guiding loop on the simulated telescope for several drifts and seeings "
        "and prints one table row for each.");
    parser.addHelpOption();
    const QCommandLineOption minutesOption("minutes", "Simulated minutes per row (default 10).",
                                           "minutes", "10");
    parser.addOption(minutesOption);
    const QCommandLineOption logDirOption(
        "log-dir", "Keep each row's guide log in DIR (default: a temporary folder, discarded).",
        "DIR");
    parser.addOption(logDirOption);
    parser.process(app);
    QTemporaryDir discardedLogs;
    SetGuideLogFolder(parser.isSet(logDirOption) ? parser.value(logDirOption) : discardedLogs.path());
    bool valid = false;
    const double minutes = parser.value(minutesOption).toDouble(&valid);
    if (!valid || minutes <= 0.0) {
        std::fprintf(stderr, "guiding_report: --minutes needs a positive number\n");
        return 2;
    }

    std::printf("Limb error: how far the mount has moved the picture across each limb since "
                "that limb's reference patch was taken (the larger of the RA and DEC limbs); "
                "'shown' adds the seeing shake, as the frames show it. Over %.4g simulated "
                "minutes at one frame per %.0f ms, from %.0f s after tracking started. "
                "Commands per minute as the box heard them; lost-limb frames: readouts "
                "showing 15 or -15.\n\n",
                minutes, CSteppedGuiding::kFrameInterval * 1000.0, kSettling);
    std::printf("| drift x / y (px/s) | seeing σ (px) | RMS error (px) | largest (px) "
                "| within 3 px | shown RMS (px) | shown largest (px) | RA motions/min "
                "| DEC motions/min | STOPs/min | lost-limb frames |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Drift& drift : kDrifts) {
        for (double seeing : kSeeings)
            PrintRow(drift, seeing, minutes);
    }
    return 0;
}
