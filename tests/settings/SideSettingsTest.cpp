// veskora.ini through its one owner: a file as the program has always written it reads
// whole and writes back byte for byte; damage stays in its own group; a file QSettings
// cannot parse, a missing file and one that is not a regular file each read as they must,
// and nothing is written in place of a FIFO.
#include "settings/SideSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every group, as QSettings wrote it when each key had its own reader and writer.
constexpr char kEveryGroup[] =
    "[camera]\n"
    "black=1000\n"
    "id=/dev/video2\n"
    "white=30000\n"
    "\n"
    "[guiding]\n"
    "average=5\n"
    "box=one-at-a-time\n"
    "decRate=0.666667\n"
    "directions=\"RA-,DEC+\"\n"
    "imageScale=1.23457\n"
    "mode=precise\n"
    "northAngle=91.50\n"
    "raRate=3.25\n"
    "westAngle=-180.00\n"
    "\n"
    "[motion]\n"
    "indi=observatory.local:7625/Telescope Simulator\n"
    "rate=centring\n"
    "target=indi\n"
    "\n"
    "[ports]\n"
    "COM1=by-id:usb-1a86_USB_Serial-if00-port0\n"
    "COM2=serial:A50285BI\n"
    "\n"
    "[recording]\n"
    "folder=/srv/sun\n"
    "\n"
    "[windows]\n"
    "graph=\"-8,30,640,400\"\n"
    "history=\"700,0,500,300\"\n";

// Each test in a working directory of its own, as the program finds veskora.ini there.
class SideSettingsTest : public ::testing::Test {
protected:
    // Remembers the current directory for TearDown, then makes a fresh directory under the system
    // temp directory and moves into it. Every test then finds kSideSettingsFileName, a relative
    // name, in a directory no other test has touched.
    void SetUp() override
    {
        m_previousDir = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "veskora-side-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside the buffer itself, which is why it gets
        // pattern.data(); on a null result the ASSERT ends SetUp before the working directory
        // changes.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fs::current_path(m_dir);
    }

    // Moves back out before remove_all, so the process is never left sitting in the directory
    // being deleted.
    void TearDown() override
    {
        fs::current_path(m_previousDir);
        fs::remove_all(m_dir);
    }

    // The binary mode keeps each "\n" as one byte, so the byte-for-byte comparison sees exactly
    // what was written. The temporary stream is flushed and closed at the end of the statement,
    // before the next line loads the file.
    static void Write(const std::string& text) { std::ofstream(kSideSettingsFileName, std::ios::binary) << text; }

