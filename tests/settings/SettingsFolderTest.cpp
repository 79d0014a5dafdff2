// The user's data folder that --desktop makes the working directory: made when missing,
// entered as it is when present, and a folder that cannot be made is named in the error
// while the working directory stays where it was.
#include "settings/Settings.h"
#include "settings/SettingsFolder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A temporary XDG_DATA_HOME base, and the working directory and environment restored
// after each test.
class SettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationName(QStringLiteral("veskora"));
        m_previousDir = fs::current_path();
        if (const char* value = std::getenv("XDG_DATA_HOME"))
            m_previousDataHome = value;
        std::string pattern = (fs::temp_directory_path() / "veskora-folder-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_base = pattern;
    }

    void TearDown() override
    {
        fs::current_path(m_previousDir);
        if (m_previousDataHome)
            setenv("XDG_DATA_HOME", m_previousDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_base);
    }

    void UseDataHome(const fs::path& dataHome) { setenv("XDG_DATA_HOME", dataHome.c_str(), 1); }

    fs::path m_base;
    fs::path m_previousDir;
    std::optional<std::string> m_previousDataHome;
};

TEST_F(SettingsFolderTest, FirstUseMakesTheFolderAndEntersIt)
{
    UseDataHome(m_base / "share");
    EXPECT_EQ(EnterUserDataFolder(), "");
    EXPECT_EQ(fs::current_path(), m_base / "share" / "veskora");
}

TEST_F(SettingsFolderTest, LaterUseEntersTheFolderAndKeepsItsSettings)
{
    fs::create_directories(m_base / "veskora");
    std::ofstream(m_base / "veskora" / kSettingsFileName) << "kept";
    UseDataHome(m_base);
    EXPECT_EQ(EnterUserDataFolder(), "");
    EXPECT_EQ(fs::current_path(), m_base / "veskora");
    std::ifstream file(kSettingsFileName);
    std::string text;
    file >> text;
    EXPECT_EQ(text, "kept");
}

TEST_F(SettingsFolderTest, AFolderThatCannotBeMadeIsNamedAndTheWorkingDirectoryStays)
{
    // A plain file where a folder of the path should be: no user, root included, can make it.
    std::ofstream(m_base / "file") << "not a folder";
    UseDataHome(m_base / "file");
    const std::string error = EnterUserDataFolder();
    EXPECT_NE(error.find((m_base / "file" / "veskora").string()), std::string::npos) << error;
    EXPECT_EQ(fs::current_path(), m_previousDir);
}

}  // namespace
