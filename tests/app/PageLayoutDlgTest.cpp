/*
 * Runs the page layout dialog modally under a script that finds its widgets by number, fills them
 * in and presses OK or Cancel. Afterwards the tests compare the document's page info, the profile
 * and the settings file on disk. The page types and palettes come from small INI files that
 * SetUp() writes first, because the palette manager and the dialog read them. The palette manager
 * is global, so TearDown() replaces it with a new one.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>

#include "IniJudge.h"
#include "app/PageLayoutDlg.h"
#include "app/QUORVINXDoc.h"
#include "platform/DialogRunner.h"
#include "platform/IniFile.h"
#include "platform/Profile.h"
#include "platform/SettingsFixture.h"
#include "resources/DialogIds.h"

namespace {

// These two must match the Color16 entries that SetUp() writes for the second and third palettes.
constexpr uint32_t kSecondPaletteColor = CPaletteManager::MakeColor(10, 20, 30);
constexpr uint32_t kThirdPaletteColor = CPaletteManager::MakeColor(200, 100, 50);
constexpr uint32_t kWhite = 0xFFFFFF;

class PageLayoutDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string palettes = m_folders.Home() + "../PALETTE/";
        std::filesystem::create_directories(palettes);
        // Color16 is the entry after the 16 fixed colours, numbered 0 to 15. The first palette has
        // no colour of its own.
        SettingsFolders::WriteText(palettes + "PALETTE.INI",
            "[PALETTE]\nPAL0=PAL0\nPAL1=PAL1\nPAL2=PAL2\n"
            "[PAL0]\nPalName=Basic\n"
            "[PAL1]\nPalName=Second\nColor16=10,20,30\n"
            "[PAL2]\nPalName=Third\nColor16=200,100,50\n");
        // Blank has no numbers after its name, which is the case that must give a size of 0 by 0.
        SettingsFolders::WriteText(
            m_folders.Home() + "QUORVINX.INI", "[PAGE]\nA4=210,297\nBanner=1200,600\nBlank=\n");
        g_PaletteManager.Open("PALETTE.INI");
        // Loads the same palette that m_paletteType names below, so the grid colour is one the
        // dialog can show as chosen.
        g_PaletteManager.LoadPalette(1);

        CPageInfo& info = m_doc.GetPageInfo();
        // Both sizes are exact in binary floating point, as are the ones typed in the OK test, so
        // they can be compared without a tolerance.
        info.m_width = 612.5f;
        info.m_height = 300.25f;
        info.m_paletteType = 1;
        info.m_backColor = kWhite;
        info.m_gridSize = 25;
        info.m_gridColor = kSecondPaletteColor;
    }
    void TearDown() override { g_PaletteManager = CPaletteManager(); }

    std::string RegistryFile() const { return m_folders.Config() + "DurvenSoft/QUORVINX.ini"; }

    // Runs the dialog on the document through the script; returns the result.
    int Run(const std::function<void(CPageLayoutDlg&)>& script)
    {
        CPageLayoutDlg dlg(&m_doc, nullptr);
        // The script acts on the shown dialog, and its result is read right after. If the script
        // leaves the dialog open, result() is still 0, which equals QDialog::Rejected.
        DialogScriptScope scope([&](QDialog& shown) {
            script(static_cast<CPageLayoutDlg&>(shown));
            return shown.result();
        });
        return RunModalDialog(dlg);
    }

    // Widgets carry their control number as object name. The check is an EXPECT because ASSERT
    // works only in functions that return void.
    template <typename Widget> static Widget* Find(QDialog& dlg, int id)
    {
        auto* widget = dlg.findChild<Widget*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static void Click(QDialog& dlg, int id) { Find<QPushButton>(dlg, id)->click(); }
    static QString Text(QDialog& dlg, int id) { return Find<QLineEdit>(dlg, id)->text(); }
    static void SetText(QDialog& dlg, int id, const char* text)
    {
        Find<QLineEdit>(dlg, id)->setText(QString::fromLatin1(text));
    }
    // QComboBox sends activated() only for a user's choice, not for setCurrentIndex(), so the
    // signal is sent by hand to make the dialog react.
    static void Choose(QDialog& dlg, int id, int index)
    {
        auto* combo = Find<QComboBox>(dlg, id);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // An empty string means that no item is current; the tests use this to see that a colour is
    // not in the palette.
    static QString Chosen(QDialog& dlg, int id)
    {
        QListWidgetItem* item = Find<QListWidget>(dlg, id)->currentItem();
        return item ? item->text() : QString();
    }

    SettingsFolders m_folders;
    CQUORVINXDoc m_doc;
};

TEST_F(PageLayoutDlgTest, ShowsTheDocumentsPage)
{
    Run([](CPageLayoutDlg& dlg) {
        EXPECT_EQ(Text(dlg, IDC_PAGE_WIDTH), "612.50");
        EXPECT_EQ(Text(dlg, IDC_PAGE_HEIGHT), "300.25");
        EXPECT_EQ(Text(dlg, IDC_PAGE_GRID_SIZE), "25");
        auto* types = Find<QComboBox>(dlg, IDC_PAGE_TYPES);
        ASSERT_EQ(types->count(), 3);
        EXPECT_EQ(types->itemText(1), "Banner");
        auto* palettes = Find<QComboBox>(dlg, IDC_PAGE_PALETTE_TYPE);
        ASSERT_EQ(palettes->count(), 3);
        EXPECT_EQ(palettes->currentIndex(), 1);
        // The second palette: the 16 fixed colours and one of its own, shown as their numbers.
        EXPECT_EQ(Find<QListWidget>(dlg, IDC_PAGE_GRID_COLOR)->count(), 17);
        EXPECT_EQ(Chosen(dlg, IDC_PAGE_GRID_COLOR), QString::number(kSecondPaletteColor));
        EXPECT_EQ(Chosen(dlg, IDC_PAGE_BACK_COLOR), QString::number(kWhite));

        // A palette without the grid colour shows none chosen in "Grid:".
        Choose(dlg, IDC_PAGE_PALETTE_TYPE, 2);
        EXPECT_EQ(Chosen(dlg, IDC_PAGE_GRID_COLOR), QString());
        // Row 16, counted from 0, is the first after the fixed colours. Its text shows that the
        // list was refilled from the third palette.
        EXPECT_EQ(Find<QListWidget>(dlg, IDC_PAGE_GRID_COLOR)->item(16)->text(),
            QString::number(kThirdPaletteColor));
        Click(dlg, IDC_DIALOG_CANCEL);
    });
}

// Each colour shows as a swatch: framed white, or navy and moved right past the check mark when
// chosen.
TEST_F(PageLayoutDlgTest, ColourItemsShowTheirSwatches)
{
    Run([](CPageLayoutDlg& dlg) {
        auto* list = Find<QListWidget>(dlg, IDC_PAGE_GRID_COLOR);
        struct Case {
            int row;
            int swatchLeft; // from the item's left edge
            QColor frame;
            QColor fill;
        };
        // Row 16 is chosen because SetUp() made its colour the grid colour; its swatch starts at 2
        // + 18 = 20 pixels. Row 12 is a fixed red that is not chosen, so it starts at 2.
        const Case cases[] = {
            { 16, 2 + 18, QColor(0, 0, 128), QColor(10, 20, 30) }, // chosen
            { 12, 2, QColor(255, 255, 255), QColor(255, 0, 0) },
        };
        for (const Case& c : cases) {
            // Scroll before grabbing: the picture covers only the viewport, and the item's
            // rectangle is relative to it.
            list->scrollToItem(list->item(c.row));
            const QImage shown = list->viewport()->grab().toImage();
            const QRect rect = list->visualItemRect(list->item(c.row));
            const int y = rect.center().y();
            // Three probes at half height: the frame's left edge, the fill 5 pixels further in,
            // and the fill near the right end. For row 16 the first two lie at 20 and 25 pixels,
            // for row 12 at 2 and 7.
            EXPECT_EQ(shown.pixelColor(rect.left() + c.swatchLeft, y), c.frame) << c.row;
            EXPECT_EQ(shown.pixelColor(rect.left() + c.swatchLeft + 5, y), c.fill) << c.row;
            EXPECT_EQ(shown.pixelColor(rect.right() - 5, y), c.fill) << c.row;
        }
        Click(dlg, IDC_DIALOG_CANCEL);
    });
}

TEST_F(PageLayoutDlgTest, PageTypeGivesItsSize)
{
    struct Case {
        int type;
        const char* width;
        const char* height;
    };
    // The types are numbered in the order of the [PAGE] section. Each case gets a new dialog, so
    // no size is left over from the one before.
    for (const Case& c : { Case { 0, "210", "297" }, Case { 1, "1200", "600" }, Case { 2, "0", "0" } }) {
        Run([&](CPageLayoutDlg& dlg) {
            Choose(dlg, IDC_PAGE_TYPES, c.type);
            EXPECT_EQ(Text(dlg, IDC_PAGE_WIDTH), c.width) << c.type;
            EXPECT_EQ(Text(dlg, IDC_PAGE_HEIGHT), c.height) << c.type;
            Click(dlg, IDC_DIALOG_CANCEL);
        });
    }
}

// Every page type is listed, however long the list of names.
TEST_F(PageLayoutDlgTest, ListsEveryPageType)
{
    // The names alone come to 200 * 27 + 490 digits = 5890 characters, enough to show up a reader
    // that cuts the list at a small fixed length.
    std::string page = "[PAGE]\n";
    for (int i = 0; i < 200; ++i)
        page += "Page type with a long name " + std::to_string(i) + "=" + std::to_string(100 + i) + ",50\n";
    // Replaces the three types from SetUp() before Run() builds the dialog.
    SettingsFolders::WriteText(m_folders.Home() + "QUORVINX.INI", page);
    Run([](CPageLayoutDlg& dlg) {
        auto* types = Find<QComboBox>(dlg, IDC_PAGE_TYPES);
        ASSERT_EQ(types->count(), 200);
        EXPECT_EQ(types->itemText(199), "Page type with a long name 199");
        Choose(dlg, IDC_PAGE_TYPES, 199);
        // Entry 199 was written with a width of 100 + 199 = 299.
        EXPECT_EQ(Text(dlg, IDC_PAGE_WIDTH), "299");
        Click(dlg, IDC_DIALOG_CANCEL);
    });
}

TEST_F(PageLayoutDlgTest, OkStoresTheValuesWithTheirFractions)
{
    const int result = Run([](CPageLayoutDlg& dlg) {
        SetText(dlg, IDC_PAGE_WIDTH, "612.75");
        // The leading blank is deliberate: the number after it must still be read.
        SetText(dlg, IDC_PAGE_HEIGHT, " 1234.5");
        SetText(dlg, IDC_PAGE_GRID_SIZE, "40");
        // The palette is chosen before the rows, because row 16 holds a different colour in each
        // palette.
        Choose(dlg, IDC_PAGE_PALETTE_TYPE, 2);
        Find<QListWidget>(dlg, IDC_PAGE_GRID_COLOR)->setCurrentRow(16);
        Find<QListWidget>(dlg, IDC_PAGE_BACK_COLOR)->setCurrentRow(12);
        Click(dlg, IDC_DIALOG_OK);
    });
    EXPECT_EQ(result, QDialog::Accepted);

    const uint32_t red = CPaletteManager::MakeColor(255, 0, 0);
    // Stored under the capitals, read back under the names new documents use.
    EXPECT_EQ(g_Profile.GetFloat("SystemParam", "PageWidth", 0), 612.75f);
    EXPECT_EQ(g_Profile.GetFloat("SystemParam", "PageHeight", 0), 1234.5f);
    // The default of -1 differs from every expected value, so a missing entry fails the check.
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "PaletteType", -1), 2);
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "GridSize", -1), 40);
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "GridColor", -1), static_cast<int>(kThirdPaletteColor));
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "BackColor", -1), static_cast<int>(red));
    // A default-built page info takes its values from the profile, so what OK stored is also what
    // a new page starts with.
    CPageInfo fresh;
    EXPECT_EQ(fresh.m_gridColor, kThirdPaletteColor);

    const CPageInfo& info = m_doc.GetPageInfo();
    EXPECT_EQ(info.m_width, 612.75f);
    EXPECT_EQ(info.m_height, 1234.5f);
    EXPECT_EQ(info.m_paletteType, 2);
    EXPECT_EQ(info.m_gridSize, 40);
    EXPECT_EQ(info.m_gridColor, kThirdPaletteColor);
    EXPECT_EQ(info.m_backColor, red);
    EXPECT_TRUE(m_doc.IsModified());

    // Skipping ends the test here. The checks above have already run, and only the look at the raw
    // file is left out.
    if (!HaveIniJudge())
        GTEST_SKIP() << "python3 with configparser is not available";
    // The keys are section and entry name in capitals. Sizes are stored as text with four
    // decimals, colours as whole numbers.
    auto values = JudgeIni(RegistryFile());
    EXPECT_EQ(values["SystemParam|PAGEWIDTH"], "str:612.7500");
    EXPECT_EQ(values["SystemParam|PAGEHEIGHT"], "str:1234.5000");
    EXPECT_EQ(values["SystemParam|GRIDCOLOR"], "int:" + std::to_string(kThirdPaletteColor));
}

// A page colour the chosen palette lacks stays the page's colour.
TEST_F(PageLayoutDlgTest, OkKeepsAColourOutsideThePalette)
{
    // Neither this colour nor the next number is in the loaded palette. Using two different values
    // would reveal a mix-up of grid and page colour.
    const uint32_t odd = 0x123456;
    m_doc.GetPageInfo().m_gridColor = odd;
    m_doc.GetPageInfo().m_backColor = odd + 1;
    Run([](CPageLayoutDlg& dlg) {
        EXPECT_EQ(Chosen(dlg, IDC_PAGE_GRID_COLOR), QString());
        EXPECT_EQ(Chosen(dlg, IDC_PAGE_BACK_COLOR), QString());
        Click(dlg, IDC_DIALOG_OK);
    });
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "GRIDCOLOR", -1), static_cast<int>(odd));
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "BACKCOLOR", -1), static_cast<int>(odd + 1));
    EXPECT_EQ(m_doc.GetPageInfo().m_gridColor, odd);
    EXPECT_EQ(m_doc.GetPageInfo().m_backColor, odd + 1);
}

// A page side below 10 keeps the dialog open; Cancel closes it. Neither stores anything.
TEST_F(PageLayoutDlgTest, RefusedOrCancelledStoresNothing)
{
    struct Case {
        const char* name;
        const char* width;
        const char* height;
        int button;
        bool staysOpen;
    };
    // Each refused case has one bad side and one good one, so either check alone must stop OK.
    // 9.99 lies just under the limit of 10, and text without a number is refused as well.
    const Case cases[] = {
        { "narrow", "5", "300", IDC_DIALOG_OK, true },
        { "low", "300", "9.99", IDC_DIALOG_OK, true },
        { "no number", "wide", "300", IDC_DIALOG_OK, true },
        { "cancel", "500", "500", IDC_DIALOG_CANCEL, false },
    };
    // A copy taken once: the cases share one document, so a change made by any of them fails its
    // comparison.
    const CPageInfo before = m_doc.GetPageInfo();
    for (const Case& c : cases) {
        const int result = Run([&](CPageLayoutDlg& dlg) {
            SetText(dlg, IDC_PAGE_WIDTH, c.width);
            SetText(dlg, IDC_PAGE_HEIGHT, c.height);
            Click(dlg, c.button);
            EXPECT_EQ(dlg.isVisible(), c.staysOpen) << c.name;
        });
        // A refused OK and a Cancel both give Rejected here; only the visibility check in the
        // script tells them apart.
        EXPECT_EQ(result, QDialog::Rejected) << c.name;
        // Nothing in the set-up writes this file, so its absence shows that the dialog stored
        // nothing.
        EXPECT_FALSE(std::filesystem::exists(RegistryFile())) << c.name;
        EXPECT_EQ(m_doc.GetPageInfo(), before) << c.name;
        EXPECT_FALSE(m_doc.IsModified()) << c.name;
    }
}

} // namespace