    // Returns the whole file as raw bytes through rdbuf, so it can be compared with kEveryGroup
    // exactly.
    static std::string Read()
    {
        std::ifstream in(kSideSettingsFileName, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The test's own temporary directory; TearDown removes it and everything in it, including the
    // per-case subfolders made by the camera-levels test.
    fs::path m_dir;
    fs::path m_previousDir;
};

// A round trip through every reader and every writer. The file is loaded, each group's values are
// checked, and then each group is saved back with its own Save call. The final comparison holds
// only if the writers keep QSettings' key order, its quoting of values that contain commas and
// number texts such as "91.50" and "0.666667".
TEST_F(SideSettingsTest, FileOfEveryGroup_ReadsWholeAndWritesBackByteForByte)
{
    Write(kEveryGroup);
    const SideSettings side = LoadSideSettings();

    // The obstacle stays empty for a regular file; the FIFO and directory tests below show it
    // naming what stands in the file's place.
    EXPECT_EQ(side.obstacle, "");
    EXPECT_EQ(side.cameraId, "/dev/video2");
    // The stored text "RA-,DEC+" reads as the RaReversed preset.
    EXPECT_EQ(side.directions.value, PresetDirections(DirectionsPreset::RaReversed));
    // The file's keys mode=precise, average=5 and box=one-at-a-time read as one GuidingSettings
    // value.
    EXPECT_EQ(side.tracking.value, (GuidingSettings{GuidingMode::Precise, 5, BoxKind::OneAtATime}));
    EXPECT_DOUBLE_EQ(side.rates.value.ra, 3.25);
    EXPECT_DOUBLE_EQ(side.rates.value.dec, 0.666667);
    ASSERT_TRUE(side.angles.value.has_value());
    EXPECT_DOUBLE_EQ(side.angles.value->west, -180.0);
    EXPECT_DOUBLE_EQ(side.angles.value->north, 91.5);
    EXPECT_DOUBLE_EQ(side.imageScale.value, 1.23457);
    EXPECT_EQ(side.motionTarget.value, (MotionTargetSettings{MotionTargetKind::Indi,
                                                             "observatory.local:7625/Telescope Simulator",
                                                             MountRate::Centring}));
    EXPECT_EQ(side.cameraLevels.value, (CameraLevels{1000, 30000}));
    // With every group good, no group's damaged flag is set.
    for (bool damaged : {side.directions.damaged, side.tracking.damaged, side.rates.damaged, side.angles.damaged,
                         side.imageScale.damaged, side.motionTarget.damaged, side.cameraLevels.damaged})
        EXPECT_FALSE(damaged);
    // Each key of the [ports] group becomes one map entry, with its value kept as written.
    EXPECT_EQ(side.ports, (std::map<std::string, std::string>{{"COM1", "by-id:usb-1a86_USB_Serial-if00-port0"},
                                                              {"COM2", "serial:A50285BI"}}));
    // Each quoted "x,y,w,h" value in [windows] becomes a WindowPlace of four integers; negative
    // values such as -8 are kept.
    EXPECT_EQ(side.windows, (std::map<std::string, WindowPlace>{{"graph", {-8, 30, 640, 400}},
                                                                {"history", {700, 0, 500, 300}}}));

    // Every group saved again from what was read: the same bytes, the unknown key kept.
    SaveCamera(side.cameraId);
    SaveCameraLevels(side.cameraLevels.value);
    SaveDirections(side.directions.value);
    SaveTrackingSettings(side.tracking.value);
    SaveGuideRates(side.rates.value);
    // This dereference relies on the has_value ASSERT above.
    SaveGuideAngles(*side.angles.value);
    SaveImageScale(side.imageScale.value);
    SaveMotionTarget(side.motionTarget.value);
    for (const auto& [name, identity] : side.ports)
        SavePort(name, identity);
    for (const auto& [name, place] : side.windows)
        SaveWindowPlace(name, place);
    // One Save call per group, in an order unlike the file's, still gives the file's bytes back,
    // so the group order comes from QSettings and not from the call order.
    EXPECT_EQ(Read(), kEveryGroup);
}

// Saving with no file present creates one. Each Save writes only its own group, so all ten calls
// made in a row are still there when the file is loaded. An average of 30 is saved here and read
// back, while the Average damage case below shows 31 rejected.
TEST_F(SideSettingsTest, EveryGroupSavedIntoNoFile_ReadsBackAsSaved)
{
    SaveCamera("cam-scope");
    SaveCameraLevels({12, 4095});
    SaveDirections(PresetDirections(DirectionsPreset::Swapped));
    SaveTrackingSettings({GuidingMode::Precise, 30, BoxKind::BothAxes});
    SaveGuideRates({12.5, 0.125});
    SaveGuideAngles({-0.5, 89.75});
    SaveImageScale(0.875);
    SaveMotionTarget({MotionTargetKind::Box, "localhost/Mount", MountRate::Guide});
    SavePort("COM3", "serial:X1");
    SaveWindowPlace("graph", {1, 2, 300, 200});

    const SideSettings side = LoadSideSettings();
    EXPECT_EQ(side.cameraId, "cam-scope");
    EXPECT_EQ(side.cameraLevels.value, (CameraLevels{12, 4095}));
    EXPECT_EQ(side.directions.value, PresetDirections(DirectionsPreset::Swapped));
    EXPECT_EQ(side.tracking.value, (GuidingSettings{GuidingMode::Precise, 30, BoxKind::BothAxes}));
    EXPECT_DOUBLE_EQ(side.rates.value.ra, 12.5);
    EXPECT_DOUBLE_EQ(side.rates.value.dec, 0.125);
    ASSERT_TRUE(side.angles.value.has_value());
    EXPECT_DOUBLE_EQ(side.angles.value->north, 89.75);
    EXPECT_DOUBLE_EQ(side.imageScale.value, 0.875);
    EXPECT_EQ(side.motionTarget.value, (MotionTargetSettings{MotionTargetKind::Box, "localhost/Mount", MountRate::Guide}));
    EXPECT_EQ(side.ports.at("COM3"), "serial:X1");
    EXPECT_EQ(side.windows.at("graph"), (WindowPlace{1, 2, 300, 200}));
}

// One damaged group among good ones: only it is flagged and defaulted.
struct DamageCase {
    // Becomes the instantiated test's name suffix.
    const char* name;
    // A key of the good map in the test below, not a QSettings section: all of these keys sit
    // under the one [guiding] section.
    const char* damagedGroup;
    // The key lines that replace the good ones for the damaged key.
    const char* lines;  // in place of that group's good lines
};

// Inherits SideSettingsTest's SetUp, so each parameter case writes its file in a directory of its
// own.
class SideSettingsDamageTest : public SideSettingsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SideSettingsDamageTest, OnlyTheDamagedGroupIsFlaggedAndDefaulted)
{
    const DamageCase& c = GetParam();
    const std::string group = c.damagedGroup;
    // std::map orders its keys, so the section is built as angles, directions, imageScale, rates
    // and tracking lines, in that order, whichever key is damaged.
    const std::map<std::string, std::string> good = {
        {"directions", "directions=RA-,DEC+\n"},
        {"tracking", "mode=precise\naverage=5\n"},
        {"rates", "raRate=2\ndecRate=3\n"},
        {"angles", "westAngle=10\nnorthAngle=100\n"},
        {"imageScale", "imageScale=1.5\n"}};
    std::string section = "[guiding]\n";
    for (const auto& [name, lines] : good)
        section += name == group ? c.lines : lines;
    Write(section);
    const SideSettings side = LoadSideSettings();

