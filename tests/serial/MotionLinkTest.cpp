// The motion link: what goes on the wire when the link is given up, and the last-gasp
// STOP it keeps armed for a program that dies while an axis runs.
#include "serial/EmergencyStop.h"
#include "serial/MotionLink.h"

#include "tests/support/PseudoTerminal.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

MotionCommandSet DefaultCommands()
{
    MotionCommandSet commands;
    commands[MotionCommand::DecMinus] = "L";
    commands[MotionCommand::DecPlus] = "U";
    commands[MotionCommand::RaMinus] = "D";
    commands[MotionCommand::RaPlus] = "R";
    commands[MotionCommand::Stop] = "S";
    return commands;
}

class MotionLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_box.IsValid());
        qputenv("VESKORA_COM1", QByteArray::fromStdString(m_box.SlavePath()));
        m_link.SetCommands(DefaultCommands());
    }
    void TearDown() override
    {
        m_link.Close();
        DisarmEmergencyStop();
        qunsetenv("VESKORA_COM1");
    }
    void Open() { ASSERT_EQ(m_link.Open("COM1", 9600, nullptr), 0); }

    PseudoTerminal m_box;
    CMotionLink m_link;
};

struct LeaveCase {
    const char* name;
    std::string sent;  // commands before the link is given up, by their strings
    std::string wire;  // all the box hears, the close included
};

class LeaveTest : public MotionLinkTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, CloseSendsStopOnlyWhenAnAxisMayRun)
{
    Open();
    for (char c : GetParam().sent)
        m_link.Send(c == 'R' ? MotionCommand::RaPlus : c == 'U' ? MotionCommand::DecPlus
                                                                : MotionCommand::Stop);
    m_link.Close();
    EXPECT_FALSE(m_link.IsOpen());
    EXPECT_EQ(m_box.ReadMaster(GetParam().wire.size() + 1, 300), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaveTest,
                         ::testing::Values(LeaveCase{"NothingSent", "", ""},
                                           LeaveCase{"AxisRunning", "R", "RS"},
                                           LeaveCase{"StoppedAlready", "RS", "RS"},
                                           LeaveCase{"LastOfSeveralRuns", "RSU", "RSUS"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MotionLinkTest, EmptyString_SendsNothingAndCountsAsNotSent)
{
    MotionCommandSet commands = DefaultCommands();
    commands[MotionCommand::Stop] = "";
    m_link.SetCommands(commands);
    Open();
    EXPECT_TRUE(m_link.Send(MotionCommand::RaPlus));
    EXPECT_FALSE(m_link.Send(MotionCommand::Stop));
    EXPECT_EQ(m_link.LastSent(), MotionCommand::RaPlus);
    EXPECT_TRUE(m_link.MotionMayBeInForce());
}

// The last gasp writes to the open port's own descriptor, once, and only while an axis
// may run.
TEST_F(MotionLinkTest, LastGasp_WritesStopOnceWhileAnAxisRuns)
{
    Open();
    EXPECT_FALSE(SendEmergencyStop());  // nothing runs yet
    m_link.Send(MotionCommand::DecPlus);
    EXPECT_EQ(m_box.ReadMaster(1), "U");
    EXPECT_TRUE(SendEmergencyStop());
    EXPECT_FALSE(SendEmergencyStop());
    EXPECT_EQ(m_box.ReadMaster(2, 300), "S");

    m_link.Send(MotionCommand::RaPlus);
    m_link.Send(MotionCommand::Stop);
    EXPECT_EQ(m_box.ReadMaster(2), "RS");
    EXPECT_FALSE(SendEmergencyStop());  // stopped by the program itself
}

TEST_F(MotionLinkTest, LastGasp_DisarmedWithTheLink)
{
    Open();
    m_link.Send(MotionCommand::RaPlus);
    m_link.Close();
    EXPECT_EQ(m_box.ReadMaster(2), "RS");
    EXPECT_FALSE(SendEmergencyStop());
}

// A link lost in the middle of a motion: the next one re-arms it, since the box may still
// be driving the axis.
TEST_F(MotionLinkTest, LastGasp_RearmedByTheNextLinkAfterALostOne)
{
    Open();
    m_link.Send(MotionCommand::RaPlus);
    EXPECT_EQ(m_box.ReadMaster(1), "R");
    m_link.Close();
    EXPECT_EQ(m_box.ReadMaster(1), "S");

    Open();
    EXPECT_FALSE(SendEmergencyStop());
    m_link.Send(MotionCommand::RaMinus);
    EXPECT_EQ(m_box.ReadMaster(1), "D");
    EXPECT_TRUE(SendEmergencyStop());
    EXPECT_EQ(m_box.ReadMaster(1), "S");
}

TEST(EmergencyStopTest, WritesTheArmedBytesToTheDescriptor)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ArmEmergencyStop(pipeEnds[1], "\xC1\xA4");
    SetMotionMayBeInForce(true);
    EXPECT_TRUE(SendEmergencyStop());
    DisarmEmergencyStop();
    SetMotionMayBeInForce(true);
    EXPECT_FALSE(SendEmergencyStop());
    char bytes[4] = {};
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    EXPECT_EQ(read(pipeEnds[0], bytes, sizeof bytes), 2);
    EXPECT_EQ(std::string(bytes, 2), "\xC1\xA4");
    SetMotionMayBeInForce(false);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

}  // namespace
