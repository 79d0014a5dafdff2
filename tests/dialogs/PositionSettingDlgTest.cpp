// The sky position and speed dialog, typed into key by key: the integer rules and their
// message, the stop at the failing box, OK and Cancel, and the speed list.
#include "dialogs/PositionSettingDlg.h"
#include "dialogs/SkyPosition.h"
#include "resources/Resource.h"
#include "tests/dialogs/PanelUnderTest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstdint>
#include <optional>
#include <ostream>
#include <utility>

namespace {

// The six boxes in the exchange's order.
constexpr int kExchangeOrder[] = {IDC_DEC_DEGREES, IDC_DEC_MINUTES, IDC_DEC_SECONDS,
                                  IDC_RA_HOURS,    IDC_RA_MINUTES,  IDC_RA_SECONDS};

struct Position {
    std::int32_t decDegrees, decMinutes, decSeconds, raHours, raMinutes, raSeconds;
    bool operator==(const Position&) const = default;
};

Position Members(const CPositionSettingDlg& d)
{
    return {d.m_decDegrees, d.m_decMinutes, d.m_decSeconds, d.m_raHours, d.m_raMinutes, d.m_raSeconds};
}

std::ostream& operator<<(std::ostream& out, const Position& p)
{
    return out << p.decDegrees << "D " << p.decMinutes << "M " << p.decSeconds << "S / " << p.raHours
               << "H " << p.raMinutes << "M " << p.raSeconds << "S";
}

class PositionSettingDlgTest : public PanelUnderTest {
protected:
    void SetUp() override
    {
        PanelUnderTest::SetUp();
        SetPanelPosition({-10, 31, 59, 5, 30, 7});
    }

    void SetPanelPosition(const Position& p)
    {
        Panel().SetSkyPosition(
            {p.raHours, p.raMinutes, p.raSeconds, p.decDegrees, p.decMinutes, p.decSeconds});
    }

    Position PanelPosition()
    {
        const SkyState sky = Panel().Sky();
        return {sky.decDegrees, sky.decMinutes, sky.decSeconds,
                sky.raHours,    sky.raMinutes,  sky.raSeconds};
    }

    // Runs the dialog on the panel modally; drive gets the dialog and its window.
    INT_PTR RunDialog(const std::function<void(CPositionSettingDlg&, QWidget*)>& drive)
    {
        CPositionSettingDlg dialog(&Panel(), Panel());
        INT_PTR result = -1;
        DriveModal([&] { result = dialog.DoModal(); }, [&](QWidget* window) { drive(dialog, window); });
        return result;
    }

    std::size_t Messages() const { return m_boxes.Boxes().size(); }

