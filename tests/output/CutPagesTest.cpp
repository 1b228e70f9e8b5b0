/*
 * Drives the two pages of the cutting panel as a user would, with typed text and mouse clicks, and
 * checks what reaches the fields, the global g_CutInfo and the device. A page takes its first
 * values from g_CutInfo when it is built, so a test sets the options before that. Some entries go
 * into g_CutInfo at once, others are collected later by ReadPanel or StoreChecks. The last test
 * looks at the drawn button and tab images pixel by pixel.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "output/CutInfo.h"
#include "output/CutPages.h"
#include "output/CutTabBar.h"
#include "output/CutterDevice.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/SettingsFixture.h"

namespace {

// A control's object name is its id in decimal. findChild gives null when no child has that name
// and type, and the callers use the pointer unchecked, so a wrong id or widget type crashes the
// test.
template <typename Widget> Widget* Find(QWidget* parent, int id)
{
    return parent->findChild<Widget*>(QString::number(id));
}

// Types the text into the field and takes the focus away from it.
void Enter(QLineEdit* edit, const char* text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
    // The event is sent straight to the field, so this works on a page that was never shown and
    // has no real focus. sendEvent returns after the field has handled it, so the corrected text
    // can be read at once.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

class CutPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The options are global and outlive a test, so they are set afresh here and cleared again
        // in TearDown. The lap of 10 and the accuracy of 2 are values the tests below count on.
        g_CutInfo = CCutInfo();
        g_CutInfo.PageGaps = 10;
        g_CutInfo.CurveAccurate = 2.0f;
        g_CutInfo.ZoomCut = 1.0f;
        g_CutInfo.Port = "COM1";
        knifeDevice.m_HardOffset = 0;
        knifeDevice.m_Offset = 0.3f;
    }
    void TearDown() override { g_CutInfo = CCutInfo(); }

    CCutterDevice knifeDevice;
};

TEST_F(CutPagesTest, KnifeOffsetOutsideItsRangeBecomesTheUsualOne)
{
    CPlotControlPage page(nullptr, nullptr);
    page.ShowDevice(knifeDevice);
    auto* knife = Find<QLineEdit>(&page, CPlotControlPage::IDC_KNIFE);
    ASSERT_TRUE(knife->isEnabled());
    struct Case {
        const char* typed;
        const char* shown;
        float read;
    };
    // The values on both sides of each limit are tried: 0.1 and 0.51 are kept, 0.09 and 0.52 are
    // replaced by 0.35. Text that is no number is replaced in the same way.
    const std::vector<Case> cases
        = { { "0", "0.35", 0.35f }, { "0.51", "0.51", 0.51f }, { "0.52", "0.35", 0.35f },
              { "0.1", "0.1", 0.1f }, { "0.09", "0.35", 0.35f }, { "knife", "0.35", 0.35f } };
    for (const Case& c : cases) {
        Enter(knife, c.typed);
        EXPECT_EQ(knife->text(), c.shown) << c.typed;
        // Read at Cut from what was typed, whatever the field showed after it.
        knife->setText(QString::fromLatin1(c.typed));
        // A new device for each case, so that an offset read in the case before cannot pass for
        // this one.
        CCutterDevice driver;
        CCutInfo options;
        page.ReadPanel(&driver, &options);
        EXPECT_FLOAT_EQ(driver.m_Offset, c.read) << c.typed;
    }
}

TEST_F(CutPagesTest, ReadPanelTakesTheFields)
{
    CPlotControlPage page(nullptr, nullptr);
    page.show();
    page.ShowDevice(knifeDevice);
    // The click goes near the left edge, because the middle of a wide check box can lie beyond its
    // mark and text, where Qt ignores it.
    QTest::mouseClick(
        Find<QCheckBox>(&page, CPlotControlPage::IDC_PLOT_MODE), Qt::LeftButton, {}, QPoint(5, 5));
    Enter(Find<QLineEdit>(&page, CPlotControlPage::IDC_CLOSE), "12");
    Enter(Find<QLineEdit>(&page, CPlotControlPage::IDC_SCALE_X), "1.0125");
    Enter(Find<QLineEdit>(&page, CPlotControlPage::IDC_SCALE_Y), "0.995");
    CCutterDevice driver;
    CCutInfo options;
    page.ReadPanel(&driver, &options);
    EXPECT_EQ(driver.m_OVERCUT, 12);
    EXPECT_EQ(driver.m_PenMode, 1);
    EXPECT_FLOAT_EQ(driver.m_RatioX, 1.0125f);
    EXPECT_FLOAT_EQ(driver.m_RatioY, 0.995f);
    // Nothing was typed into the lap field; the 10 comes from the options set in SetUp.
    EXPECT_EQ(options.PageGaps, 10);

    // A plotter turning its own knife without a plot command: neither field can be used.
    CCutterDevice hard;
    // The device asks for pen mode as well, yet the box must come out unchecked: being disabled
    // wins over the stored value.
    hard.m_HardOffset = 1;
    hard.m_PenMode = 1;
    page.ShowDevice(hard);
    EXPECT_FALSE(Find<QCheckBox>(&page, CPlotControlPage::IDC_PLOT_MODE)->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(&page, CPlotControlPage::IDC_PLOT_MODE)->isChecked());
    EXPECT_FALSE(Find<QLineEdit>(&page, CPlotControlPage::IDC_KNIFE)->isEnabled());
}

TEST_F(CutPagesTest, AccuracyBelowItsFloorShowsTheFloor)
{
    CCutOptionPage page(nullptr, nullptr);
    auto* accuracy = Find<QLineEdit>(&page, CCutOptionPage::IDC_ACCURACY);
    EXPECT_EQ(accuracy->text(), "2.00");
    // 0.2 is raised to 0.5 in both the field and the options. An accepted entry such as 1.5 stays
    // as typed and is not rewritten with two decimals like the first value.
    Enter(accuracy, "0.2");
    EXPECT_EQ(accuracy->text(), "0.5");
    EXPECT_FLOAT_EQ(g_CutInfo.CurveAccurate, 0.5f);
    Enter(accuracy, "1.5");
    EXPECT_EQ(accuracy->text(), "1.5");
    EXPECT_FLOAT_EQ(g_CutInfo.CurveAccurate, 1.5f);
}

TEST_F(CutPagesTest, ChecksGoIntoTheOptions)
{
    CCutOptionPage page(nullptr, nullptr);
    page.show();
    for (int id : { CCutOptionPage::IDC_PLOTDESK, CCutOptionPage::IDC_PAGE_RECT,
             CCutOptionPage::IDC_AUTO_FEED, CCutOptionPage::IDC_SORT })
        QTest::mouseClick(Find<QCheckBox>(&page, id), Qt::LeftButton, {}, QPoint(5, 5));
    // These two options are already in g_CutInfo after the click, before StoreChecks has run.
    EXPECT_EQ(g_CutInfo.RemoteCut, 1);
    EXPECT_EQ(g_CutInfo.PageRect, 1);
    CCutInfo options;
    // Both start at 1 while their boxes are unchecked, which proves that StoreChecks also writes
    // zeros and does not just add the checked ones.
    options.SavePaper = 1;
    options.TextLine = 1;
    page.StoreChecks(options);
    EXPECT_EQ(options.RemoteCut, 1);
    EXPECT_EQ(options.PageRect, 1);
    EXPECT_EQ(options.AutoFeed, 1);
    EXPECT_EQ(options.Sort, 1);
    EXPECT_EQ(options.SavePaper, 0);
    EXPECT_EQ(options.TextLine, 0);
    // Only COM and LPT ports hand jobs to the cutting manager.
    page.EnablePlotdesk(false);
    EXPECT_FALSE(Find<QCheckBox>(&page, CCutOptionPage::IDC_PLOTDESK)->isEnabled());
    page.StoreChecks(options);
    EXPECT_EQ(options.RemoteCut, 0);
    // The port is looked at while the page is built, so it has to be changed before the
    // constructor runs. The stored RemoteCut of 1 must not show as a check mark.
    g_CutInfo.Port = "File";
    g_CutInfo.RemoteCut = 1;
    CCutOptionPage onFile(nullptr, nullptr);
    EXPECT_FALSE(Find<QCheckBox>(&onFile, CCutOptionPage::IDC_PLOTDESK)->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(&onFile, CCutOptionPage::IDC_PLOTDESK)->isChecked());
}

TEST_F(CutPagesTest, PageArrowsStepThePaperByItsSideLessTheLap)
{
    CPlotControlPage page(nullptr, nullptr);
    page.show();
    g_CutInfo.PaperRect = CFloatRect(50, 100, 450, 1000);
    struct Step {
        int button;
        float left, top;
        bool beep;
    };
    // Up from 100 by 890 stops at 0 with a beep; down from there goes to 890; left and right
    // likewise by 390.
    const std::vector<Step> steps = { { CPlotControlPage::IDC_PAGE_UP, 50, 0, true },
        { CPlotControlPage::IDC_PAGE_DOWN, 50, 890, false },
        { CPlotControlPage::IDC_PAGE_LEFT, 0, 890, true },
        { CPlotControlPage::IDC_PAGE_RIGHT, 390, 890, false },
        { CPlotControlPage::IDC_PAGE_LEFT, 0, 890, false } };
    // The steps build on each other, each starting where the last one left the paper. The side
    // steps are 400 - 10 = 390: left from 50 would be -340, so it stops at 0 and beeps, while left
    // from 390 lands exactly on 0 and stays silent.
    for (const Step& s : steps) {
        // The beep counter keeps running, so each step is judged by the difference.
        const int beeps = MessageBeepCount();
        QTest::mouseClick(Find<QPushButton>(&page, s.button), Qt::LeftButton);
        EXPECT_FLOAT_EQ(g_CutInfo.PaperRect.left, s.left) << s.button;
        EXPECT_FLOAT_EQ(g_CutInfo.PaperRect.top, s.top) << s.button;
        EXPECT_EQ(MessageBeepCount() - beeps, s.beep ? 1 : 0) << s.button;
        EXPECT_FLOAT_EQ(g_CutInfo.PaperRect.Width(), 400);
        EXPECT_FLOAT_EQ(g_CutInfo.PaperRect.Height(), 900);
    }
}

// A negative lap would step the paper past its own far side; it is refused and the last good
// lap stays.
TEST_F(CutPagesTest, NegativeLapIsRefused)
{
    CPlotControlPage page(nullptr, nullptr);
    page.show();
    g_CutInfo.PaperRect = CFloatRect(0, 0, 400, 900);
    auto* lap = Find<QLineEdit>(&page, CPlotControlPage::IDC_LAP);
    Enter(lap, "-5");
    EXPECT_EQ(lap->text(), "10");
    EXPECT_EQ(g_CutInfo.PageGaps, 10);
    // Typed and used at once by an arrow.
    lap->setText(QStringLiteral("-20"));
    // The arrow must drop the typed lap by itself: with the old lap the paper moves 900 - 10 =
    // 890, with -20 it would have moved 920.
    QTest::mouseClick(Find<QPushButton>(&page, CPlotControlPage::IDC_PAGE_DOWN), Qt::LeftButton);
    EXPECT_FLOAT_EQ(g_CutInfo.PaperRect.top, 890);
    EXPECT_EQ(lap->text(), "10");
    Enter(lap, "30");
    EXPECT_EQ(g_CutInfo.PageGaps, 30);
}

TEST_F(CutPagesTest, PortSettingOpensThePortSetup)
{
    SettingsFolders folders;
    CPlotControlPage page(nullptr, nullptr);
    page.show();
    QString shown;
    // The script answers the dialog in place of a user, so it must be in force before the click.
    // The object name is kept for later, because the dialog may be gone once the click returns.
    DialogScriptScope scope([&](QDialog& dialog) {
        shown = dialog.objectName();
        return static_cast<int>(QDialog::Rejected);
    });
    QTest::mouseClick(Find<QPushButton>(&page, CPlotControlPage::IDC_PORT_SETTING), Qt::LeftButton);
    EXPECT_EQ(scope.Runs(), 1);
    EXPECT_EQ(shown, "299");
}

TEST_F(CutPagesTest, ArrowAndTabImagesAreDrawn)
{
    // Each arrow points its way: its tip, the dark line farthest that way, is narrower than
    // its base, the farthest the other way. Images: left, right, up, down.
    for (int index = 0; index < 4; ++index) {
        for (bool pressed : { false, true }) {
            const QImage image = CPlotControlPage::ArrowImage(index, pressed).toImage();
            ASSERT_EQ(image.size(), QSize(14, 14));
            std::vector<int> counts(14, 0); // dark pixels per line across the arrow's way
            // The outermost line of pixels on each side is left out, so a dark frame there would
            // not count as part of the arrow.
            for (int y = 1; y < 13; ++y)
                for (int x = 1; x < 13; ++x)
                    if (qGray(image.pixel(x, y)) < 64)
                        ++counts[index < 2 ? x : y];
            // The scans stop at the ends of the array. An image without dark pixels gives first 13
            // and last 0, which the check after them reports.
            int first = 0, last = 13;
            while (first < 13 && counts[first] == 0)
                ++first;
            while (last > 0 && counts[last] == 0)
                --last;
            ASSERT_LT(first, last) << index;
            // Left and up point to the smaller coordinates, so their tip is the first dark line;
            // for right and down it is the last.
            const bool towardsStart = index == 0 || index == 2;
            const int tip = towardsStart ? counts[first] : counts[last];
            const int base = towardsStart ? counts[last] : counts[first];
            EXPECT_LT(tip, base) << index << pressed;
        }
    }
    EXPECT_NE(CCutTabBar::TabImage(0).toImage(), CCutTabBar::TabImage(1).toImage());
}

} // namespace
