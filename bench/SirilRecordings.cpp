// The recordings the Siril check reads (bench/siril-check): a session of the simulated
// Sun recorded by the panel, ten seconds guided and ten drifting free, with the picture's
// true offset on every recorded frame; and a star field moved by the same offsets through
// the same recorder, for the star registration Siril can run from a script.
//   siril_recordings OUT_DIR  ->  sun.ser, stars.ser, truth.csv, the session's guide log
#include "app/GuideMonitor.h"
#include "app/VeskoraDlg.h"
#include "recording/FrameRecorder.h"
#include "resources/Resource.h"
#include "tests/closedloop/SteppedGuiding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr double kGuidedSeconds = 10.0;
constexpr double kFreeSeconds = 10.0;
constexpr int kStars = 60;
constexpr double kStarSigma = 1.3;

struct Offset {
    double x;
    double y;
};

struct Star {
    double x;
    double y;  // rows counted from the bottom, as the frame stores them
    double peak;
};

// A frame of the capture format (bottom-up, blue-green-red) with the stars moved by the
// offset, as the mount moves the Sun's picture.
void RenderStars(const std::vector<Star>& stars, const Offset& offset, std::vector<std::uint8_t>& frame)
{
    std::vector<double> sky(320 * 240, 12.0);
    for (const Star& star : stars) {
        const double cx = star.x + offset.x;
        const double cy = star.y + offset.y;
        for (int y = std::max(0, int(cy) - 6); y <= std::min(239, int(cy) + 6); ++y)
            for (int x = std::max(0, int(cx) - 6); x <= std::min(319, int(cx) + 6); ++x)
                sky[y * 320 + x] += star.peak * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) /
                                                          (2 * kStarSigma * kStarSigma));
    }
    for (std::size_t i = 0; i < sky.size(); ++i) {
        const auto value = static_cast<std::uint8_t>(std::min(255.0, std::round(sky[i])));
        frame[3 * i] = frame[3 * i + 1] = frame[3 * i + 2] = value;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: siril_recordings OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    SetGuideLogFolder(out.path());

    ObservatoryOptions options;
    options.mount.driftX = 1.5;
    options.mount.driftY = -1.0;
    CSteppedGuiding guiding(options);
    std::string error;
    if (!guiding.Start(&error)) {
        std::fprintf(stderr, "siril_recordings: %s\n", error.c_str());
        return 1;
    }
    std::vector<Offset> truth;
    guiding.ReplaceFrames([&](std::uint8_t*, std::size_t) {
        truth.push_back({guiding.Observatory().Mount().OffsetX(), guiding.Observatory().Mount().OffsetY()});
    });
    if (!g_pMainDlg->StartRecording(out.filePath(QStringLiteral("sun.ser"))))
        return 1;
    guiding.ClickLimb(70, 120);
    guiding.ClickLimb(160, 210);
    guiding.Run(kGuidedSeconds);
    auto* trackingButton = qobject_cast<QAbstractButton*>(g_pMainDlg->GetDlgItem(IDC_TRACK_TOGGLE)->GetWidget());
    trackingButton->click();
    guiding.Run(kFreeSeconds);
    g_pMainDlg->StopRecording();

    QFile table(out.filePath(QStringLiteral("truth.csv")));
    if (!table.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    table.write("frame,offset_x,offset_y\n");
    for (std::size_t i = 0; i < truth.size(); ++i)
        table.write(QStringLiteral("%1,%2,%3\n").arg(i).arg(truth[i].x, 0, 'f', 4).arg(truth[i].y, 0, 'f', 4).toUtf8());

    std::mt19937 random(7);
    std::uniform_real_distribution<double> across(20.0, 300.0), up(20.0, 220.0), peak(60.0, 230.0);
    std::vector<Star> stars(kStars);
    for (Star& star : stars)
        star = {across(random), up(random), peak(random)};
    // A slot for every frame: the bench pushes faster than real time and drops none.
    CFrameRecorder recorder(truth.size());
    if (!recorder.Start(QFile::encodeName(out.filePath(QStringLiteral("stars.ser"))).toStdString(), 320, 240,
                        SerTicksFromUnixMicroseconds(0), &error))
        return 1;
    std::vector<std::uint8_t> frame(320 * 240 * 3);
    for (std::size_t i = 0; i < truth.size(); ++i) {
        RenderStars(stars, truth[i], frame);
        recorder.Push(frame.data(), frame.size(), static_cast<std::uint32_t>(i * 66));
    }
    const RecordingFigures figures = recorder.Stop();
    std::printf("sun.ser and stars.ser: %zu frames each (%llu written, %llu dropped)\n", truth.size(),
                static_cast<unsigned long long>(figures.written), static_cast<unsigned long long>(figures.dropped));
    return figures.dropped == 0 ? 0 : 1;
}