    static void ExpectFocusOnWhollySelected(QWidget* window, int id)
    {
        QLineEdit* box = DialogEdit(window, id);
        EXPECT_EQ(window->focusWidget(), box) << id;
        EXPECT_EQ(box->selectedText(), box->text()) << id;
        EXPECT_EQ(box->selectionStart(), box->text().isEmpty() ? -1 : 0) << id;
    }
};

TEST_F(PositionSettingDlgTest, Opening_ShowsThePositionTakenOnceAndOkWritesItBack)
{
    OpenFromPanel(IDC_POSITION_SETTING, [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "RA DEC 세팅 창");
        EXPECT_EQ(DialogEdit(window, IDC_DEC_DEGREES)->text(), "-10");
        EXPECT_EQ(DialogEdit(window, IDC_DEC_MINUTES)->text(), "31");
        EXPECT_EQ(DialogEdit(window, IDC_DEC_SECONDS)->text(), "59");
        EXPECT_EQ(DialogEdit(window, IDC_RA_HOURS)->text(), "5");
        EXPECT_EQ(DialogEdit(window, IDC_RA_MINUTES)->text(), "30");
        EXPECT_EQ(DialogEdit(window, IDC_RA_SECONDS)->text(), "7");
        QComboBox* speed = DialogList(window, IDC_SPEED_LIST);
        EXPECT_EQ(speed->currentText(), "");
        EXPECT_EQ(speed->currentIndex(), -1);
        EXPECT_EQ(speed->count(), 5);

        // The readout moving on meanwhile does not reach the dialog; OK puts back its values.
        SetPanelPosition({1, 2, 3, 4, 5, 6});
        ClickDialogButton(window, IDOK);
        EXPECT_FALSE(window->isVisible());
    });
    EXPECT_EQ(PanelPosition(), (Position{-10, 31, 59, 5, 30, 7}));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

struct ExchangeCase {
    const char* name;
    const char* keys;  // into the RA seconds box, which holds "7"
    std::optional<std::int32_t> taken;
};

class IntegerRules : public PositionSettingDlgTest,
                     public ::testing::WithParamInterface<ExchangeCase> {};

// Each keystroke runs the exchange; a rejected text shows the message at once, selects
// the whole box and keeps the member; an accepted one reaches the panel on OK.
TEST_P(IntegerRules, TypedIntoABox_IsTakenOrRejectedAtOnce)
{
    const ExchangeCase& c = GetParam();
    const INT_PTR result = RunDialog([&](CPositionSettingDlg& dialog, QWidget* window) {
        TypeKeys(DialogEdit(window, IDC_RA_SECONDS), QString::fromUtf8(c.keys));
        if (c.taken) {
            EXPECT_EQ(Messages(), 0u);
            EXPECT_EQ(dialog.m_raSeconds, *c.taken);
            ClickDialogButton(window, IDOK);
            return;
        }
        ASSERT_EQ(m_boxes.Texts(), std::vector<std::string>{kNotAnInteger});
        EXPECT_EQ(m_boxes.Boxes()[0].owner, dialog.GetSafeHwnd());
        ExpectFocusOnWhollySelected(window, IDC_RA_SECONDS);
        ClickDialogButton(window, IDOK);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Messages(), 2u);
        ClickDialogButton(window, IDCANCEL);
    });
    EXPECT_EQ(result, c.taken ? IDOK : IDCANCEL);
    if (c.taken) {
        EXPECT_EQ(Panel().Sky().raSeconds, *c.taken);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, IntegerRules,
    ::testing::Values(
        ExchangeCase{"EmptiedBox", "{SelAll}{Bksp}", std::nullopt},
        ExchangeCase{"LoneMinus", "{SelAll}-", std::nullopt},
        ExchangeCase{"BlanksAround", "{SelAll}12{Home} {End} ", 12},
        ExchangeCase{"PlusBeforeZero", "{SelAll}0{Home}+", std::nullopt},
        ExchangeCase{"BlankBetweenDigits", "{SelAll}12{Left} ", std::nullopt},
        ExchangeCase{"LetterAfterNumber", "{SelAll}12x", std::nullopt},
        ExchangeCase{"Zero", "{SelAll}0", 0},
        ExchangeCase{"LeadingZeros", "{SelAll}007", 7},
        ExchangeCase{"MinusTypedInFront", "{SelAll}20{Home}-", -20},
        ExchangeCase{"PlusTypedInFront", "{SelAll}20{Home}+", 20},
        ExchangeCase{"AboveTheRangeClamps", "{SelAll}99999999999", INT32_MAX},
        ExchangeCase{"BelowTheRangeClamps", "{SelAll}99999999999{Home}-", INT32_MIN},
        ExchangeCase{"OnlyTheFirst31CharactersCount", "{SelAll}0000000000000000000000000000012x", 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PositionSettingDlgTest, MinusIntoAnEmptiedBox_FailsAgainAndTheNextDigitReplacesIt)
{
    RunDialog([&](CPositionSettingDlg& dialog, QWidget* window) {
        QLineEdit* box = DialogEdit(window, IDC_DEC_MINUTES);
        TypeKeys(box, "{SelAll}{Bksp}");
        EXPECT_EQ(Messages(), 1u);
        TypeKeys(box, "-");
        EXPECT_EQ(Messages(), 2u);
        ExpectFocusOnWhollySelected(window, IDC_DEC_MINUTES);
        TypeKeys(box, "4");
        EXPECT_EQ(box->text(), "4");
        EXPECT_EQ(dialog.m_decMinutes, 4);
        // A negative number: digits first, then the sign in front.
        TypeKeys(box, "{Home}-");
        EXPECT_EQ(dialog.m_decMinutes, -4);
        EXPECT_EQ(Messages(), 2u);
        ClickDialogButton(window, IDCANCEL);
    });
}

// While the first box of the exchange is rejected, typing into any other box brings the
// message back, returns the focus to it, and takes nothing in.
TEST_F(PositionSettingDlgTest, RejectedDecDegrees_KeepsEveryOtherValueOut)
{
    RunDialog([&](CPositionSettingDlg& dialog, QWidget* window) {
        TypeKeys(DialogEdit(window, IDC_DEC_DEGREES), "{SelAll}x");
        const Position before = Members(dialog);
        std::size_t messages = Messages();
        for (int i = 1; i < 6; ++i) {
            const int id = kExchangeOrder[i];
            TypeKeys(DialogEdit(window, id), "{SelAll}" + QString::number(i));
            EXPECT_EQ(Messages(), ++messages) << id;
            ExpectFocusOnWhollySelected(window, IDC_DEC_DEGREES);
        }
        EXPECT_EQ(Members(dialog), before);

        // Once it holds an integer again, the next exchange takes everything in.
        TypeKeys(DialogEdit(window, IDC_DEC_DEGREES), "8");
        EXPECT_EQ(Members(dialog), (Position{8, 1, 2, 3, 4, 5}));
        EXPECT_EQ(Messages(), messages);
        ClickDialogButton(window, IDCANCEL);
    });
}

TEST_F(PositionSettingDlgTest, RejectedBoxInTheMiddle_StopsTheExchangeThere)
{
    RunDialog([&](CPositionSettingDlg& dialog, QWidget* window) {
        TypeKeys(DialogEdit(window, IDC_DEC_SECONDS), "{SelAll}1 2");
        ASSERT_EQ(Messages(), 1u);
        TypeKeys(DialogEdit(window, IDC_DEC_DEGREES), "{SelAll}4");  // before it: taken
        TypeKeys(DialogEdit(window, IDC_RA_HOURS), "{SelAll}9");     // after it: not taken
        EXPECT_EQ(Messages(), 3u);
        ExpectFocusOnWhollySelected(window, IDC_DEC_SECONDS);
        EXPECT_EQ(Members(dialog), (Position{4, 31, 1, 5, 30, 7}));
        ClickDialogButton(window, IDCANCEL);
    });
}

// OK copies the members as last exchanged before its own exchange fails; the dialog
// stays open, and Cancel then leaves the copy in place.
TEST_F(PositionSettingDlgTest, OkWithARejectedBox_CopiesThePositionAndStaysOpen)
{
    const INT_PTR result = RunDialog([&](CPositionSettingDlg&, QWidget* window) {
        TypeKeys(DialogEdit(window, IDC_RA_MINUTES), "{SelAll}44");
        TypeKeys(DialogEdit(window, IDC_RA_SECONDS), "{SelAll}x");
        ASSERT_EQ(Messages(), 1u);
        ClickDialogButton(window, IDOK);
        EXPECT_EQ(Messages(), 2u);
        EXPECT_TRUE(window->isVisible());
        ExpectFocusOnWhollySelected(window, IDC_RA_SECONDS);
        EXPECT_EQ(PanelPosition(), (Position{-10, 31, 59, 5, 44, 7}));
        ClickDialogButton(window, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(PanelPosition(), (Position{-10, 31, 59, 5, 44, 7}));
}

TEST_F(PositionSettingDlgTest, CancelAfterChoosing2X_KeepsTheSpeedButNotThePosition)
{
    OpenFromPanel(IDC_POSITION_SETTING, [&](QWidget* window) {
        TypeKeys(DialogEdit(window, IDC_RA_HOURS), "{SelAll}11");
        ChooseItem(DialogList(window, IDC_SPEED_LIST), "2X");
        EXPECT_EQ(g_speedMultiplier, 2);
        ClickDialogButton(window, IDCANCEL);
    });
    EXPECT_EQ(g_speedMultiplier, 2);
    EXPECT_EQ(PanelPosition(), (Position{-10, 31, 59, 5, 30, 7}));
}

TEST_F(PositionSettingDlgTest, EachSpeedItem_SetsItsMultiplier)
{
    RunDialog([&](CPositionSettingDlg&, QWidget* window) {
        QComboBox* speed = DialogList(window, IDC_SPEED_LIST);
        for (auto [item, multiplier] : {std::pair{"4X", 4}, {"1X", 1}, {"16X", 16}, {"8X", 8}}) {
            ChooseItem(speed, item);
            EXPECT_EQ(g_speedMultiplier, multiplier) << item;
        }
        ClickDialogButton(window, IDOK);
    });
    EXPECT_EQ(g_speedMultiplier, 8);
}

// The field of the list is editable, but only a chosen item counts: typed text that
// matches an item counts neither when the field loses the focus nor on Enter (the OK).
TEST_F(PositionSettingDlgTest, TextTypedIntoTheSpeedField_ChangesNothing)
{
    for (const char* ending : {"{Tab}", "{Enter}"}) {
        const INT_PTR result = RunDialog([&](CPositionSettingDlg&, QWidget* window) {
            QComboBox* speed = DialogList(window, IDC_SPEED_LIST);
            speed->setFocus();
            TypeKeys(speed, "2X");
            EXPECT_EQ(speed->currentText(), "2X");
            TypeKeys(speed, ending);
            EXPECT_EQ(g_speedMultiplier, 16) << ending;
            if (window->isVisible())
                ClickDialogButton(window, IDOK);
        });
        EXPECT_EQ(result, IDOK) << ending;
        EXPECT_EQ(g_speedMultiplier, 16) << ending;
    }
}

// The panel's timer keeps ticking during the dialog's modal run; a chosen speed counts
// from the next tick.
TEST_F(PositionSettingDlgTest, SpeedChosenWhileOpen_AppliesFromTheNextTick)
{
    SetPanelPosition({0, 0, 0, 0, 0, 0});
    Connect();
    SkyState sky = Panel().Sky();
    sky.raDirection = 1;
    Panel().SetSky(sky);
    const auto raSeconds = [&] { return Panel().Sky().raMinutes * 60 + Panel().Sky().raSeconds; };

    OpenFromPanel(IDC_POSITION_SETTING, [&](QWidget* window) {
        const int start = raSeconds();
        ASSERT_TRUE(QTest::qWaitFor([&] { return raSeconds() != start; }));
        EXPECT_EQ(raSeconds() - start, 48);  // 16X at start

        ChooseItem(DialogList(window, IDC_SPEED_LIST), "1X");
        const int chosen = raSeconds();
        ASSERT_TRUE(QTest::qWaitFor([&] { return raSeconds() != chosen; }));
        EXPECT_EQ(raSeconds() - chosen, 3);
        ClickDialogButton(window, IDCANCEL);
    });
}

}  // namespace
