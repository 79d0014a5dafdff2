// The recordings the Siril check reads (bench/siril-check): a session of the simulated
// Sun recorded by the panel, ten seconds guided and ten drifting free, with the picture's
// true offset on every recorded frame; and a star field moved by the same offsets through
// the same recorder, for the star registration Siril can run from a script.
//   siril_recordings OUT_DIR  ->  sun.ser, stars.ser, truth.csv, the session's guide log
//   siril_recordings --registered OUT_DIR  ->  how far apart the stars of Siril's
//       registered r_stars.ser still are (its registration's error), against the motion
//       before it
#include "app/PanelOptions.h"
#include "app/VeskoraDlg.h"
#include "recording/FrameRecorder.h"
#include "recording/SerReader.h"
#include "resources/Resource.h"
#include "tests/closedloop/SteppedGuiding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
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

std::vector<Star> MakeStars()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> across(20.0, 300.0), up(20.0, 220.0), peak(60.0, 230.0);
    std::vector<Star> stars(kStars);
    for (Star& star : stars)
        star = {across(random), up(random), peak(random)};
    return stars;
}

std::vector<Offset> ReadTruth(const QDir& dir)
{
    std::vector<Offset> truth;
    QFile table(dir.filePath(QStringLiteral("truth.csv")));
    if (!table.open(QIODevice::ReadOnly))
        return truth;
    table.readLine();
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().trimmed().split(',');
        if (fields.size() == 3)
            truth.push_back({fields[1].toDouble(), fields[2].toDouble()});
    }
    return truth;
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Where the stars of each frame of a file lie: the mean shift of their centroids from where
// the star list puts them moved by the frame's expected offset (9 x 9 windows; stars near the edge left out),
// in the capture service's bottom-up rows. Empty when the file does not read.
std::vector<Offset> MeasureStars(const QString& path, const std::function<Offset(std::size_t)>& expected)
{
    std::vector<Offset> found;
    CSerReader reader;
    std::string error;
    if (!reader.Open(QFile::encodeName(path).toStdString(), &error)) {
        std::fprintf(stderr, "siril_recordings: %s\n", error.c_str());
        return found;
    }
    const SerHeader& header = reader.Header();
    const int planes = SerPlanes(header.colourId);
    std::vector<std::uint8_t> frame(reader.FrameBytes());
    const std::vector<Star> stars = MakeStars();
    for (std::uint64_t i = 0; i < reader.FrameCount() && reader.ReadFrame(i, frame, &error); ++i) {
        const Offset offset = expected(i);
        double sumX = 0.0, sumY = 0.0;
        int used = 0;
        for (const Star& star : stars) {
            const double ex = star.x + offset.x;
            const double ey = star.y + offset.y;
            if (ex < 30 || ex > 290 || ey < 30 || ey > 210)
                continue;
            double weight = 0.0, cx = 0.0, cy = 0.0;
            for (int y = int(std::lround(ey)) - 4; y <= int(std::lround(ey)) + 4; ++y) {
                for (int x = int(std::lround(ex)) - 4; x <= int(std::lround(ex)) + 4; ++x) {
                    const int row = header.height - 1 - y;  // the file's rows run top-down
                    const std::size_t at = (static_cast<std::size_t>(row) * header.width + x) * planes + planes / 2;
                    const double value = std::max(0.0, frame[at] - 12.0);
                    weight += value;
                    cx += value * x;
                    cy += value * y;
                }
            }
            if (weight <= 0.0)
                continue;
            sumX += cx / weight - ex;
            sumY += cy / weight - ey;
            ++used;
        }
        found.push_back(used > 0 ? Offset{sumX / used, sumY / used} : Offset{NAN, NAN});
    }
    return found;
}

double Rms(const std::vector<Offset>& points)
{
    double sum = 0.0;
    for (const Offset& point : points)
        sum += point.x * point.x + point.y * point.y;
    return std::sqrt(sum / points.size());
}

// The stars measured in our recording against the simulator's truth, and in Siril's
// registered r_stars.ser: what Siril's registration left of the motion is how far it
// mismeasured it.
int MeasureRegistered(const QDir& dir)
{
    const std::vector<Offset> truth = ReadTruth(dir);
    if (truth.empty()) {
        std::fprintf(stderr, "siril_recordings: no truth.csv in %s\n", qPrintable(dir.path()));
        return 1;
    }
    const std::vector<Offset> recorded =
        MeasureStars(dir.filePath(QStringLiteral("stars.ser")), [&truth](std::size_t i) { return truth[i]; });
    std::vector<double> tx, ty;
    for (const Offset& offset : truth) {
        tx.push_back(offset.x);
        ty.push_back(offset.y);
    }
    const Offset middle{Median(tx), Median(ty)};
    // Siril aligns every frame on a reference of its choosing: the windows are found first
    // about the median truth, then centred where the registered stars are.
    std::vector<Offset> registered =
        MeasureStars(dir.filePath(QStringLiteral("r_stars.ser")), [middle](std::size_t) { return middle; });
    std::vector<double> rx, ry;
    for (const Offset& point : registered) {
        rx.push_back(point.x);
        ry.push_back(point.y);
    }
    if (!registered.empty()) {
        const Offset centre{middle.x + Median(rx), middle.y + Median(ry)};
        registered =
            MeasureStars(dir.filePath(QStringLiteral("r_stars.ser")), [centre](std::size_t) { return centre; });
    }
    if (recorded.size() != truth.size() || registered.size() != truth.size()) {
        std::fprintf(stderr, "siril_recordings: %zu truth, %zu recorded, %zu registered frames\n", truth.size(),
                     recorded.size(), registered.size());
        return 1;
    }
    std::vector<Offset> recordingError;
    std::vector<Offset> left;
    std::vector<double> lx, ly;
    for (const Offset& point : registered) {
        lx.push_back(point.x);
        ly.push_back(point.y);
    }
    // Siril aligns on its own reference frame: what is left is measured about the median.
    const Offset leftMiddle{Median(lx), Median(ly)};
    for (std::size_t i = 0; i < truth.size(); ++i) {
        recordingError.push_back(recorded[i]);
        left.push_back({registered[i].x - leftMiddle.x, registered[i].y - leftMiddle.y});
    }
    std::vector<Offset> motion;
    for (const Offset& offset : truth)
        motion.push_back({offset.x - middle.x, offset.y - middle.y});
    std::printf("frames: %zu\n", truth.size());
    std::printf("motion (simulator's truth): %.2f px RMS about its median\n", Rms(motion));
    std::printf("stars measured in the recording against the truth: %.3f px RMS\n", Rms(recordingError));
    std::printf("motion left after Siril's registration: %.3f px RMS (Siril's registration error)\n", Rms(left));
    return Rms(left) <= 1.0 ? 0 : 1;
}

int MakeRecordings(const QDir& out)
{
    QDir().mkpath(out.path());

    ObservatoryOptions options;
    options.mount.driftX = 1.5;
    options.mount.driftY = -1.0;
    PanelOptions panel;
    panel.logFolder = out.path();
    CSteppedGuiding guiding(options, panel);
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
    guiding.ClickLimbsWhereTheDiscIs();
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

    const std::vector<Star> stars = MakeStars();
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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--registered")
        return MeasureRegistered(QDir(QString::fromLocal8Bit(argv[2])));
    if (argc != 2) {
        std::fprintf(stderr, "usage: siril_recordings OUT_DIR | --registered OUT_DIR\n");
        return 2;
    }
    return MakeRecordings(QDir(QString::fromLocal8Bit(argv[1])));
}
