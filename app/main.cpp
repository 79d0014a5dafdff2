// Start-up: the command line, the real message box, with --desktop the user's data folder
// as working directory, with --simulate the simulated observatory in place of the
// hardware, with --replay a file in place of the camera, and with --indi-camera an INDI
// camera chosen for the run.
#include "app/ExitSignals.h"
#include "app/IndiCameras.h"
#include "app/PanelOptions.h"
#include "app/Replay.h"
#include "app/Simulation.h"
#include "app/VeskoraDlg.h"
#include "app/VeskoraApp.h"
#include "indi/IndiTarget.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/QtMessageBox.h"
#include "platform/indicamera/IndiCaptureDriver.h"
#include "settings/SettingsFolder.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Whether an --indi-camera value names no camera.
bool NamesNoIndiCamera(const char* value)
{
    // Only whether a target came out counts here; the parse's error text is printed later, when
    // main parses the value again.
    return !ParseIndiTarget(value).target;
}

// --help and --version only print, and a simulator option without --simulate or an INDI
// camera's target that names no camera is only refused: none of them needs a display, so
// a user over SSH reads what they say.
bool OnlyPrints(int argc, char** argv)
{
    // The length without the terminating zero, 13, marks where the "=" of the joined form must
    // sit.
    constexpr char kIndiCamera[] = "--indi-camera";
    constexpr std::size_t kIndiCameraLength = sizeof kIndiCamera - 1;
    bool simulate = false;
    bool simulatorOption = false;
    bool badIndiCamera = false;
    // The raw arguments are scanned before Qt sees them, because the kind of application object
    // has to be chosen before one exists.
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
        simulate = simulate || std::strcmp(argv[i], "--simulate") == 0;
        // The prefix matches every simulator option in either spelling, such as
        // "--sim-rotation=90" as well as "--sim-mirror".
        simulatorOption = simulatorOption || std::strncmp(argv[i], "--sim-", 6) == 0;
        // The value may follow as the next argument or after "="; a bare "--indi-camera" as the
        // last argument is not checked here and is left to the parser.
        if (std::strcmp(argv[i], kIndiCamera) == 0 && i + 1 < argc)
            badIndiCamera = badIndiCamera || NamesNoIndiCamera(argv[i + 1]);
        else if (std::strncmp(argv[i], kIndiCamera, kIndiCameraLength) == 0 && argv[i][kIndiCameraLength] == '=')
            badIndiCamera = badIndiCamera || NamesNoIndiCamera(argv[i] + kIndiCameraLength + 1);
    }
    // True also for the refusals, so main's "needs --simulate" and "--indi-camera:" messages print
    // without opening a display.
    return (simulatorOption && !simulate) || badIndiCamera;
}

}  // namespace

