// A recorded closed-loop session replayed into a panel whose motion target is an INDI
// mount (Debian's telescope simulator behind a real indiserver): every command the default
// step sends reaches the mount, in the same order, as the motion it stands for. A second
// client (the probe) reads back what the simulator was told, switch change by switch
// change.
#include "app/GuideMonitor.h"
#include "app/VeskoraDlg.h"
#include "guiding/GuidingDirections.h"
#include "indi/IndiTarget.h"
#include "platform/capture/SerFrameSource.h"
#include "tests/closedloop/SteppedGuiding.h"
#include "tests/indi/IndiProbe.h"
#include "tests/indi/IndiTestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Updates = std::vector<CIndiProbe::SwitchUpdate>;

constexpr const char* kDevice = "Telescope Simulator";
constexpr double kRunSeconds = 12.0;
constexpr int kWaitMs = 10000;

std::vector<MotionCommand> SentCommands()
{
    std::vector<MotionCommand> commands;
    std::uint64_t next = 0;
    g_pMainDlg->GuideMonitor()->Ring().ReadFrom(next, [&commands](const GuideSample& sample) {
        if (sample.mark == GuideMark::Frame)
            commands.push_back(sample.command);
    });
    return commands;
}

bool On(const CIndiProbe::SwitchUpdate& update, const char* element)
{
    const auto found = update.switches.find(element);
    return found != update.switches.end() && found->second;
}

// The commands the mount was told, read from its switch changes: an abort is STOP (the two
// motions switched off after it belong to it), a motion switched on is that axis's command;
// a motion switched off alone ends an axis before its reversal.
std::vector<MotionCommand> CommandsTheMountHeard(const Updates& updates)
{
    std::vector<MotionCommand> commands;
    for (const CIndiProbe::SwitchUpdate& update : updates) {
        if (update.property == "TELESCOPE_ABORT_MOTION")
            commands.push_back(MotionCommand::Stop);
        if (update.property == "TELESCOPE_MOTION_WE" && On(update, "MOTION_EAST"))
            commands.push_back(MotionCommand::RaPlus);
        if (update.property == "TELESCOPE_MOTION_WE" && On(update, "MOTION_WEST"))
            commands.push_back(MotionCommand::RaMinus);
        if (update.property == "TELESCOPE_MOTION_NS" && On(update, "MOTION_NORTH"))
            commands.push_back(MotionCommand::DecPlus);
        if (update.property == "TELESCOPE_MOTION_NS" && On(update, "MOTION_SOUTH"))
            commands.push_back(MotionCommand::DecMinus);
    }
    return commands;
}

std::string Names(const std::vector<MotionCommand>& commands)
{
    std::string names;
    for (const MotionCommand command : commands)
        names += std::string(CommandName(command)) + " ";
    return names;
}

void ClickLimbsAndRun(CSteppedGuiding& guiding)
{
    guiding.ClickLimbsWhereTheDiscIs();
    ASSERT_TRUE(guiding.Tracking());
    guiding.Run(kRunSeconds);
}

}  // namespace

TEST(IndiReplay, TheSessionsCommandsReachTheMountAsTheSameMotionsInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PanelOptions panel;
    panel.logFolder = dir.path();
    const QString path = dir.filePath(QStringLiteral("session.ser"));
    ObservatoryOptions drifting;
    drifting.mount.driftX = 0.8;  // a mount that needs corrections on both axes
    drifting.mount.driftY = -0.5;

    std::vector<MotionCommand> live;
    {
        CSteppedGuiding guiding(drifting, panel);
        std::string error;
        ASSERT_TRUE(guiding.Start(&error)) << error;
        ASSERT_TRUE(g_pMainDlg->StartRecording(path));
        ClickLimbsAndRun(guiding);
        g_pMainDlg->StopRecording();
        live = SentCommands();
    }
    const auto count = [&live](MotionCommand command) { return std::count(live.begin(), live.end(), command); };
    ASSERT_GT(count(MotionCommand::RaPlus) + count(MotionCommand::RaMinus), 0) << Names(live);
    ASSERT_GT(count(MotionCommand::DecPlus) + count(MotionCommand::DecMinus), 0) << Names(live);
    ASSERT_GT(count(MotionCommand::Stop), 0) << Names(live);

    CIndiTestServer server;
    std::string error;
    ASSERT_TRUE(server.Start(0, &error)) << error;
    CIndiProbe probe(server.Port(), kDevice);
    ASSERT_TRUE(probe.Connect());
    ASSERT_TRUE(probe.PrepareTelescope()) << server.Log();

    CSerFrameSource source;
    ASSERT_TRUE(source.Open(QFile::encodeName(path).toStdString(), &error)) << error;
    panel.indiTarget = QString::fromStdString(FormatIndiTarget({"127.0.0.1", server.Port(), kDevice}));
    CSteppedGuiding guiding({}, panel);
    ASSERT_TRUE(guiding.Start(&error)) << error << server.Log();
    const std::size_t before = probe.SwitchUpdates().size();
    const BITMAPINFOHEADER format = MakeFrameFormat({320, 240, 24});
    std::uint64_t next = 0;
    guiding.ReplaceFrames([&](std::uint8_t* data, std::size_t size) {
        ASSERT_TRUE(source.ReadFrame(next++, format, std::span<BYTE>(data, size), &error)) << error;
    });
    ClickLimbsAndRun(guiding);
    EXPECT_EQ(SentCommands(), live) << "the replay did not track as the session did";

    const auto heard = [&] {
        const Updates updates = probe.SwitchUpdates();
        return CommandsTheMountHeard(Updates(updates.begin() + static_cast<std::ptrdiff_t>(before), updates.end()));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard().size() >= live.size(); }, kWaitMs))
        << "the mount heard fewer commands than the session sent";
    // Anything more would come within a tick of the simulator.
    QTest::qWait(500);
    EXPECT_EQ(Names(heard()), Names(live));
}