    EXPECT_EQ(side.directions.damaged, group == "directions");
    EXPECT_EQ(side.tracking.damaged, group == "tracking");
    EXPECT_EQ(side.rates.damaged, group == "rates");
    EXPECT_EQ(side.angles.damaged, group == "angles");
    EXPECT_EQ(side.imageScale.damaged, group == "imageScale");
    // A value equal to the type's default shows that the reader replaced it; the good lines all
    // differ from those defaults.
    EXPECT_EQ(side.directions.value == GuidingDirections{}, group == "directions");
    EXPECT_EQ(side.tracking.value == GuidingSettings{}, group == "tracking");
    // Rates with no usable value report Known() as false, so here only a damaged rates group is
    // unknown.
    EXPECT_EQ(side.rates.value.Known(), group != "rates");
    EXPECT_EQ(side.angles.value.has_value(), group != "angles");
    // An image scale of 0.0 is the default that replaces a damaged scale; the Scale case shows
    // that 0 in the file is itself rejected.
    EXPECT_EQ(side.imageScale.value == 0.0, group == "imageScale");
}

// Each case breaks one rule. Directions repeats one axis; Mode and Box use unknown words; Average
// goes to 31, one past the 30 accepted above. OneRate is negative; HalfTheRates and HalfTheAngles
// leave out one key of a pair; Angle goes to 181, past the -180 that reads cleanly in kEveryGroup;
// Scale is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SideSettingsDamageTest,
    ::testing::Values(DamageCase{"Directions", "directions", "directions=RA+,RA-\n"},
                      DamageCase{"Mode", "tracking", "mode=fast\naverage=5\n"},
                      DamageCase{"Average", "tracking", "mode=precise\naverage=31\n"},
                      DamageCase{"Box", "tracking", "mode=precise\nbox=sideways\n"},
                      DamageCase{"OneRate", "rates", "raRate=-1\ndecRate=3\n"},
                      DamageCase{"HalfTheRates", "rates", "decRate=3\n"},
                      DamageCase{"Angle", "angles", "westAngle=10\nnorthAngle=181\n"},
                      DamageCase{"HalfTheAngles", "angles", "westAngle=10\n"},
                      DamageCase{"Scale", "imageScale", "imageScale=0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The motion group: an unknown kind or rate leaves the box, the default, and says so.
TEST_F(SideSettingsTest, MotionTargetDamaged_TheBoxAgain)
{
    // One file has an unknown target kind and the other an unknown mount rate; each must both flag
    // the group as damaged and fall back to the default MotionTargetSettings.
    for (const char* lines : {"target=serial\nindi=host/Mount\n", "target=indi\nindi=host/Mount\nrate=fast\n"}) {
        Write(std::string("[motion]\n") + lines);
        const SideSettings side = LoadSideSettings();
        EXPECT_TRUE(side.motionTarget.damaged) << lines;
        EXPECT_EQ(side.motionTarget.value, MotionTargetSettings{}) << lines;
    }
}

// The camera's levels: both or the defaults, black below white within 16 bits.
TEST_F(SideSettingsTest, CameraLevels_DamagedPairReadsAsTheDefaults)
{
    struct Case {
        const char* lines;
        bool damaged;
        CameraLevels expected;
    };
    // Per case: no level keys reads as the defaults with no damage, and 0 with 65535 is accepted
    // at both ends of 16 bits. 100 with 101 shows one step between the levels is enough. A missing
    // white, equal levels, -1, 65536 and a non-number are each damaged and read as the defaults.
    const Case cases[] = {
        {"", false, {}},
        {"black=0\nwhite=65535\n", false, {0, 65535}},
        {"black=100\nwhite=101\n", false, {100, 101}},
        {"black=100\n", true, {}},
        {"black=500\nwhite=500\n", true, {}},
        {"black=-1\nwhite=500\n", true, {}},
        {"black=0\nwhite=65536\n", true, {}},
        {"black=dark\nwhite=500\n", true, {}},
    };
    // Numbers the per-case subfolders 0, 1, 2 and so on.
    int index = 0;
    for (const Case& c : cases) {
        // A folder of its own for each file: QSettings keeps what it read of a path.
        const fs::path folder = m_dir / std::to_string(index++);
        fs::create_directory(folder);
        // Later cases run inside m_dir's subfolders, so TearDown's remove_all still deletes them
        // all and restores the original directory.
        fs::current_path(folder);
        Write(std::string("[camera]\nid=cam\n") + c.lines);
        const SideSettings side = LoadSideSettings();
        EXPECT_EQ(side.cameraLevels.damaged, c.damaged) << c.lines;
        EXPECT_EQ(side.cameraLevels.value, c.expected) << c.lines;
        // A damaged levels pair does not stop the [camera] group's id from being read.
        EXPECT_EQ(side.cameraId, "cam");
    }
}

// With a section bracket left open, directions alone is flagged and defaulted. Tracking is
// defaulted without being flagged, even though mode=precise appears in the file. The camera id and
// the window place are still read.
TEST_F(SideSettingsTest, FileQSettingsCannotParse_DirectionsDamagedTheRestKeptAsRead)
{
    // A section whose bracket is never closed.
    Write("[camera\nid=cam-scope\n[guiding]\ndirections=RA-,DEC+\nmode=precise\n"
          "[windows]\ngraph=1,2,400,300\n");
    const SideSettings side = LoadSideSettings();
    EXPECT_TRUE(side.directions.damaged);
    EXPECT_EQ(side.directions.value, GuidingDirections{});
    EXPECT_EQ(side.tracking.value, GuidingSettings{});
    EXPECT_FALSE(side.tracking.damaged);
    EXPECT_EQ(side.cameraId, "cam-scope");
    EXPECT_EQ(side.windows.at("graph"), (WindowPlace{1, 2, 400, 300}));
}

// Loading with no file gives the empty defaults with no damage flags, and leaves no file behind.
TEST_F(SideSettingsTest, NoFile_DefaultsUndamagedAndNothingMade)
{
    const SideSettings side = LoadSideSettings();
    EXPECT_EQ(side.obstacle, "");
    EXPECT_EQ(side.cameraId, "");
    EXPECT_FALSE(side.directions.damaged || side.tracking.damaged || side.rates.damaged || side.angles.damaged ||
                 side.imageScale.damaged);
    // With no file there are no rates to know.
    EXPECT_FALSE(side.rates.value.Known());
    EXPECT_TRUE(side.ports.empty());
    EXPECT_TRUE(side.windows.empty());
    EXPECT_FALSE(fs::exists(kSideSettingsFileName));
}

// Spaces after the commas are accepted. A place with three numbers, or with letters, is left out
// of the map with no damage flag, since windows has none.
TEST_F(SideSettingsTest, WindowPlaces_HandWrittenReadDamagedLeftOut)
{
    Write("[windows]\ngraph=10, 20, 640, 400\nhistory=1,2,3\nevents=a,b,c,d\n");
    EXPECT_EQ(LoadSideSettings().windows, (std::map<std::string, WindowPlace>{{"graph", {10, 20, 640, 400}}}));
}

// A FIFO would hold QSettings until someone wrote into it: passed by, and left a FIFO.
TEST_F(SideSettingsTest, Fifo_PassedByAndNothingWritten)
{
    // mkfifo returns 0 on success; the named pipe takes the settings file's name, so loading meets
    // it instead of a regular file.
    ASSERT_EQ(mkfifo(kSideSettingsFileName, 0644), 0);
    const SideSettings side = LoadSideSettings();
    // The obstacle names the kind of thing found in the file's place.
    EXPECT_EQ(side.obstacle, "a FIFO");
    EXPECT_FALSE(side.directions.damaged);
    // Saves to several groups, ports and windows included, are each made with the FIFO in place.
    // The is_fifo check after them shows that none of them replaced the FIFO with a regular file.
    SaveCamera("cam-scope");
    SaveCameraLevels({12, 4095});
    SaveDirections(PresetDirections(DirectionsPreset::Swapped));
    SavePort("COM1", "serial:X1");
    SaveWindowPlace("graph", {1, 2, 300, 200});
    EXPECT_TRUE(fs::is_fifo(kSideSettingsFileName));
}

TEST_F(SideSettingsTest, Directory_NamedAsTheObstacle)
{
    // A directory with the settings file's name; the save after the load must leave it a
    // directory.
    fs::create_directory(kSideSettingsFileName);
    EXPECT_EQ(LoadSideSettings().obstacle, "a directory");
    SaveTrackingSettings({GuidingMode::Precise, 3, BoxKind::OneAtATime});
    EXPECT_TRUE(fs::is_directory(kSideSettingsFileName));
}

}  // namespace
