// Start-up: the command line, the real message box, and, with --simulate, the simulated
// observatory in place of the hardware.
#include "app/ExitSignals.h"
#include "app/GuideMonitor.h"
#include "app/Simulation.h"
#include "app/VeskoraDlg.h"
#include "app/VeskoraApp.h"
#include "platform/dialog/QtMessageBox.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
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
    const QCommandLineOption graph(QStringLiteral("graph"),
                                   QStringLiteral("Open the guide graph (추적 그래프) at start-up."));
    parser.addOption(graph);
    const QCommandLineOption logDir(
        QStringLiteral("log-dir"),
        QStringLiteral("Write the guide logs to DIR (default: Veskora in the documents folder)."),
        QStringLiteral("DIR"));
    parser.addOption(logDir);
    parser.process(application);
    g_showGuideGraphAtStart = parser.isSet(graph);
    if (parser.isSet(logDir))
        SetGuideLogFolder(parser.value(logDir));

    InstallQtMessageBox();
    // Every way out ends a motion: a quit signal closes the panel as the exit button does,
    // leaving any open box unanswered.
    InstallExitSignals([] {
        QCoreApplication::exit(0);
        if (g_pMainDlg)
            g_pMainDlg->Quit();
    });

    std::unique_ptr<CSimulation> simulation;
    if (parser.isSet(simulate)) {
        simulation = CSimulation::Start();
        if (!simulation)
            return 1;
    }

    theApp.InitInstance();
    return 0;
}
