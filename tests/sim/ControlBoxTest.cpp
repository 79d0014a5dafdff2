#include "sim/ControlBox.h"
#include "tests/sim/PtyEnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ControlBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_box.Open(&error)) << error;
        m_box.SetClock([this] { return m_now; });
        m_port = std::make_unique<PtyEnd>(m_box.SlavePath());
        ASSERT_TRUE(m_port->IsOpen());
    }

    // Sends bytes from the program's end and lets the box read them all.
    void Send(const std::string& bytes)
    {
        ASSERT_TRUE(m_port->Write(bytes));
        std::size_t read = 0;
        while (read < bytes.size() && WaitReadable(m_box.MasterFd()))
            read += m_box.Poll();
        ASSERT_EQ(read, bytes.size());
    }

    CControlBox m_box;
    double m_now = 0.0;
    std::unique_ptr<PtyEnd> m_port;
};

struct CommandCase {
    const char* bytes;
    int ra;
    int dec;
    const char* reply;
};

class ControlBoxCommandTest : public ControlBoxTest,
                              public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ControlBoxCommandTest, SetsAxesAndAnswersEachCommand)
{
    const CommandCase& c = GetParam();
    Send(c.bytes);
    EXPECT_EQ(m_box.RaDirection(), c.ra);
    EXPECT_EQ(m_box.DecDirection(), c.dec);
    // A STOP afterwards marks the end of the replies, so silence needs no timeout.
    Send("S");
    const std::string expected = std::string(c.reply) + "OK S\r";
    EXPECT_EQ(m_port->ReadAtLeast(expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    DefaultCommands, ControlBoxCommandTest,
    ::testing::Values(CommandCase{"U", 0, +1, "OK U\r"}, CommandCase{"L", 0, -1, "OK L\r"},
                      CommandCase{"R", +1, 0, "OK R\r"}, CommandCase{"D", -1, 0, "OK D\r"},
                      CommandCase{"S", 0, 0, "OK S\r"},
                      // An axis keeps moving while the other one changes.
                      CommandCase{"RU", +1, +1, "OK R\rOK U\r"},
                      // A new command on an axis replaces its direction.
                      CommandCase{"RUDL", -1, -1, "OK R\rOK U\rOK D\rOK L\r"},
                      // STOP stops both axes.
                      CommandCase{"RUS", 0, 0, "OK R\rOK U\rOK S\r"},
                      // Unknown bytes, lower case included, are ignored and unanswered.
                      CommandCase{"xu\n", 0, 0, ""}, CommandCase{"xRz", +1, 0, "OK R\r"}));

// A box that runs one command at a time: each axis command ends the other axis's motion,
// and what it does not understand changes nothing.
TEST(BoxProtocol, OneAtATimeRunsOnlyTheLastAxisCommand)
{
    const CommandCase cases[] = {{"RU", 0, +1, ""}, {"UD", -1, 0, ""}, {"RUDL", 0, -1, ""},
                                 {"RUS", 0, 0, ""}, {"Rx", +1, 0, ""}, {"RR", +1, 0, ""}};
    for (const CommandCase& c : cases) {
        CBoxProtocol box;
        box.SetOneAtATime(true);
        for (const char* byte = c.bytes; *byte != '\0'; ++byte)
            box.Receive(static_cast<std::uint8_t>(*byte));
        EXPECT_EQ(box.RaDirection(), c.ra) << c.bytes;
        EXPECT_EQ(box.DecDirection(), c.dec) << c.bytes;
    }
}

TEST_F(ControlBoxTest, RecordsEveryByteExactlyWithItsTime)
{
    // Bytes a cooked line would change or swallow: CR, LF, ^C, ^S, NUL, 0xFF, CP949.
    const std::string first("R\r\n\x03\x13", 5);
    const std::string second("\0\xff\xb5\xbf" "S", 5);
    m_now = 1.5;
    Send(first);
    m_now = 2.25;
    Send(second);

    const auto& received = m_box.Received();
    ASSERT_EQ(received.size(), first.size() + second.size());
    const std::string all = first + second;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(received[i].value, static_cast<std::uint8_t>(all[i])) << "byte " << i;
        EXPECT_EQ(received[i].time, i < first.size() ? 1.5 : 2.25) << "byte " << i;
    }
    EXPECT_EQ(m_port->ReadAtLeast(10), "OK R\rOK S\r");
}

TEST_F(ControlBoxTest, PollWithNothingWaitingReadsNothing)
{
    EXPECT_EQ(m_box.Poll(), 0u);
    EXPECT_TRUE(m_box.Received().empty());
}

TEST(ControlBoxLine, StaysUpWhileTheProgramReopensItsPort)
{
    CControlBox box;
    ASSERT_TRUE(box.Open());
    for (const char* command : {"R", "S"}) {
        PtyEnd port(box.SlavePath());
        ASSERT_TRUE(port.IsOpen());
        ASSERT_TRUE(port.Write(command));
        ASSERT_TRUE(WaitReadable(box.MasterFd()));
        box.Poll();
        EXPECT_EQ(port.ReadAtLeast(5), std::string("OK ") + command + "\r");
    }
    EXPECT_EQ(box.Received().size(), 2u);
    EXPECT_EQ(box.Poll(), 0u);
}

}  // namespace
