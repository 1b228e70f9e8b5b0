/*
 * Drives CPaletteSettingDlg through its widgets and checks the effect in three places: the
 * widgets, the files on disk and the global g_PaletteManager. The fixture writes three palettes
 * and loads the second one into the global manager, from which a new dialog takes its file and
 * starting palette. Edits go to a working copy, PALETTE.TMP. Save puts that copy in place of
 * PALETTE.INI, keeps the former file as PALETTE.OLD and brings the global manager up to date;
 * Cancel leaves PALETTE.INI alone. The palette file must therefore be written and opened before a
 * dialog is built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>

#include <deque>
#include <filesystem>
#include <string>

#include "app/PaletteSettingDlg.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/SettingsFixture.h"

namespace {

// Red is in the low byte, as ColorRef wants it, while the manager's GetColor has red in the high
// byte: Ref(1, 2, 254) comes back as 0x0102FE.
constexpr ColorRef Ref(int r, int g, int b)
{
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}

// The colour dialog answers with the colours queued by the test; none queued means Cancel.
class TestPaletteDlg : public CPaletteSettingDlg {
public:
    explicit TestPaletteDlg(bool makerMode = false)
        : CPaletteSettingDlg(nullptr, makerMode)
    {
    }
    std::deque<ColorRef> answers;
    // Counts every request, including cancelled ones, so a test can prove that a button did not
    // ask at all.
    int asked = 0;

protected:
    // Answers are used up in order, one for each request. On Cancel the colour passed in is left
    // untouched.
    bool ChooseColor(ColorRef& color) override
    {
        ++asked;
        if (answers.empty())
            return false;
        color = answers.front();
        answers.pop_front();
        return true;
    }
};

// With the 16 fixed colours the palettes hold 17, 18 and 17 entries. Tests also compare whole
// files with this text to show that PALETTE.INI was not rewritten.
const char* Palettes = "[PALETTE]\n"
                       "PAL0=PAL0\n"
                       "PAL1=PAL1\n"
                       "PAL2=PAL2\n"
                       "[PAL0]\n"
                       "PalName=Basic\n"
                       "Color16=1,2,3\n"
                       "[PAL1]\n"
                       "PalName=Second\n"
                       "Color16=10,20,30\n"
                       "Color17=40,50,60\n"
                       "[PAL2]\n"
                       "PalName=Third\n"
                       "Color16=200,100,50\n";

class PaletteSettingDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(Folder());
        SettingsFolders::WriteText(PaletteFile(), Palettes);
        // Open has to follow the writing of the file. Palette 1 is loaded instead of 0 because
        // palette 0 is read-only in a normal dialog.
        g_PaletteManager.Open("PALETTE.INI");
        g_PaletteManager.LoadPalette(1);
    }
    // The manager is global and outlives the test, so it is replaced by an empty one to keep
    // palettes from reaching the next test.
    void TearDown() override { g_PaletteManager = CPaletteManager(); }

    std::string Folder() const { return m_folders.Home() + "../PALETTE/"; }
    std::string PaletteFile() const { return Folder() + "PALETTE.INI"; }
    std::string WorkingFile() const { return Folder() + "PALETTE.TMP"; }
    static std::string Read(const std::string& path) { return SettingsFolders::ReadText(path); }

    // QComboBox emits activated only for a choice made by the user, so the handler is called
    // directly after the index is set.
    static void Show(CPaletteSettingDlg& dlg, int palette)
    {
        dlg.PaletteTypes()->setCurrentIndex(palette);
        dlg.OnSelchangePaletteTypes();
    }
    // Enters the text and then runs the handler with the same text, so that the states of the Add
    // and Rename buttons match it when the test reads them.
    static void TypeName(CPaletteSettingDlg& dlg, const char* name)
    {
        dlg.PaletteTypes()->setEditText(QString::fromLatin1(name));
        dlg.OnEditchangePaletteTypes(QString::fromLatin1(name));
    }

    SettingsFolders m_folders;
};

TEST_F(PaletteSettingDlgTest, OpensOnACopyBesideThePaletteFile)
{
    // A working file left over from an earlier run must be overwritten when the dialog opens, not
    // taken up again.
    SettingsFolders::WriteText(WorkingFile(), "[PALETTE]\nPAL0=stale\n");
    TestPaletteDlg dlg;
    EXPECT_EQ(std::filesystem::weakly_canonical(dlg.PaletteFile()),
        std::filesystem::weakly_canonical(PaletteFile()));
    EXPECT_EQ(Read(WorkingFile()), Palettes);
    ASSERT_EQ(dlg.PaletteTypes()->count(), 3);
    EXPECT_EQ(dlg.PaletteTypes()->itemText(2), "Third");
    EXPECT_EQ(dlg.ShownPalette(), 1);
    ASSERT_EQ(dlg.ColorList()->count(), 18);
    // The item text is the colour index padded to three digits, so the last of 18 rows reads
    // "017".
    EXPECT_EQ(dlg.ColorList()->item(17)->text(), "017");
    EXPECT_TRUE(dlg.ColorAddButton()->isEnabled());
    // The edit field holds the name of an existing palette at the start, so there is nothing to
    // add or rename yet.
    EXPECT_FALSE(dlg.PaletteAddButton()->isEnabled());
    EXPECT_FALSE(dlg.PaletteRenameButton()->isEnabled());
}

TEST_F(PaletteSettingDlgTest, PaletteZeroIsReadOnlyOutsideMakerMode)
{
    for (bool maker : { false, true }) {
        TestPaletteDlg dlg(maker);
        Show(dlg, 0);
        EXPECT_EQ(dlg.ColorAddButton()->isEnabled(), maker);
        EXPECT_EQ(dlg.ColorModifyButton()->isEnabled(), maker);
        EXPECT_EQ(dlg.ColorDeleteButton()->isEnabled(), maker);
        EXPECT_EQ(dlg.PaletteDeleteButton()->isEnabled(), maker);
        // Palette 2 stays editable in both modes, which ties the lock to index 0 and not to the
        // dialog as a whole.
        Show(dlg, 2);
        EXPECT_TRUE(dlg.ColorAddButton()->isEnabled());
        EXPECT_TRUE(dlg.PaletteDeleteButton()->isEnabled());
    }
}

TEST_F(PaletteSettingDlgTest, ColourButtonsEditTheWorkingCopyOnly)
{
    TestPaletteDlg dlg;
    Show(dlg, 2);

    // Add
    dlg.answers = { Ref(0x12, 0x34, 0x56) };
    dlg.ColorAddButton()->click();
    ASSERT_EQ(dlg.ColorList()->count(), 18);
    // Palette 2 had rows 0 to 16, so the new colour is row 17 and becomes selected. The palette
    // list is disabled after this edit.
    EXPECT_EQ(dlg.ColorList()->currentRow(), 17);
    EXPECT_FALSE(dlg.PaletteTypes()->isEnabled());
    // The same CIniFile object is read again after later clicks, so these checks rely on it giving
    // the file's present content and not that of its construction.
    CIniFile working(WorkingFile());
    EXPECT_EQ(working.ReadString("PAL2", "Color17"), "18,52,86");

    // Add of a colour the palette holds selects it and adds nothing.
    dlg.answers = { Ref(200, 100, 50) };
    dlg.ColorAddButton()->click();
    EXPECT_EQ(dlg.ColorList()->count(), 18);
    EXPECT_EQ(dlg.ColorList()->currentRow(), 16);

    // Modify
    dlg.ColorList()->setCurrentRow(17);
    dlg.answers = { Ref(1, 2, 254) };
    dlg.ColorModifyButton()->click();
    EXPECT_EQ(working.ReadString("PAL2", "Color17"), "1,2,254");
    EXPECT_EQ(dlg.Manager().GetColor(17), 0x0102FEu);

    // Modify of a fixed colour does not even ask for a colour.
    dlg.ColorList()->setCurrentRow(3);
    int asked = dlg.asked;
    dlg.ColorModifyButton()->click();
    EXPECT_EQ(dlg.asked, asked);
    EXPECT_FALSE(working.HasKey("PAL2", "Color3"));

    // Delete
    dlg.ColorList()->setCurrentRow(16);
    // Row 17 moves down to 16, so "1,2,254" is now expected under Color16 and the freed key
    // Color17 must be gone.
    dlg.ColorDeleteButton()->click();
    EXPECT_EQ(dlg.ColorList()->count(), 17);
    EXPECT_EQ(working.ReadString("PAL2", "Color16"), "1,2,254");
    EXPECT_FALSE(working.HasKey("PAL2", "Color17"));

    EXPECT_EQ(Read(PaletteFile()), Palettes);
}

TEST_F(PaletteSettingDlgTest, PaletteButtonsAddRenameAndDelete)
{
    TestPaletteDlg dlg;
    // A name that differs from "Second" in case alone counts as taken, for adding and for
    // renaming.
    TypeName(dlg, "second"); // names do not differ by letter case
    EXPECT_FALSE(dlg.PaletteAddButton()->isEnabled());
    EXPECT_FALSE(dlg.PaletteRenameButton()->isEnabled());
    TypeName(dlg, "Fourth");
    EXPECT_TRUE(dlg.PaletteAddButton()->isEnabled());
    EXPECT_TRUE(dlg.PaletteRenameButton()->isEnabled());

    dlg.PaletteAddButton()->click();
    EXPECT_EQ(dlg.PaletteTypes()->count(), 4);
    // The new palette is shown at once and has just the 16 fixed colours. It needs two entries in
    // the file: its key in the PALETTE section and its own section with the name.
    EXPECT_EQ(dlg.ShownPalette(), 3);
    EXPECT_EQ(dlg.ColorList()->count(), 16);
    CIniFile working(WorkingFile());
    EXPECT_EQ(working.ReadString("PALETTE", "PAL3"), "PAL3");
    EXPECT_EQ(working.ReadString("PAL3", "PalName"), "Fourth");

    // Rename acts on the palette shown, so palette 1 has to be shown before the new name is typed.
    Show(dlg, 1);
    TypeName(dlg, "Renamed");
    dlg.PaletteRenameButton()->click();
    EXPECT_EQ(dlg.PaletteTypes()->itemText(1), "Renamed");
    EXPECT_EQ(working.ReadString("PAL1", "PalName"), "Renamed");

    // Deletes the renamed palette at index 1. "Third" moves into its place and stays shown,
    // "Fourth" moves from 3 to 2, and the key PAL3 must vanish from the list.
    dlg.PaletteDeleteButton()->click();
    ASSERT_EQ(dlg.PaletteTypes()->count(), 3);
    EXPECT_EQ(dlg.ShownPalette(), 1);
    EXPECT_EQ(dlg.PaletteTypes()->itemText(1), "Third");
    EXPECT_EQ(dlg.ColorList()->count(), 17);
    EXPECT_EQ(working.ReadString("PAL1", "PalName"), "Third");
    EXPECT_EQ(working.ReadString("PAL2", "PalName"), "Fourth");
    EXPECT_FALSE(working.HasKey("PALETTE", "PAL3"));

    // Deleting the last palette shows the one before it.
    Show(dlg, 2);
    dlg.PaletteDeleteButton()->click();
    EXPECT_EQ(dlg.ShownPalette(), 1);
    EXPECT_EQ(Read(PaletteFile()), Palettes);
}

TEST_F(PaletteSettingDlgTest, FirstPaletteOfAnEmptyFileIsWritten)
{
    std::filesystem::remove(PaletteFile());
    // Opening again after the removal leaves the global manager without palettes, the state a new
    // dialog starts from here.
    g_PaletteManager.Open("PALETTE.INI");
    // The first palette added gets index 0, which is editable in maker mode alone; without it the
    // colour added below would be refused.
    TestPaletteDlg dlg(true);
    EXPECT_EQ(dlg.PaletteTypes()->count(), 0);
    // Maker mode does not enable the button by itself: there also has to be a palette to add the
    // colour to.
    EXPECT_FALSE(dlg.ColorAddButton()->isEnabled());
    TypeName(dlg, "Mine");
    dlg.PaletteAddButton()->click();
    EXPECT_EQ(dlg.ShownPalette(), 0);
    CIniFile working(WorkingFile());
    EXPECT_EQ(working.ReadString("PAL0", "PalName"), "Mine");
    dlg.answers = { Ref(9, 9, 9) };
    dlg.ColorAddButton()->click();
    EXPECT_EQ(working.ReadString("PAL0", "Color16"), "9,9,9");

    dlg.SaveButton()->click();
    // The test does not reopen the global manager, so these values show that Save did it.
    EXPECT_EQ(g_PaletteManager.GetPaletteCount(), 1);
    EXPECT_EQ(g_PaletteManager.GetColor(16), 0x090909u);
    // There was no earlier palette file, so there is nothing to keep as PALETTE.OLD.
    EXPECT_FALSE(std::filesystem::exists(Folder() + "PALETTE.OLD"));
}

TEST_F(PaletteSettingDlgTest, SaveKeepsThePreviousFileAsOld)
{
    // The setting and the palette shown are both 2, while SetUp loaded palette 1. Finding 2 as the
    // current palette at the end shows that the global manager changed over during the save.
    g_ProgramIni.WriteInt("SystemParam", "PALETTETYPE", 2);
    TestPaletteDlg dlg;
    Show(dlg, 2);
    dlg.answers = { Ref(7, 7, 7) };
    dlg.ColorAddButton()->click();
    // Has to be read before Save, because the working file no longer exists afterwards.
    std::string edited = Read(WorkingFile());

    dlg.SaveButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Read(Folder() + "PALETTE.OLD"), Palettes);
    EXPECT_EQ(Read(PaletteFile()), edited);
    EXPECT_FALSE(std::filesystem::exists(WorkingFile()));
    EXPECT_EQ(g_PaletteManager.GetCurrentPalette(), 2);
    EXPECT_EQ(g_PaletteManager.GetColor(17), 0x070707u);
}

TEST_F(PaletteSettingDlgTest, CancelLeavesThePaletteFileAndFailedSaveIsReported)
{
    {
        // The first dialog lives in its own block, so it is destroyed before the second one opens
        // on the same working file. Cancel leaves that file behind.
        TestPaletteDlg dlg;
        dlg.answers = { Ref(7, 7, 7) };
        dlg.ColorAddButton()->click();
        dlg.reject();
        EXPECT_EQ(Read(PaletteFile()), Palettes);
        EXPECT_TRUE(std::filesystem::exists(WorkingFile()));
    }
    TestPaletteDlg dlg;
    // Without its working file the dialog has nothing to save. It must report this in one message
    // box, not end as accepted, and leave PALETTE.INI as it is.
    std::filesystem::remove(WorkingFile());
    // Must exist before the click, so that it catches the box the save brings up.
    MessageBoxCapture boxes;
    dlg.SaveButton()->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Read(PaletteFile()), Palettes);
}

// The swatches show each colour in its own byte order, framed navy when selected.
TEST_F(PaletteSettingDlgTest, SwatchesShowThePaletteColours)
{
    TestPaletteDlg dlg;
    dlg.resize(500, 400);
    dlg.show();
    // The list has to be laid out and painted before the item rectangles and the grabbed image can
    // agree.
    QApplication::processEvents();
    dlg.ColorList()->setCurrentRow(16);
    QApplication::processEvents();
    QImage image = dlg.ColorList()->viewport()->grab().toImage();
    // Reads the middle of the swatch, clear of its frame. The mask drops the alpha byte, leaving
    // red in the high byte like the stored colours.
    auto centre = [&](int row) {
        QRect r = dlg.ColorList()->visualItemRect(dlg.ColorList()->item(row));
        return image.pixelColor(r.center()).rgb() & 0xFFFFFF;
    };
    // Two pixels in from the left edge lies the frame, which shows the selection, and not the
    // colour.
    auto frame = [&](int row) {
        QRect r = dlg.ColorList()->visualItemRect(dlg.ColorList()->item(row));
        return image.pixelColor(r.left() + 2, r.center().y()).rgb() & 0xFFFFFF;
    };
    // Red and navy each lie in one outer byte, so swapped channels would show here at once. Row 17
    // is "40,50,60", or 0x28323C.
    EXPECT_EQ(centre(12), 0xFF0000u);
    EXPECT_EQ(centre(1), 0x000080u);
    EXPECT_EQ(centre(17), 0x28323Cu);
    EXPECT_EQ(frame(16), 0x000080u);
    // The row next to the selected one has a white frame, so the navy belongs to the selection
    // alone.
    EXPECT_EQ(frame(17), 0xFFFFFFu);
    dlg.hide();
}

} // namespace
