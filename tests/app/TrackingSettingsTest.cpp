// "추적 설정" on the panel: the right-click menu opens the dialog, "확인" keeps the guiding
// mode and the seeing average in veskora.ini and the panel, "취소" keeps nothing; what is
// typed into the frame count never leaves 1 to 30; a damaged file gives the defaults and
// one status line; --guiding-mode chooses the mode of one run without writing the file.
#include "guiding/GuidingTexts.h"
#include "guiding/ui/TrackingSettingsDlg.h"
#include "settings/SideSettings.h"
#include "tests/support/PanelFixture.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>

#include <fstream>
#include <string>

namespace {

// Builds the QString from the view's pointer and length, so the text needs no terminating null.
// Every text constant the tests compare against goes through it.
QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Tests count this whole string, CRLF included, in StatusText(). That lets a case require the
// damaged line exactly once, or not at all, rather than merely somewhere.
const QString kDamagedLine = QStringLiteral("\r\n") + Text(kDamagedTrackingSettingsText);

// Returns the first descendant button whose text matches exactly. If none matches, it records a
// non-fatal failure and returns null. ClickButton then skips the null, and OpenTrackingSettings
// rejects the dialog that was left open.
QAbstractButton* ButtonCalled(QWidget* dialog, const QString& text)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text() == text)
            return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

void ClickButton(QAbstractButton* button)
{
    // A null from ButtonCalled has already been reported as a failure, so it is skipped rather
    // than clicked.
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
}

// On its round indicator: a radio button is wider than what takes its clicks.
void ChooseRadio(QRadioButton* radio)
{
    // Mode may return null after reporting its own failure; nothing is clicked then.
    if (!radio)
        return;
    // Half the indicator's width, centred vertically. For example, an indicator 13 pixels wide and
    // a button 20 high give the point (6, 10).
    const int indicator = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(indicator / 2, radio->height() / 2));
}

// The frame count as the operator types it: everything in the box selected, then keys.
void TypeFrames(QSpinBox* frames, const QString& typed)
{
    // Selecting first makes the keys replace the value rather than append to it. With 4 in the
    // box, typing "5" gives 5, not 45.
    frames->selectAll();
    QTest::keyClicks(frames, typed);
}

class TrackingSettingsTest : public PanelFixture {
protected:
    static void WriteSideFile(const std::string& text)
    {
        // Binary mode writes "\n" unchanged, so ReadSideFile can compare the file byte for byte
        // with what was written.
        std::ofstream(kSideSettingsFileName, std::ios::binary) << text;
    }
    static std::string ReadSideFile()
    {
        std::ifstream in(kSideSettingsFileName, std::ios::binary);
        // Reads the whole file as bytes. A file that does not exist gives an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static QVariant SideValue(const QString& key)
    {
        // Read in INI format, "guiding/mode" is the key mode in section [guiding]. An absent key
        // gives an invalid QVariant, which FirstRunCancelled relies on.
        return QSettings(QString::fromLatin1(kSideSettingsFileName), QSettings::IniFormat).value(key);
    }

    // Right-clicks the panel, picks "추적 설정" and runs drive on the dialog it opens. A
    // dialog drive leaves open is cancelled, so a failed check never hangs the test.
    void OpenTrackingSettings(const std::function<void(QDialog*)>& drive)
    {
        // Set once drive has run. It also stops a later timeout from driving the same dialog again
        // while it is still the active modal widget.
        bool driven = false;
        // Zero-interval timeouts run in whichever event loop is spinning, including the loops of
        // the popup menu and the modal dialog that open while the right-click is handled. That is
        // how this lambda acts from inside them.
        QTimer operatorAtDesk;
        QObject::connect(&operatorAtDesk, &QTimer::timeout, [&] {
            // While the menu is the active popup, it clicks the centre of the entry titled with
            // the settings title. It then returns, so the dialog is looked for on a later timeout.
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) {
                    if (action->text() == Text(kTrackingSettingsTitle))
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                }
                return;
            }
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Any other modal widget, or a dialog under another title, is passed over until the
            // settings dialog itself is active.
            if (driven || !dialog || dialog->windowTitle() != Text(kTrackingSettingsTitle))
                return;
            driven = true;
            drive(dialog);
            // drive may stop early, for example when an ASSERT inside it fails. Rejecting the
            // dialog closes it, so the event loop unwinds instead of waiting for a click.
            if (dialog->isVisible())
                dialog->reject();
        });
        operatorAtDesk.start(0);
        const QPoint at = Background();
        // QContextMenuEvent takes the point twice: in the window's coordinates and mapped to the
        // screen.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, Window()->mapToGlobal(at));
        QApplication::sendEvent(Window(), &rightClick);
        // Checked only after sendEvent returns. It stays false if no dialog with the settings
        // title was ever driven.
        EXPECT_TRUE(driven) << "the dialog never opened";
        // Opening and closing the dialog must leave m_boxes empty. BoxTexts() is printed if it
        // does not.
        EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
    }

    static QRadioButton* Mode(QDialog* dialog, const char* name)
    {
        // Found by object name, not by label text. A missing button fails without aborting, and
        // the caller's ASSERT or null check decides what follows.
        auto* mode = dialog->findChild<QRadioButton*>(QString::fromLatin1(name));
        EXPECT_NE(mode, nullptr) << name;
        return mode;
    }
    static QSpinBox* Frames(QDialog* dialog)
    {
        auto* frames = dialog->findChild<QSpinBox*>(QStringLiteral("averageFrames"));
        EXPECT_NE(frames, nullptr);
        return frames;
    }
};