int main(int argc, char** argv)
{
    // QCoreApplication needs no display connection; either kind is held through the base pointer,
    // so the rest of main works with both.
    const std::unique_ptr<QCoreApplication> application =
        OnlyPrints(argc, argv) ? std::make_unique<QCoreApplication>(argc, argv)
                               : std::make_unique<QApplication>(argc, argv);
    // These are static members of QCoreApplication and work with either instance; the version is
    // what --version prints.
    QApplication::setApplicationName(QStringLiteral("veskora"));
    QApplication::setApplicationVersion(QStringLiteral("1.5"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Veskora: control panel of a solar telescope's motor control box.\n\n"
                       "Right-click menu (오른쪽 클릭 메뉴; right-click the panel, Shift+F10 or the Menu "
                       "key):\n"
                       "  방향 보정, 추적 설정, 추적 그래프, 녹화 (녹화 중지 while recording), 이벤트 기록, 장치 설정, "
                       "닫기, Veskora 정보.\n"
                       "F2 is STOP in every window; Escape closes the window it is pressed in."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QStringLiteral("Run against a simulated telescope: a control box on a pseudo-terminal "
                       "that every COM port opens, and a simulated Sun as webcam."));
    parser.addOption(simulate);
    const QCommandLineOption rotation(
        QStringLiteral("sim-rotation"),
        QStringLiteral("With --simulate: the camera turned by 0, 90, 180 or 270 degrees."),
        QStringLiteral("degrees"), QStringLiteral("0"));
    parser.addOption(rotation);
    const QCommandLineOption mirror(
        QStringLiteral("sim-mirror"),
        QStringLiteral("With --simulate: the picture mirror-flipped, as behind a star diagonal."));
    parser.addOption(mirror);
    const QCommandLineOption backlash(
        QStringLiteral("sim-backlash"),
        QStringLiteral("With --simulate: the play of each mount axis, pixels the motor turns "
                       "after a reversal before the tube follows (default 0)."),
        QStringLiteral("pixels"), QStringLiteral("0"));
    parser.addOption(backlash);
    const QCommandLineOption latency(
        QStringLiteral("sim-latency"),
        QStringLiteral("With --simulate: milliseconds from the control box reading a command "
                       "to the mount acting on it (default 0)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOption(latency);
    const QCommandLineOption box(
        QStringLiteral("sim-box"),
        QStringLiteral("With --simulate: a control box that runs both axes at once (both-axes, "
                       "the default) or one command at a time (one-at-a-time)."),
        QStringLiteral("kind"), QStringLiteral("both-axes"));
    parser.addOption(box);
    const QCommandLineOption desktop(
        QStringLiteral("desktop"),
        QStringLiteral("Started from the desktop menu: keep veskora.inf in the user's data "
                       "folder (~/.local/share/veskora, created when missing) instead of the "
                       "working directory."));
    parser.addOption(desktop);
    const QCommandLineOption graph(QStringLiteral("graph"),
                                   QStringLiteral("Open the guide graph (추적 그래프) at start-up, beside the panel."));
    parser.addOption(graph);
    const QCommandLineOption logDir(
        QStringLiteral("log-dir"),
        QStringLiteral("Write the guide logs to DIR (default: Veskora in the documents folder)."),
        QStringLiteral("DIR"));
    parser.addOption(logDir);
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Record every frame the webcam view receives into FILE (SER) from the "
                       "start; 녹화 in the right-click menu starts and stops recordings in the log "
                       "folder."),
        QStringLiteral("FILE"));
    parser.addOption(record);
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Play FILE as the webcam: a SER recording, or a video Qt Multimedia plays "
                       "(AVI, MP4, ...). With --simulate: the simulated control box, with the "
                       "picture from FILE."),
        QStringLiteral("FILE"));
    parser.addOption(replay);
    const QCommandLineOption replayLoop(QStringLiteral("replay-loop"),
                                        QStringLiteral("With --replay: start the file again at its end."));
    parser.addOption(replayLoop);
    const QCommandLineOption guidingMode(
        QStringLiteral("guiding-mode"),
        QStringLiteral("Guide in MODE for this run: default (the tracker's own commands) or "
                       "precise (sub-pixel errors, timed corrections). veskora.ini keeps the "
                       "mode chosen in 추적 설정 unchanged."),
        QStringLiteral("MODE"));
    parser.addOption(guidingMode);
    const QCommandLineOption indi(
        QStringLiteral("indi"),
        QStringLiteral("Guide the INDI mount TARGET (HOST:PORT/DEVICE, port 7624 by default) for "
                       "this run in place of the control box: RS232 연결 connects to it."),
        QStringLiteral("TARGET"));
    parser.addOption(indi);
    const QCommandLineOption indiCamera(
        QStringLiteral("indi-camera"),
        QStringLiteral("Show the INDI camera DEVICE of the INDI server at HOST:PORT (port 7624 "
                       "when left out) for this run. veskora.ini keeps the camera chosen in "
                       "화면설정 unchanged."),
        QStringLiteral("HOST:PORT/DEVICE"));
    parser.addOption(indiCamera);
    // Qt's parser prints and exits here for --help, --version, unknown options and missing values.
    parser.process(*application);
    // The simulator's settings on real hardware would be silently ignored: refused.
    if (!parser.isSet(simulate)) {
        // Bad arguments end with status 2; failures of start-up itself (the data folder, the
        // simulation) end with 1.
        for (const QCommandLineOption* simulatorOnly : {&rotation, &mirror, &backlash, &latency, &box}) {
            if (parser.isSet(*simulatorOnly)) {
                std::fprintf(stderr, "veskora: --%s needs --simulate\n",
                             qPrintable(simulatorOnly->names().constFirst()));
                return 2;
            }
        }
    }
    // The panel's options are gathered from the command line and handed to the panel at the end of
    // main.
    PanelOptions panel;
    panel.showGuideGraphAtStart = parser.isSet(graph);
    panel.logFolder = parser.value(logDir);
    panel.indiTarget = parser.value(indi);
    // Both files are named from the folder the program was started in, before --desktop
    // moves it.
    if (parser.isSet(record))
        panel.recordAtStart = QFileInfo(parser.value(record)).absoluteFilePath();
    // Made absolute before --desktop may change the working directory; the panel gets only the
    // bare file name, while InstallReplay gets the full path.
    const QString replayFile = QFileInfo(parser.value(replay)).absoluteFilePath();
    if (parser.isSet(replay))
        panel.replayFileName = QFileInfo(replayFile).fileName();
    panel.simulatedTelescope = parser.isSet(simulate);

    ObservatoryOptions simulated;
    bool isNumber = false;
    // Checked even without --simulate. The default "0" always passes, so this fails only for text
    // that is not an integer, or an angle other than 0, 90, 180 or 270.
    const std::optional<CameraRotation> turn =
        CameraRotationFromDegrees(parser.value(rotation).toInt(&isNumber));
    if (!isNumber || !turn) {
        std::fprintf(stderr, "veskora: --sim-rotation takes 0, 90, 180 or 270\n");
        return 2;
    }
    simulated.mount.camera = CameraOrientation{*turn, parser.isSet(mirror)};
    if (parser.isSet(guidingMode)) {
        const QString mode = parser.value(guidingMode);
        // An empty result means the text named no mode; the mode holds for this run only.
        panel.guidingModeAtStart = ParseMode(mode.toStdString());
        if (!panel.guidingModeAtStart) {
            std::fprintf(stderr, "veskora: --guiding-mode takes default or precise, not \"%s\"\n",
                         mode.toLocal8Bit().constData());
            return 2;
        }
    }
    simulated.mount.backlash = parser.value(backlash).toDouble(&isNumber);
    // The negated range test also rejects a NaN, since every comparison with NaN is false.
    if (!isNumber || !(simulated.mount.backlash >= 0.0 && simulated.mount.backlash <= 1000.0)) {
        std::fprintf(stderr, "veskora: --sim-backlash takes 0 to 1000 pixels\n");
        return 2;
    }
    const double latencyMs = parser.value(latency).toDouble(&isNumber);
    if (!isNumber || !(latencyMs >= 0.0 && latencyMs <= 60000.0)) {
        std::fprintf(stderr, "veskora: --sim-latency takes 0 to 60000 milliseconds\n");
        return 2;
    }
    // Milliseconds to seconds: 250 becomes 0.25.
    simulated.commandLatency = latencyMs / 1000.0;
    const std::optional<BoxKind> boxKind = ParseBoxKind(parser.value(box).toStdString());
    if (!boxKind) {
        std::fprintf(stderr, "veskora: --sim-box takes both-axes or one-at-a-time\n");
        return 2;
    }
    // ParseBoxKind returns no kind for any text other than its two names, so the default
    // "both-axes" gives false.
    simulated.boxOneAtATime = *boxKind == BoxKind::OneAtATime;
    std::optional<IndiTarget> indiCameraTarget;
    if (parser.isSet(indiCamera)) {
        const IndiTargetParse parsed = ParseIndiTarget(parser.value(indiCamera).toStdString());
        // Parsed again here for its error text; the scan before the application existed only
        // decided whether a display was needed.
        if (!parsed.target) {
            std::fprintf(stderr, "veskora: --indi-camera: %s\n", parsed.error.c_str());
            return 2;
        }
        indiCameraTarget = parsed.target;
        // The camera shown at start is named by its id for this run only.
        panel.cameraAtStart = IndiCameraId(*parsed.target);
    }

    // Installed before the first box main may show, the data-folder error below.
    InstallQtMessageBox();
    // Every way out ends a motion: a quit signal closes the panel as the exit button does,
    // leaving any open box unanswered.
    InstallExitSignals([] {
        // g_pMainDlg is null until the panel exists; before then only the event loop is asked to
        // end.
        QCoreApplication::exit(0);
        if (g_pMainDlg)
            g_pMainDlg->Quit();
    });

    if (parser.isSet(desktop)) {
        // An empty string means the folder was entered. On failure the reason goes both to stderr
        // and into a box, since a program started from the desktop menu may have no visible
        // terminal.
        const std::string error = EnterUserDataFolder();
        if (!error.empty()) {
            std::fprintf(stderr, "veskora: %s\n", error.c_str());
            AfxMessageBox("사용자 데이터 폴더에 설정 파일을 둘 수 없습니다: " + error, MB_ICONERROR);
            return 1;
        }
    }

    AddIndiCameras(indiCameraTarget);
    InstallIndiCameraNamer();
    std::unique_ptr<CSimulation> simulation;
    if (parser.isSet(simulate)) {
        // The simulated Sun is the camera unless a file or an INDI camera takes its place.
        simulation = CSimulation::Start(simulated, !parser.isSet(replay) && !indiCameraTarget);
        if (!simulation)
            return 1;
    }
    // Installed after the simulation, so with both options the box is simulated and the picture
    // comes from the file; a file that cannot be installed ends the program with 2.
    if (parser.isSet(replay) && !InstallReplay(replayFile, parser.isSet(replayLoop)))
        return 2;

    // Hands over the options gathered above; main returns 0 whenever InitInstance returns.
    theApp.InitInstance(std::move(panel));
    return 0;
}
