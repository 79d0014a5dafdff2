// The program's --guiding-mode, started as an operator would: "default" and "precise" run
// the panel and leave veskora.ini as it was; anything else is refused on stderr with exit
// code 2 before any file is touched.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QByteArray kSideFile = "[guiding]\nmode=precise\naverage=6\n";

class GuidingModeOption : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile side(m_dir.filePath(QStringLiteral("veskora.ini")));
        ASSERT_TRUE(side.open(QIODevice::WriteOnly));
        side.write(kSideFile);
    }

    void Start(const QStringList& arguments)
    {
        m_program.setWorkingDirectory(m_dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_program.setProcessEnvironment(environment);
        m_program.start(QStringLiteral(VESKORA_PROGRAM), arguments);
        ASSERT_TRUE(m_program.waitForStarted());
    }

    QByteArray SideFile() const
    {
        QFile side(m_dir.filePath(QStringLiteral("veskora.ini")));
        return side.open(QIODevice::ReadOnly) ? side.readAll() : QByteArray();
    }
    bool Exists(const char* name) const { return QFile::exists(m_dir.filePath(QString::fromLatin1(name))); }

    QTemporaryDir m_dir;
    QProcess m_program;
};

class GoodGuidingMode : public GuidingModeOption, public ::testing::WithParamInterface<const char*> {};

TEST_P(GoodGuidingMode, RunsThePanelAndLeavesTheFileAsItWas)
{
    Start({QStringLiteral("--simulate"), QStringLiteral("--guiding-mode"), QString::fromLatin1(GetParam())});
    // The panel writes veskora.inf as it opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Exists("veskora.inf"); }, 30000))
        << m_program.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(30000));
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.readAllStandardError().toStdString();
    EXPECT_EQ(SideFile(), kSideFile);
}

INSTANTIATE_TEST_SUITE_P(Modes, GoodGuidingMode, ::testing::Values("default", "precise"));

struct BadCase {
    const char* name;
    QStringList arguments;
};

class BadGuidingMode : public GuidingModeOption, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadGuidingMode, RefusedOnStderrWithExitCodeTwo)
{
    Start(GetParam().arguments);
    ASSERT_TRUE(m_program.waitForFinished(30000));
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 2);
    const QString error = QString::fromLocal8Bit(m_program.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("--guiding-mode takes default or precise"))) << error.toStdString();
    EXPECT_FALSE(Exists("veskora.inf"));
    EXPECT_EQ(SideFile(), kSideFile);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadGuidingMode,
    ::testing::Values(BadCase{"Fast", {QStringLiteral("--guiding-mode"), QStringLiteral("fast")}},
                      BadCase{"Capitalised", {QStringLiteral("--guiding-mode=Precise")}},
                      BadCase{"Empty", {QStringLiteral("--guiding-mode=")}},
                      BadCase{"WithSimulate",
                              {QStringLiteral("--simulate"), QStringLiteral("--guiding-mode"), QStringLiteral("1")}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