// ---- the dialog from the menu ----

TEST_F(TrackingSettingsTest, PreciseAndFiveFramesThenOk_KeptInTheFileAndThePanel)
{
    // No file is written first, so the dialog shows what a first run shows: the standard mode
    // checked and a frame count of 1.
    StartPanel();
    OpenTrackingSettings([](QDialog* dialog) {
        QRadioButton* standard = Mode(dialog, "defaultMode");
        QRadioButton* precise = Mode(dialog, "preciseMode");
        QSpinBox* frames = Frames(dialog);
        ASSERT_TRUE(standard && precise && frames);
        EXPECT_EQ(standard->text(), QStringLiteral("기본 추적"));
        EXPECT_EQ(precise->text(), QStringLiteral("정밀 추적"));
        EXPECT_TRUE(standard->isChecked());
        EXPECT_EQ(frames->minimum(), 1);
        EXPECT_EQ(frames->maximum(), 30);
        EXPECT_EQ(frames->value(), 1);
        QStringList labels;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            labels << label->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("시상 평균 프레임 수"))) << labels.join('|').toStdString();
        // No calibration yet: the precise mode's line says what comes first, below it.
        auto* needsCalibration = dialog->findChild<QLabel*>(QStringLiteral("preciseNeedsCalibration"));
        ASSERT_NE(needsCalibration, nullptr);
        EXPECT_EQ(needsCalibration->text(), QStringLiteral("정밀 추적에는 먼저 방향 보정이 필요합니다."));
        // QRect::bottom() is top + height - 1, so this lets the label start on the radio's last
        // row or any row below it. For example, with the radio's bottom at 40, the label's top
        // must be 40 or more.
        EXPECT_GT(needsCalibration->geometry().top(), precise->geometry().bottom() - 1);
        EXPECT_LT(needsCalibration->geometry().bottom(), frames->geometry().top());

        ChooseRadio(precise);
        ASSERT_TRUE(precise->isChecked());
        TypeFrames(frames, QStringLiteral("5"));
        ClickButton(ButtonCalled(dialog, QStringLiteral("확인")));
    });
    // The two-field brace form leaves the box kind at its default. The file still gains
    // box=both-axes, although the dialog's box choice was never touched.
    EXPECT_EQ(Panel().TrackingSettings(), (GuidingSettings{GuidingMode::Precise, 5}));
    EXPECT_EQ(SideValue(QStringLiteral("guiding/mode")).toString(), QStringLiteral("precise"));
    EXPECT_EQ(SideValue(QStringLiteral("guiding/average")).toString(), QStringLiteral("5"));
    EXPECT_EQ(SideValue(QStringLiteral("guiding/box")).toString(), QStringLiteral("both-axes"));

    // Opened again, it shows what was kept.
    OpenTrackingSettings([](QDialog* dialog) {
        EXPECT_TRUE(Mode(dialog, "preciseMode")->isChecked());
        EXPECT_EQ(Frames(dialog)->value(), 5);
        ClickButton(ButtonCalled(dialog, QStringLiteral("취소")));
    });
    EXPECT_EQ(Panel().TrackingSettings(), (GuidingSettings{GuidingMode::Precise, 5}));
}

