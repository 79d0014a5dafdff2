// The program's --guiding-mode, started as an operator would: "default" and "precise" run
// the panel and leave veskora.ini as it was; anything else is refused on stderr with exit
// code 2 before any file is touched.
#include "tests/support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The side file every test starts from; each test compares veskora.ini back against these exact
// bytes, so any rewrite by the program, even one that keeps the same keys and values, fails the
// check.
const QByteArray kSideFile = "[guiding]\nmode=precise\naverage=6\n";

class GuidingModeOption : public ::testing::Test {
protected:
    // The QFile closes when it leaves scope, so the bytes are on disk before any test launches the
    // program.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile side(m_dir.filePath(QStringLiteral("veskora.ini")));
        ASSERT_TRUE(side.open(QIODevice::WriteOnly));
        side.write(kSideFile);
    }

    // A fatal assertion inside a helper only returns from the helper, so a failed start is
    // reported but the calling test carries on.
    void Start(const QStringList& arguments) { ASSERT_TRUE(m_program.Start(arguments)); }

    QByteArray SideFile() const
    {
        // A missing or unreadable file reads as empty bytes, which never equal kSideFile, so
        // deleting the side file also fails the comparison.
        QFile side(m_dir.filePath(QStringLiteral("veskora.ini")));
        return side.open(QIODevice::ReadOnly) ? side.readAll() : QByteArray();
    }
    bool Exists(const char* name) const { return QFile::exists(m_dir.filePath(QString::fromLatin1(name))); }

    QTemporaryDir m_dir;
    // Declared after m_dir because members are built in declaration order; the folder must exist
    // before its path is handed to the program.
    CProgramUnderTest m_program{QStringLiteral(VESKORA_PROGRAM), m_dir.path()};
};

class GoodGuidingMode : public GuidingModeOption, public ::testing::WithParamInterface<const char*> {};

TEST_P(GoodGuidingMode, RunsThePanelAndLeavesTheFileAsItWas)
{
    Start({QStringLiteral("--simulate"), QStringLiteral("--guiding-mode"), QString::fromLatin1(GetParam())});
    // The panel writes veskora.inf as it opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Exists("veskora.inf"); }, 30000))
        << m_program.Process().readAllStandardError().toStdString();
    // Ends the running panel within 30 s; exit code 0 then shows that a good mode also shuts down
    // normally.
    ASSERT_TRUE(m_program.Terminate(30000));
    EXPECT_EQ(m_program.ExitCode(), 0) << m_program.Process().readAllStandardError().toStdString();
    EXPECT_EQ(SideFile(), kSideFile);
}

// Each value becomes one test, run with --simulate so no device is needed.
INSTANTIATE_TEST_SUITE_P(Modes, GoodGuidingMode, ::testing::Values("default", "precise"));

struct BadCase {
    const char* name;
    QStringList arguments;
};

class BadGuidingMode : public GuidingModeOption, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadGuidingMode, RefusedOnStderrWithExitCodeTwo)
{
    Start(GetParam().arguments);
    ASSERT_TRUE(m_program.WaitForEnd(30000));
    EXPECT_EQ(m_program.ExitCode(), 2);
    const QString error = QString::fromLocal8Bit(m_program.Process().readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("--guiding-mode takes default or precise"))) << error.toStdString();
    // No veskora.inf shows the refusal came before the panel opened, since a good mode writes it
    // as the panel opens.
    EXPECT_FALSE(Exists("veskora.inf"));
    EXPECT_EQ(SideFile(), kSideFile);
}

// Covers a space-separated value, an "=" form with different case, an empty value, and a number
// alongside --simulate, so simulation does not bypass the check; the lambda names each test after
// its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadGuidingMode,
    ::testing::Values(BadCase{"Fast", {QStringLiteral("--guiding-mode"), QStringLiteral("fast")}},
                      BadCase{"Capitalised", {QStringLiteral("--guiding-mode=Precise")}},
                      BadCase{"Empty", {QStringLiteral("--guiding-mode=")}},
                      BadCase{"WithSimulate",
                              {QStringLiteral("--simulate"), QStringLiteral("--guiding-mode"), QStringLiteral("1")}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
