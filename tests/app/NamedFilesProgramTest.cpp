// The program itself, given files that are not what they claim: a FIFO where a recording,
// a replay, veskora.ini or the log folder should be, a video of random bytes, a SER file
// of frames 8192 x 8192 in colour. Nothing of it may hold the panel: once the panel is up
// (veskora.inf written), SIGTERM is answered through the event loop and the program ends
// normally. A panel waiting in an open would never read it.
#include "recording/SerFormat.h"
#include "tests/support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 20000;

struct Case {
    const char* name;
    // Makes the files in the folder and answers the program's arguments.
    std::function<QStringList(const QDir&)> prepare;
    // Said on standard error before the panel is pinged; empty: nothing waited for.
    const char* said;
    // Waited for, in the folder, before the ping: the program is then doing what the
    // case is about.
    const char* grown;
};

QString MakeFifo(const QDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0) << name;
    return path;
}

// Two colour frames of 8192 x 8192, the largest replay takes: a sparse file of 384 MiB
// that takes no room on the disk.
QString MakeLargeFrameSer(const QDir& dir)
{
    SerHeader header;
    header.colourId = kSerBgr;
    header.width = 8192;
    header.height = 8192;
    header.frameCount = 2;
    const QString path = dir.filePath(QStringLiteral("large.ser"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const auto bytes = EncodeSerHeader(header);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    EXPECT_TRUE(file.resize(static_cast<qint64>(kSerHeaderBytes + 2 * SerFrameBytes(header))));
    return path;
}

const Case kCases[] = {
    {"RecordingIsAFifo",
     [](const QDir& dir) {
         return QStringList{QStringLiteral("--simulate"), QStringLiteral("--record"), MakeFifo(dir, "take.ser")};
     },
     "", nullptr},
    {"SideSettingsIsAFifo",
     [](const QDir& dir) {
         MakeFifo(dir, "veskora.ini");
         return QStringList{QStringLiteral("--simulate")};
     },
     "", nullptr},
    {"LogFolderIsAFifo",
     [](const QDir& dir) {
         return QStringList{QStringLiteral("--simulate"), QStringLiteral("--log-dir"), MakeFifo(dir, "logs")};
     },
     "", nullptr},
    {"VideoOfRandomBytes",
     [](const QDir& dir) {
         QFile file(dir.filePath(QStringLiteral("noise.avi")));
         EXPECT_TRUE(file.open(QIODevice::WriteOnly));
         QByteArray noise(256 * 1024, '\0');
         QRandomGenerator(28).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
         file.write(noise);
         return QStringList{QStringLiteral("--simulate"), QStringLiteral("--replay"), file.fileName()};
     },
     "no frame to play", nullptr},
    {"LargeFramesReplayed",
     [](const QDir& dir) {
         return QStringList{QStringLiteral("--simulate"), QStringLiteral("--replay"), MakeLargeFrameSer(dir),
                            QStringLiteral("--replay-loop"), QStringLiteral("--record"),
                            dir.filePath(QStringLiteral("shown.ser"))};
     },
     "", "shown.ser"},
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class NamedFilesProgram : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(NamedFilesProgram, ThePanelStartsAndAnswers)
{
    const Case& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QStringList arguments = c.prepare(dir);

    CProgramUnderTest run(QStringLiteral(VESKORA_PROGRAM), dir.path());
    ASSERT_TRUE(run.Start(arguments));
    QProcess& program = run.Process();
    QByteArray said;

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("veskora.inf"))); }, kWaitMs))
        << "the panel did not come up";
    if (*c.said) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                said += program.readAllStandardError();
                return said.contains(c.said);
            },
            kWaitMs))
            << "standard error never said \"" << c.said << "\": " << said.constData();
    }
    if (c.grown) {
        // Two whole frames shown: the large frames are being read.
        const QString grown = dir.filePath(QString::fromLatin1(c.grown));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QFileInfo(grown).size() >= qint64(kSerHeaderBytes + 2 * 320 * 240 * 3); }, kWaitMs))
            << "no frame of the file reached the view";
    }

    ASSERT_TRUE(run.Terminate(kWaitMs)) << "SIGTERM was not answered";
    said += program.readAllStandardError();
    EXPECT_EQ(run.ExitCode(), 0) << said.constData();
}

INSTANTIATE_TEST_SUITE_P(Files, NamedFilesProgram, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO named for --replay is never opened: the start ends at once with the reason.
TEST(NamedFilesProgramStart, ReplayOfAFifoIsRefusedWithWhatItIs)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = MakeFifo(QDir(folder.path()), "take.ser");
    CProgramUnderTest program(QStringLiteral(VESKORA_PROGRAM), folder.path());
    ASSERT_TRUE(program.Start({QStringLiteral("--replay"), fifo}));
    ASSERT_TRUE(program.WaitForEnd(kWaitMs));
    EXPECT_EQ(program.ExitCode(), 2);
    const QByteArray said = program.Process().readAllStandardError();
    EXPECT_TRUE(said.contains("cannot replay") && said.contains("is a FIFO, not a regular file")) << said.constData();
}