enum class Dismiss { CancelButton, EscapeKey };

class TrackingSettingsCancelTest : public TrackingSettingsTest,
                                   public ::testing::WithParamInterface<Dismiss> {};

TEST_P(TrackingSettingsCancelTest, ChangedThenDismissed_FileAndPanelAsBefore)
{
    // Rates and directions sit beside the mode and average. After a dismissal, the whole file must
    // come back byte for byte, so nothing may be rewritten or reformatted.
    const std::string before =
        "[guiding]\nmode=precise\naverage=7\nraRate=2.5\ndecRate=1.25\ndirections=\"RA-,DEC+\"\n";
    WriteSideFile(before);
    StartPanel();
    // The rates in the file count as a calibration here, which is why no calibration note stands
    // under the precise mode below.
    ASSERT_EQ(Panel().TrackingSettings(), (GuidingSettings{GuidingMode::Precise, 7}));
    OpenTrackingSettings([](QDialog* dialog) {
        // Calibrated: nothing stands under the precise mode.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("preciseNeedsCalibration")), nullptr);
        ChooseRadio(Mode(dialog, "defaultMode"));
        ASSERT_TRUE(Mode(dialog, "defaultMode")->isChecked());
        TypeFrames(Frames(dialog), QStringLiteral("12"));
        ASSERT_EQ(Frames(dialog)->value(), 12);
        // Both parameters run the same changes. Only the way the dialog is dismissed differs.
        if (GetParam() == Dismiss::CancelButton)
            ClickButton(ButtonCalled(dialog, QStringLiteral("취소")));
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(Panel().TrackingSettings(), (GuidingSettings{GuidingMode::Precise, 7}));
    EXPECT_EQ(ReadSideFile(), before);
}

// The lambda turns each Dismiss value into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Ways, TrackingSettingsCancelTest,
                         ::testing::Values(Dismiss::CancelButton, Dismiss::EscapeKey),
                         [](const auto& info) {
                             return std::string(info.param == Dismiss::CancelButton ? "CancelButton" : "EscapeKey");
                         });

TEST_F(TrackingSettingsTest, FirstRunCancelled_WritesNoTrackingSettings)
{
    // With no file beforehand, a cancelled first run must neither create guiding keys nor move the
    // panel off the defaults in GuidingSettings{}.
    StartPanel();
    OpenTrackingSettings([](QDialog* dialog) {
        ChooseRadio(Mode(dialog, "preciseMode"));
        ASSERT_TRUE(Mode(dialog, "preciseMode")->isChecked());
        ClickButton(ButtonCalled(dialog, QStringLiteral("취소")));
    });
    EXPECT_EQ(Panel().TrackingSettings(), GuidingSettings{});
    EXPECT_FALSE(SideValue(QStringLiteral("guiding/mode")).isValid());
    EXPECT_FALSE(SideValue(QStringLiteral("guiding/average")).isValid());
}

// ---- the frame count: typed text never leaves 1 to 30 ----

struct TypedCase {
    const char* name;
    const char* typed;
    int kept;  // the count "확인" keeps, the box holding 4 before
};

class TypedFramesTest : public TrackingSettingsTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedFramesTest, OkKeepsACountInRange)
{
    const TypedCase& c = GetParam();
    // The box starts at 4, so input the box refuses entirely shows up as a kept 4.
    WriteSideFile("[guiding]\nmode=precise\naverage=4\n");
    StartPanel();
    OpenTrackingSettings([&](QDialog* dialog) {
        QSpinBox* frames = Frames(dialog);
        ASSERT_NE(frames, nullptr);
        ASSERT_EQ(frames->value(), 4);
        TypeFrames(frames, QString::fromUtf8(c.typed));
        // The range is checked while the dialog is still open, straight after typing and before
        // "확인".
        EXPECT_GE(frames->value(), 1);
        EXPECT_LE(frames->value(), 30);
        ClickButton(ButtonCalled(dialog, QStringLiteral("확인")));
    });
    EXPECT_EQ(Panel().TrackingSettings().averageFrames, c.kept);
    EXPECT_EQ(SideValue(QStringLiteral("guiding/average")).toString(), QString::number(c.kept));
}

