/*
 * Drives the baseline settings dialog through its own child widgets and compares the edit texts,
 * the system font list and the stored profile values with tables of expected results. Widgets are
 * found by control id turned into an object name, so a test acts as a user would, by filling an
 * edit, clicking a spin arrow or pressing OK. The font list and the profile are global state that
 * outlives a dialog, so the tests reset or compare them around each table row. For a modal run the
 * script object has to exist before DoModal is called.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

#include <string>

#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/SettingsFixture.h"
#include "text/BaseLineSettingDlg.h"
#include "text/WinFontList.h"

namespace {

QLineEdit* Edit(QDialog& dialog, int id)
{
    // The object name is the decimal form of the control id. EXPECT records a missing widget but
    // does not stop the function, so the null still reaches the caller.
    auto* edit = dialog.findChild<QLineEdit*>(QString::number(id));
    EXPECT_NE(edit, nullptr) << id;
    return edit;
}

void Step(QDialog& dialog, int spinId, const char* arrow)
{
    // The arrows are tool buttons named "up" and "down" inside the spin widget, so the click runs
    // the dialog's own handling.
    dialog.findChild<QWidget*>(QString::number(spinId))->findChild<QToolButton*>(arrow)->click();
}

// Settings of the test's own; the system fonts' zoom and baseline ratio put back afterwards.
class FontSettingBaseLineTest : public ::testing::Test {
protected:
    ~FontSettingBaseLineTest() override
    {
        g_WinFontList.SetZoom(m_zoom);
        g_WinFontList.SetBaseLineRatio(m_ratio);
    }

    SettingsFolders m_folders;
    MessageBoxCapture m_messages;
    // Read while the fixture is built, before a test body can change the font list; gtest builds a
    // new fixture for each test.
    int m_zoom = g_WinFontList.GetZoom();
    float m_ratio = g_WinFontList.GetBaseLineRatio();
};

TEST_F(FontSettingBaseLineTest, OpensOnTheStoredValuesAndSpinsStopAtTheirEnds)
{
    {
        CBaseLineSettingDlg dialog;
        EXPECT_EQ(Edit(dialog, IDC_BASELINE_RATIO)->text(), "0.20");
        EXPECT_EQ(Edit(dialog, IDC_BASELINE_SCALE)->text(), "100");
    }
    struct Case {
        int edit;
        int spin;
        const char* start;
        const char* arrow;
        const char* once;
        const char* twice;
    };
    // The ratio steps by 0.05 and the scale by 1. From 0.45 the first click gives 0.50 and the
    // second leaves it there, while from 0 both clicks count: 0.05, then 0.10.
    const Case cases[] = {
        { IDC_BASELINE_RATIO, IDC_BASELINE_RATIO_SPIN, "0.45", "up", "0.50", "0.50" },
        { IDC_BASELINE_RATIO, IDC_BASELINE_RATIO_SPIN, "-0.45", "down", "-0.50", "-0.50" },
        { IDC_BASELINE_RATIO, IDC_BASELINE_RATIO_SPIN, "0", "up", "0.05", "0.10" },
        { IDC_BASELINE_SCALE, IDC_BASELINE_SCALE_SPIN, "199", "up", "200", "200" },
        { IDC_BASELINE_SCALE, IDC_BASELINE_SCALE_SPIN, "51", "down", "50", "50" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.arrow);
        CBaseLineSettingDlg dialog;
        Edit(dialog, c.edit)->setText(c.start);
        Step(dialog, c.spin, c.arrow);
        EXPECT_EQ(Edit(dialog, c.edit)->text(), c.once);
        Step(dialog, c.spin, c.arrow);
        EXPECT_EQ(Edit(dialog, c.edit)->text(), c.twice);
    }
}

// A typed scale or ratio outside what the spins allow is refused: a huge zoom asks the system
// fonts for a huge em, and the ratio moves Latin letters off their line.
TEST_F(FontSettingBaseLineTest, OkTakesOnlyValuesInRange)
{
    struct Case {
        const char* scale;
        const char* ratio;
        bool accepted;
    };
    // 50, 200, 0.5 and -0.50 are the ends and still accepted; 49 and 0.51 lie just past them. NaN
    // compares false with both ends, so it has to be refused in its own right.
    const Case cases[] = {
        { "100", "0.30", true },
        { "200", "0.5", true },
        { "50", "-0.50", true },
        { "300", "0.20", false },
        { "100000", "0.20", false },
        { "49", "0.20", false },
        { "", "0.20", false },
        { "100", "0.51", false },
        { "100", "-7", false },
        { "100", "abc", false },
        { "100", "nan", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scale) + " " + c.ratio);
        // An accepted row changes both the font list and the profile, so every row starts again
        // from 100 and 0.20, which the refused rows expect to find untouched.
        g_WinFontList.SetZoom(100);
        g_WinFontList.SetBaseLineRatio(0.2f);
        g_Profile.WriteString("SystemParam", "EnBaseLine", "0.20");
        g_Profile.WriteInt("SystemParam", "EnZoom", 100);
        const size_t shown = m_messages.Shown().size();
        CBaseLineSettingDlg dialog;
        DialogScriptScope script([&](QDialog& d) {
            Edit(d, IDC_BASELINE_SCALE)->setText(c.scale);
            Edit(d, IDC_BASELINE_RATIO)->setText(c.ratio);
            d.findChild<QAbstractButton*>("1")->click();
            // A refused OK leaves the dialog visible, and the script then answers Rejected itself;
            // otherwise it passes on the dialog's own result.
            return d.isVisible() ? int(QDialog::Rejected) : d.result();
        });
        const int result = dialog.DoModal();
        if (c.accepted) {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(g_WinFontList.GetZoom(), std::stoi(c.scale));
            EXPECT_FLOAT_EQ(g_WinFontList.GetBaseLineRatio(), std::stof(c.ratio));
            // The ratio is stored as typed: "0.5" is expected back as "0.5", not "0.50".
            EXPECT_EQ(g_Profile.GetString("SystemParam", "EnBaseLine"), c.ratio);
            EXPECT_EQ(g_Profile.GetInt("SystemParam", "EnZoom", 0), std::stoi(c.scale));
            EXPECT_EQ(m_messages.Shown().size(), shown);
        } else {
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_EQ(g_WinFontList.GetZoom(), 100);
            EXPECT_FLOAT_EQ(g_WinFontList.GetBaseLineRatio(), 0.2f);
            EXPECT_EQ(g_Profile.GetString("SystemParam", "EnBaseLine"), "0.20");
            EXPECT_EQ(g_Profile.GetInt("SystemParam", "EnZoom", 0), 100);
            ASSERT_EQ(m_messages.Shown().size(), shown + 1);
            EXPECT_EQ(m_messages.Shown().back().title, "Error");
        }
    }
}

TEST_F(FontSettingBaseLineTest, PreviewDrawsAtTheEditedValuesAndPutsTheFontListBack)
{
    // 120 and 0.1 differ from the values being edited, so a preview that left its own settings in
    // the font list would be noticed.
    g_WinFontList.SetZoom(120);
    g_WinFontList.SetBaseLineRatio(0.1f);
    struct Case {
        const char* scale;
        int characters;
    };
    // 150 lies within 50 to 200 and draws the whole sample; 49 and 5000 lie outside and draw
    // nothing.
    const Case cases[] = { { "150", 8 }, { "49", 0 }, { "5000", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        CBaseLineSettingDlg dialog;
        Edit(dialog, IDC_BASELINE_SCALE)->setText(c.scale);
        // Grabbing renders the frame at once without showing the dialog, so the count read next
        // belongs to this paint.
        dialog.findChild<QFrame*>(QString::number(IDC_BASELINE_PREVIEW))->grab();
        EXPECT_EQ(dialog.PreviewCount(), c.characters);
        EXPECT_EQ(g_WinFontList.GetZoom(), 120);
        EXPECT_FLOAT_EQ(g_WinFontList.GetBaseLineRatio(), 0.1f);
    }
}

} // namespace
