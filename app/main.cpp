// Start-up: the command line, the real message box, with --desktop the user's data folder
// as working directory, and, with --simulate, the simulated observatory in place of the
// hardware.
#include "app/Simulation.h"
#include "app/VeskoraApp.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/QtMessageBox.h"
#include "settings/SettingsFolder.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veskora"));
    QApplication::setApplicationVersion(QStringLiteral("1.5"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Veskora: control panel of a solar telescope's motor control box."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QStringLiteral("Run against a simulated telescope: a control box on a pseudo-terminal "
                       "that every COM port opens, and a simulated Sun as webcam."));
    parser.addOption(simulate);
    const QCommandLineOption desktop(
        QStringLiteral("desktop"),
        QStringLiteral("Started from the desktop menu: keep veskora.inf in the user's data "
                       "folder (~/.local/share/veskora, created when missing) instead of the "
                       "working directory."));
    parser.addOption(desktop);
    parser.process(application);

    InstallQtMessageBox();

    if (parser.isSet(desktop)) {
        const std::string error = EnterUserDataFolder();
        if (!error.empty()) {
            std::fprintf(stderr, "veskora: %s\n", error.c_str());
            AfxMessageBox("사용자 데이터 폴더에 설정 파일을 둘 수 없습니다: " + error, MB_ICONERROR);
            return 1;
        }
    }

    std::unique_ptr<CSimulation> simulation;
    if (parser.isSet(simulate)) {
        simulation = CSimulation::Start();
        if (!simulation)
            return 1;
    }

    theApp.InitInstance();
    return 0;
}