// Each character is taken or refused as it is typed over the selection. For "2.5", "2" replaces 4
// and "." is refused, then "5" makes 25. For "abc" and "0", nothing is taken and the 4 stays. For
// "99", the first 9 replaces 4 and the second is refused, because 99 would exceed 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedFramesTest,
    ::testing::Values(TypedCase{"Letters", "abc", 4},
                      TypedCase{"Zero", "0", 4},
                      TypedCase{"ThirtyOne", "31", 3},  // the "1" is refused
                      TypedCase{"NinetyNine", "99", 9},
                      TypedCase{"Negative", "-1", 1},   // the "-" is refused
                      TypedCase{"Decimal", "2.5", 25},  // the "." is refused
                      TypedCase{"Thirty", "30", 30},
                      TypedCase{"One", "1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- veskora.ini as people leave it ----

struct SideFileCase {
    const char* name;
    const char* guiding;  // the [guiding] section's lines
    GuidingSettings settings;
    bool ratesKnown;
    bool damaged;
};

class TrackingSettingsFileTest : public TrackingSettingsTest,
                                 public ::testing::WithParamInterface<SideFileCase> {};

TEST_P(TrackingSettingsFileTest, LoadsGoodValuesDefaultsDamagedOnesWithOneLine)
{
    const SideFileCase& c = GetParam();
    // The section header is added here, so each case lists only its own lines.
    const std::string file = std::string("[guiding]\n") + c.guiding;
    WriteSideFile(file);
    StartPanel();
    EXPECT_EQ(Panel().TrackingSettings(), c.settings);
    // Rates count as known only when both raRate and decRate are present and valid, as the Good
    // and DecRateMissing cases show.
    EXPECT_EQ(Panel().Rates().Known(), c.ratesKnown);
    EXPECT_EQ(StatusText().count(kDamagedLine), c.damaged ? 1 : 0) << StatusText().toStdString();
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
    // Reading repairs nothing: the file stays as the operator left it.
    EXPECT_EQ(ReadSideFile(), file);
}

// A single bad key throws away every guiding value, not just its own. For example, BoxSideways
// gives the defaults even though its mode and average are good.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackingSettingsFileTest,
    ::testing::Values(
        SideFileCase{"Good", "mode=precise\naverage=5\nraRate=2.5\ndecRate=1.25\n",
                     {GuidingMode::Precise, 5}, true, false},
        SideFileCase{"GoodDefaultMode", "mode=default\naverage=30\n", {GuidingMode::Default, 30}, false, false},
        SideFileCase{"BoxOneAtATime", "mode=precise\naverage=3\nbox=one-at-a-time\n",
                     {GuidingMode::Precise, 3, BoxKind::OneAtATime}, false, false},
        SideFileCase{"BoxBothAxes", "mode=precise\naverage=3\nbox=both-axes\n", {GuidingMode::Precise, 3}, false, false},
        SideFileCase{"BoxSideways", "mode=precise\naverage=3\nbox=sideways\n", {}, false, true},
        SideFileCase{"ModeFast", "mode=fast\naverage=5\n", {}, false, true},
        SideFileCase{"AverageZero", "mode=precise\naverage=0\n", {}, false, true},
        SideFileCase{"AverageThirtyOne", "mode=precise\naverage=31\n", {}, false, true},
        SideFileCase{"AverageLetters", "mode=precise\naverage=abc\n", {}, false, true},
        SideFileCase{"NegativeRaRate", "mode=precise\naverage=5\nraRate=-1\ndecRate=1.25\n", {}, false, true},
        SideFileCase{"DecRateMissing", "mode=precise\naverage=5\nraRate=2.5\n", {}, false, true},
        // Everything damaged at once still says so once.
        SideFileCase{"AllDamaged", "mode=fast\naverage=0\nraRate=-1\ndecRate=x\n", {}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture's scale and the calibration's angles, which the guide log's header carries.
struct CalibrationFiguresCase {
    const char* name;
    const char* guiding;
    double imageScale;       // as the panel holds it; 0 unknown
    bool mountCalibration;   // the rates and both angles known
    bool damaged;
};

class CalibrationFiguresFileTest : public TrackingSettingsTest,
                                   public ::testing::WithParamInterface<CalibrationFiguresCase> {};

TEST_P(CalibrationFiguresFileTest, LoadsGoodValuesDefaultsDamagedOnesWithOneLine)
{
    const CalibrationFiguresCase& c = GetParam();
    // Every case starts with the same two rates. The expected calibration below therefore carries
    // 9.5 and 10.25 next to the angles.
    WriteSideFile(std::string("[guiding]\nraRate=9.5\ndecRate=10.25\n") + c.guiding);
    StartPanel();
    // 0 stands for an unknown scale, whether the key is absent or damaged.
    EXPECT_DOUBLE_EQ(Panel().ImageScale(), c.imageScale);
    const std::optional<MountCalibration> calibration = Panel().LogCalibration();
    ASSERT_EQ(calibration.has_value(), c.mountCalibration);
    if (calibration) {
        EXPECT_EQ(*calibration, (MountCalibration{-1.5, 9.5, -89.25, 10.25}));
        // The session guides a turned camera by them from the start, not after the next
        // calibration.
        ASSERT_TRUE(Panel().SessionAngles().has_value());
        EXPECT_DOUBLE_EQ(Panel().SessionAngles()->west, -1.5);
        EXPECT_DOUBLE_EQ(Panel().SessionAngles()->north, -89.25);
    }
    EXPECT_EQ(StatusText().count(kDamagedLine), c.damaged ? 1 : 0) << StatusText().toStdString();
}

// AngleOutOfRange keeps its good scale of 1.83 but loses the calibration. BeforeAnyScale shows
// that angles are accepted without any scale.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationFiguresFileTest,
    ::testing::Values(
        CalibrationFiguresCase{"Good", "imageScale=1.83\nwestAngle=-1.5\nnorthAngle=-89.25\n", 1.83, true, false},
        CalibrationFiguresCase{"BeforeAnyScale", "westAngle=-1.5\nnorthAngle=-89.25\n", 0.0, true, false},
        CalibrationFiguresCase{"ScaleZero", "imageScale=0\n", 0.0, false, true},
        CalibrationFiguresCase{"ScaleLetters", "imageScale=wide\n", 0.0, false, true},
        CalibrationFiguresCase{"AngleOutOfRange", "imageScale=1.83\nwestAngle=400\nnorthAngle=-89.25\n", 1.83,
                               false, true},
        CalibrationFiguresCase{"NorthAngleMissing", "westAngle=-1.5\n", 0.0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- --guiding-mode: this run's mode, the file untouched ----

struct ModeAtStartCase {
    const char* name;
    const char* guiding;
    GuidingMode atStart;
    GuidingSettings settings;
    bool damaged;
};

class ModeAtStartTest : public TrackingSettingsTest, public ::testing::WithParamInterface<ModeAtStartCase> {};

TEST_P(ModeAtStartTest, ReplacesTheFilesModeForThisRunOnly)
{
    const ModeAtStartCase& c = GetParam();
    const std::string file = std::string("[guiding]\n") + c.guiding;
    WriteSideFile(file);
    // Set before StartPanel, so the command-line mode is in place while the file is loaded.
    m_options.guidingModeAtStart = c.atStart;
    StartPanel();
    EXPECT_EQ(Panel().TrackingSettings(), c.settings);
    EXPECT_EQ(StatusText().count(kDamagedLine), c.damaged ? 1 : 0) << StatusText().toStdString();
    // The file keeps its own mode: the choice applies to this run only.
    EXPECT_EQ(ReadSideFile(), file);
    // The dialog says that the command line chose this run's mode.
    OpenTrackingSettings([](QDialog* dialog) {
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("modeFromCommandLine"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QStringLiteral("--guiding-mode"))) << note->text().toStdString();
        ClickButton(ButtonCalled(dialog, QStringLiteral("취소")));
    });
}

// Each choice has its line saying what it does; without --guiding-mode no line speaks of it.
TEST_F(TrackingSettingsTest, EachChoiceIsExplainedInOneLine)
{
    StartPanel();
    OpenTrackingSettings([](QDialog* dialog) {
        for (const char* name : {"defaultModeHelp", "preciseModeHelp", "averageFramesHelp"}) {
            auto* help = dialog->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(help, nullptr) << name;
            EXPECT_FALSE(help->text().isEmpty()) << name;
        }
        // The help line must start at or below the default radio's last row, just as the
        // calibration note does under the precise one.
        EXPECT_GT(dialog->findChild<QLabel*>(QStringLiteral("defaultModeHelp"))->geometry().top(),
                  Mode(dialog, "defaultMode")->geometry().bottom() - 1);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("modeFromCommandLine")), nullptr);
        ClickButton(ButtonCalled(dialog, QStringLiteral("취소")));
    });
}

// PreciseOverDamaged gets the defaults, with average 1, from the damaged file, and the command
// line's mode on top. The damaged line is still shown once.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeAtStartTest,
    ::testing::Values(
        ModeAtStartCase{"PreciseOverDefault", "mode=default\naverage=6\n", GuidingMode::Precise,
                        {GuidingMode::Precise, 6}, false},
        ModeAtStartCase{"DefaultOverPrecise", "mode=precise\naverage=6\n", GuidingMode::Default,
                        {GuidingMode::Default, 6}, false},
        ModeAtStartCase{"PreciseOverDamaged", "mode=fast\naverage=6\n", GuidingMode::Precise,
                        {GuidingMode::Precise, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the dialog alone, and its picture for the documentation ----

TEST(TrackingSettingsDlgTest, ShowsTheValueItWasGivenAndGivesBackTheChoice)
{
    CTrackingSettingsDlg dialog(GuidingSettings{GuidingMode::Precise, 12}, true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("추적 설정"));
    EXPECT_EQ(dialog.Settings(), (GuidingSettings{GuidingMode::Precise, 12}));
    // click() runs without a shown window or mouse events, so the dialog can be checked without
    // ever being opened on screen.
    dialog.findChild<QRadioButton*>(QStringLiteral("defaultMode"))->click();
    EXPECT_EQ(dialog.Settings(), (GuidingSettings{GuidingMode::Default, 12}));
    // The box's kind is a choice of its own: choosing it leaves the mode as it was.
    auto* oneAtATime = dialog.findChild<QRadioButton*>(QStringLiteral("boxOneAtATime"));
    ASSERT_NE(oneAtATime, nullptr);
    EXPECT_EQ(oneAtATime->text(), QStringLiteral("한 번에 한 명령만 실행"));
    oneAtATime->click();
    EXPECT_EQ(dialog.Settings(), (GuidingSettings{GuidingMode::Default, 12, BoxKind::OneAtATime}));
    dialog.findChild<QRadioButton*>(QStringLiteral("boxBothAxes"))->click();
    EXPECT_EQ(dialog.Settings(), (GuidingSettings{GuidingMode::Default, 12}));
}

// VESKORA_TRACKING_SETTINGS_SHOT=<png>: the dialog as a first run shows it, not yet
// calibrated, saved for docs/tracking-settings.png.
TEST(TrackingSettingsDlgTest, Screenshot)
{
    // The variable's value is the path of the PNG to write, read in the local 8-bit encoding. When
    // it is unset the test is skipped.
    const QByteArray shot = qgetenv("VESKORA_TRACKING_SETTINGS_SHOT");
    if (shot.isEmpty())
        GTEST_SKIP() << "VESKORA_TRACKING_SETTINGS_SHOT not set";
    CTrackingSettingsDlg dialog(GuidingSettings{}, false);
    dialog.show();
    // The dialog is grabbed only once it is exposed, so the picture shows it laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(shot)));
}

}  // namespace
