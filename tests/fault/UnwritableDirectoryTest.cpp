// The working directory is read-only, for root too: start-up and exit go on, the file
// that was there stays as it was, the status log says at start-up that the settings
// cannot be saved, and at exit the operator is told that they were not.
#include "tests/fault/FaultPanel.h"

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kNotSaved = "설정을 저장하지 못했습니다. 작업 폴더에 veskora.inf 파일을 쓸 수 없습니다.";
const QString kCannotSave = QStringLiteral("\r\nveskora.inf 파일을 쓸 수 없어 종료할 때 설정이 저장되지 않습니다.");
constexpr UINT kIconBits = 0xF0;
// A stored file that is not the defaults: RA+ "X", 19200 baud, COM2.
const std::string kStored("X\0D\0U\0L\0S\0" "19200\0" "COM2\0", 21);

// Takes write access to the directory away: by its mode, and, for root, whom the mode
// does not stop, by acting as the user nobody until the object goes.
class CReadOnlyDirectory {
public:
    explicit CReadOnlyDirectory(const QString& path) : m_path(path.toStdString())
    {
        chmod(m_path.c_str(), 0555);
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            m_dropped = seteuid(nobody ? nobody->pw_uid : 65534) == 0;
        }
    }
    ~CReadOnlyDirectory()
    {
        if (m_dropped) {
            EXPECT_EQ(seteuid(0), 0);
        }
        chmod(m_path.c_str(), 0700);
    }
    CReadOnlyDirectory(const CReadOnlyDirectory&) = delete;
    CReadOnlyDirectory& operator=(const CReadOnlyDirectory&) = delete;

private:
    std::string m_path;
    bool m_dropped = false;
};

// Whether a file of the settings' size can be written in the working directory now.
bool CanWriteHere()
{
    const char probe[] = "probe.tmp";
    std::FILE* file = std::fopen(probe, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(kStored.data(), 1, kStored.size(), file) == kStored.size();
    const bool closed = std::fclose(file) == 0;
    std::remove(probe);
    return written && closed;
}

QStringList FilesIn(const QString& directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden);
}

// The exit, and only the exit, showed the error box that the settings were not saved.
void ExpectToldNotSaved(const std::vector<std::string>& atStart,
                        const std::vector<MessageBoxRequest>& told, const std::string& allBoxes)
{
    EXPECT_EQ(std::count(atStart.begin(), atStart.end(), kNotSaved), 0) << allBoxes;
    ASSERT_EQ(told.size(), 1u) << allBoxes;
    EXPECT_EQ(told[0].type & kIconBits, MB_ICONERROR);
}

TEST_F(Fault, ReadOnlyWorkingDirectory)
{
    WriteSettingsFile(kStored);
    std::vector<std::string> atStart;
    {
        CReadOnlyDirectory readOnly(m_dir.path());
        if (CanWriteHere())
            GTEST_SKIP() << "this process can still write into a directory of mode 0555";
        atStart = StartAndExit([&] {
            EXPECT_EQ(StatusText().toStdString(), (QStringLiteral("통신상태창입니다.") + kCannotSave).toStdString());
            EXPECT_EQ(Panel().Commands()[MotionCommand::RaPlus], "X");
            EXPECT_EQ(LinkSettings::baudRate, 19200);
            EXPECT_EQ(LinkSettings::portName, "COM2");
        });
    }
    ExpectToldNotSaved(atStart, BoxesSaying(kNotSaved), BoxTexts());
    EXPECT_EQ(ReadSettingsFile(), kStored);
    EXPECT_EQ(FilesIn(m_dir.path()), QStringList{QString(kSettingsFileName)});
}

TEST_F(Fault, ReadOnlyWorkingDirectoryOnFirstRun)
{
    std::vector<std::string> atStart;
    {
        CReadOnlyDirectory readOnly(m_dir.path());
        if (CanWriteHere())
            GTEST_SKIP() << "this process can still write into a directory of mode 0555";
        atStart = StartAndExit([&] {
            EXPECT_EQ(StatusText().toStdString(), (QStringLiteral("통신상태창입니다.") + kCannotSave).toStdString());
            EXPECT_EQ(Panel().Commands(), DefaultSettings().commands);
            EXPECT_EQ(LinkSettings::baudRate, 9600);
            EXPECT_EQ(LinkSettings::portName, "COM1");
        });
    }
    ExpectToldNotSaved(atStart, BoxesSaying(kNotSaved), BoxTexts());
    EXPECT_TRUE(FilesIn(m_dir.path()).isEmpty()) << FilesIn(m_dir.path()).join(' ').toStdString();
}

}  // namespace
