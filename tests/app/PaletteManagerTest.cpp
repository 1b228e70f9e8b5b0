/*
 * Checks CPaletteManager against real palette files: each fixture test writes or creates
 * PALETTE.INI, acts through a manager, then compares the manager's answers with the text on disk
 * or with a second manager that reads the file afresh. Two colour forms meet here. The manager
 * stores red in the high byte, while Ref builds a ColorRef with red in the low byte, so Ref(0x11,
 * 0x22, 0x33) goes in and 0x112233 comes out. Indices 0 to 15 are fixed colours that are not kept
 * in the file; a palette's own colours start at the key Color16.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/PaletteManager.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/IniFile.h"
#include "platform/SettingsFixture.h"

namespace {

// Packs red into the low byte and blue into bits 16 to 23, so Ref(255, 0, 0) is 0x0000FF. The
// channels are not masked, so arguments must stay within 0 to 255 or they run into the next
// channel.
constexpr ColorRef Ref(int r, int g, int b)
{
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}

// Palette files of a test live in "PALETTE/" beside its program folder.
class PaletteManagerTest : public ::testing::Test {
protected:
    // The result still contains "..", so it must be made canonical before it is compared with a
    // path that was built another way.
    std::string Folder() const { return m_folders.Home() + "../PALETTE/"; }
    std::string PaletteFile() const { return Folder() + "PALETTE.INI"; }
    // Must run before the manager under test is constructed, because the constructor reads the
    // file.
    void WritePalettes(const std::string& text)
    {
        std::filesystem::create_directories(Folder());
        SettingsFolders::WriteText(PaletteFile(), text);
    }
    std::string ReadPalettes() const { return SettingsFolders::ReadText(PaletteFile()); }

    SettingsFolders m_folders;
};

// The three palettes hold 17, 18 and 19 colours, counting the 16 fixed ones. The different sizes
// let a test tell from GetColorCount alone which palette is loaded.
const char* ThreePalettes = "[PALETTE]\n"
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
                            "Color16=200,100,50\n"
                            "Color17=0,0,1\n"
                            "Color18=9,8,7\n";

TEST(PaletteColorsTest, ColorFormsSwapRedAndBlue)
{
    // Distinct bytes in all three channels make a wrong order visible. The swap exchanges the
    // outer bytes and keeps the middle one, so 0x123456 becomes 0x563412 and a second swap
    // restores it.
    EXPECT_EQ(CPaletteManager::MakeColor(0x12, 0x34, 0x56), 0x123456u);
    EXPECT_EQ(CPaletteManager::ColorToRGB(0x123456), 0x563412u);
    EXPECT_EQ(CPaletteManager::RGBToColor(0x563412), 0x123456u);
    EXPECT_EQ(CPaletteManager::FixedColor(1), 0x000080u); // navy
    EXPECT_EQ(CPaletteManager::FixedColor(4), 0x800000u); // maroon
    EXPECT_EQ(CPaletteManager::FixedColor(12), 0xFF0000u); // red
}

TEST(PaletteColorsTest, ColorTextReadsDecimalFieldsKeptToTheirChannel)
{
    // Expected values are in the stored form: 12, 34 and 56 are 0x0C, 0x22 and 0x38. Numbers
    // outside 0 to 255 are clamped and not wrapped, so 300 gives 0xFF and -5 gives 0, and text
    // that is not a number counts as 0.
    struct Case {
        const char* text;
        uint32_t color;
    } cases[] = {
        { "255,0", 0xFF0000 }, // a missing field gives 0
        { "1,2,3", 0x010203 },
        { " 12, 34 ,56", 0x0C2238 }, // blanks before a number are skipped
        { "300,0,0", 0xFF0000 }, // never spills into green
        { "0,256,0", 0x00FF00 },
        { "0,0,99999999999", 0x0000FF },
        { "-5,7,8", 0x000708 },
        { "abc", 0 },
        { ",,9", 0x000009 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPaletteManager::ParseColorText(c.text), c.color) << c.text;
}

// The device context takes colours in the stored form: a red pen draws red pixels.
TEST(PaletteColorsTest, PensAndBrushesDrawTheStoredColour)
{
    Bitmap bitmap(20, 20, 0xFFFFFF);
    DeviceContext dc(bitmap);
    uint32_t orange = CPaletteManager::MakeColor(255, 128, 0);
    dc.FillRect({ 0, 0, 10, 10 }, CPaletteManager::CreateBrushFromColor(orange, BS_SOLID));
    dc.SelectPen(CPaletteManager::CreatePenFromColor(CPaletteManager::MakeColor(0, 0, 255), PS_SOLID, 1));
    // The pixel tested later is (15, 15), in the middle of the line, so the result does not depend
    // on whether LineTo draws its end point.
    dc.MoveTo(12, 15);
    dc.LineTo(19, 15);
    EXPECT_EQ(dc.GetPixel(5, 5), orange);
    EXPECT_EQ(dc.GetPixel(15, 15), 0x0000FFu);
    // Style and width are passed through unchanged, and the colour stays in the stored form with
    // no swap to ColorRef.
    Pen pen = CPaletteManager::CreatePenFromColor(0x112233, PS_DOT, 3);
    EXPECT_EQ(pen.style, PS_DOT);
    EXPECT_EQ(pen.width, 3);
    EXPECT_EQ(pen.color, 0x112233u);
    EXPECT_EQ(CPaletteManager::CreateBrushFromColor(0x445566, BS_NULL).style, BS_NULL);
}

TEST_F(PaletteManagerTest, FolderComesFromTheProgramSettingsElseBesideTheProgramFolder)
{
    // weakly_canonical resolves the ".." and also accepts a folder that does not exist, which
    // matters because nothing has created it at this point.
    EXPECT_EQ(std::filesystem::weakly_canonical(CPaletteManager::GetPaletteFolder()),
        std::filesystem::weakly_canonical(Folder()));
    std::string other = m_folders.Home() + "colours";
    // The setting is written without a trailing slash, and GetPaletteFolder has to add it, since
    // GetPath joins the folder and the file name directly.
    g_ProgramIni.WriteString("PATH", "PALETTE", other);
    EXPECT_EQ(CPaletteManager::GetPaletteFolder(), other + "/");
    CPaletteManager manager("PALETTE.INI");
    EXPECT_EQ(manager.GetPath(), other + "/PALETTE.INI");
}

TEST_F(PaletteManagerTest, MissingFileGivesNoPalettesAndZeroColours)
{
    // With no palette loaded even the fixed colours are absent: the count is 0 and not 16, and the
    // current index is -1. AddColor then has no section to write to, so it returns -1 and must not
    // create the file.
    CPaletteManager manager("PALETTE.INI");
    EXPECT_EQ(manager.GetPaletteCount(), 0);
    EXPECT_EQ(manager.GetColorCount(), 0);
    EXPECT_EQ(manager.GetCurrentPalette(), -1);
    EXPECT_EQ(manager.GetColor(0), 0u);
    EXPECT_FALSE(manager.CreateBrushFromIndex(0, BS_SOLID).has_value());
    EXPECT_EQ(manager.AddColor(Ref(1, 2, 3)), -1);
    EXPECT_FALSE(std::filesystem::exists(PaletteFile()));
}

TEST_F(PaletteManagerTest, LoadsNamesAndColoursStoppingAtTheFirstGap)
{
    // The mixed case of "[palette]", "pal0" and "PALNAME" checks that sections and keys are
    // matched without regard to case. Numbering has to be continuous for palettes and colours
    // alike: PAL3 is lost behind the missing PAL2, and Color18 behind the missing Color17.
    WritePalettes("[palette]\n"
                  "pal0=PAL0\n"
                  "Pal1=PAL1\n"
                  "PAL3=PAL3\n" // after the gap at PAL2: not a palette
                  "[PAL0]\n"
                  "PalName=Empty\n"
                  "Color3=1,1,1\n" // fixed colours are never read
                  "[pal1]\n"
                  "PALNAME=Gaps\n"
                  "Color16=255,0\n"
                  "Color18=7,7,7\n"
                  "[PAL3]\n"
                  "PalName=Lost\n");
    CPaletteManager manager("PALETTE.INI");
    ASSERT_EQ(manager.GetPaletteCount(), 2);
    std::string name;
    ASSERT_TRUE(manager.GetPaletteName(1, name));
    EXPECT_EQ(name, "Gaps");
    // Valid indices run from 0 to count - 1, so 2 is the first one refused.
    EXPECT_FALSE(manager.GetPaletteName(2, name));

    // A palette without colour keys has exactly the fixed colours.
    EXPECT_EQ(manager.GetCurrentPalette(), 0);
    ASSERT_EQ(manager.GetColorCount(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(manager.GetColor(i), CPaletteManager::FixedColor(i)) << i;
    // The loop above compares the manager with FixedColor itself, so a literal value is needed to
    // pin down what the colour really is.
    EXPECT_EQ(manager.GetColor(3), 0x008000u);

    manager.LoadPalette(1);
    EXPECT_EQ(manager.GetCurrentPalette(), 1);
    // 16 fixed colours plus Color16 make 17. The Color18 key is not counted because reading ended
    // at the gap.
    ASSERT_EQ(manager.GetColorCount(), 17);
    EXPECT_EQ(manager.GetColor(16), 0xFF0000u);
    // The same entry in ColorRef form: stored red 0xFF0000 has its outer bytes swapped to
    // 0x0000FF.
    EXPECT_EQ(manager.GetColorRGB(16), 0x0000FFu);
    // Index 17 is one past the end. GetColor answers 0 there, which looks the same as black, while
    // CreateBrushFromIndex reports the bad index with an empty optional.
    EXPECT_EQ(manager.GetColor(17), 0u);
    // Red stands at both 12 and 16 in this palette, and the search returns the lower index.
    EXPECT_EQ(manager.FindColor(Ref(255, 0, 0)), 12); // the fixed red comes first
    EXPECT_EQ(manager.CreateBrushFromIndex(16, BS_SOLID)->color, 0xFF0000u);
    EXPECT_FALSE(manager.CreateBrushFromIndex(17, BS_SOLID).has_value());

    manager.LoadPalette(2); // no such palette: nothing changes
    EXPECT_EQ(manager.GetCurrentPalette(), 1);
    EXPECT_EQ(manager.GetColorCount(), 17);
}

TEST_F(PaletteManagerTest, NoFixedLimitOnPalettesOrColours)
{
    // 260 palettes and 1600 colours go past 256 in both directions, so an index kept in one byte
    // would wrap and fail here.
    std::ostringstream text;
    text << "[PALETTE]\n";
    for (int k = 0; k < 260; ++k)
        text << "PAL" << k << "=PAL" << k << "\n";
    for (int k = 0; k < 260; ++k)
        text << "[PAL" << k << "]\nPalName=P" << k << "\n";
    // PAL259 now appears a second time: its name is in the first section and its colours in this
    // one. The expected count holds only if both parts are read as one section.
    text << "[PAL259]\n";
    for (int n = 16; n < 1600; ++n)
        text << "Color" << n << "=" << n % 256 << "," << n / 256 << ",0\n";
    WritePalettes(text.str());

    CPaletteManager manager("PALETTE.INI");
    EXPECT_EQ(manager.GetPaletteCount(), 260);
    manager.LoadPalette(259);
    ASSERT_EQ(manager.GetColorCount(), 1600);
    // Colour 1599 is written as 1599 % 256 = 63 and 1599 / 256 = 6, that is "63,6,0".
    EXPECT_EQ(manager.GetColor(1599), CPaletteManager::MakeColor(1599 % 256, 1599 / 256, 0));
}

TEST_F(PaletteManagerTest, AddingAColourWritesItOnceAndGivesItsIndex)
{
    WritePalettes(ThreePalettes);
    CPaletteManager manager("PALETTE.INI");
    manager.LoadPalette(1);
    // PAL1 already fills indices 0 to 17, so the new colour gets 18. The index is also the number
    // in its key, which is why Color18 is expected in the file.
    EXPECT_EQ(manager.AddColor(Ref(0x11, 0x22, 0x33)), 18);
    EXPECT_EQ(manager.GetColor(18), 0x112233u);
    EXPECT_NE(ReadPalettes().find("Color18=17,34,51"), std::string::npos);

    // A colour already there changes nothing and is found where it stands.
    std::string before = ReadPalettes();
    // These two are found at 17, among the palette's own colours, and at 15, among the fixed ones.
    // Both parts must be searched before anything is appended, or the palette would collect
    // duplicates.
    EXPECT_EQ(manager.AddColor(Ref(40, 50, 60)), 17);
    EXPECT_EQ(manager.AddColor(Ref(255, 255, 255)), 15);
    EXPECT_EQ(manager.GetColorCount(), 19);
    EXPECT_EQ(ReadPalettes(), before);

    // A new manager has nothing but the file to go by, so this shows that AddColor wrote the
    // colour without a separate save call.
    CPaletteManager again("PALETTE.INI");
    again.LoadPalette(1);
    EXPECT_EQ(again.GetColorCount(), 19);
    EXPECT_EQ(again.GetColor(18), 0x112233u);
}

TEST_F(PaletteManagerTest, FixedColoursCannotBeChangedOrDeleted)
{
    WritePalettes(ThreePalettes);
    std::string before = ReadPalettes();
    CPaletteManager manager("PALETTE.INI");
    manager.LoadPalette(1);
    // Index 15 is the last fixed colour and 18 is one past the end of this palette, so the
    // refusals cover both borders of the editable range 16 to 17. Refused calls must leave the
    // file text as it was, byte for byte.
    EXPECT_FALSE(manager.SetColorAndSave(3, Ref(1, 1, 1)));
    EXPECT_FALSE(manager.WriteColor(15, Ref(1, 1, 1)));
    EXPECT_FALSE(manager.DeleteColor(0));
    EXPECT_FALSE(manager.DeleteColor(18));
    EXPECT_EQ(manager.GetColor(3), CPaletteManager::FixedColor(3));
    EXPECT_EQ(manager.GetColorCount(), 18);
    EXPECT_EQ(ReadPalettes(), before);

    EXPECT_TRUE(manager.SetColorAndSave(17, Ref(7, 8, 9)));
    CPaletteManager again("PALETTE.INI");
    again.LoadPalette(1);
    EXPECT_EQ(again.GetColor(17), 0x070809u);
}

TEST_F(PaletteManagerTest, DeletingAColourMovesTheLaterOnesDown)
{
    WritePalettes(ThreePalettes);
    CPaletteManager manager("PALETTE.INI");
    manager.LoadPalette(2);
    // The values move and the keys stay continuous: Color17 goes to Color16 and Color18 to
    // Color17.
    ASSERT_TRUE(manager.DeleteColor(16));
    EXPECT_EQ(manager.GetColorCount(), 18);
    EXPECT_EQ(manager.GetColor(16), 0x000001u);

    CIniFile file(PaletteFile());
    EXPECT_EQ(file.ReadString("PAL2", "Color16"), "0,0,1");
    EXPECT_EQ(file.ReadString("PAL2", "Color17"), "9,8,7");
    // The last key has to be removed after the move. If it stayed, the next load would find no gap
    // and read "9,8,7" twice, as colours 17 and 18.
    EXPECT_FALSE(file.HasKey("PAL2", "Color18"));
    EXPECT_EQ(file.ReadString("PAL1", "Color16"), "10,20,30");
}

TEST_F(PaletteManagerTest, DeletingAPaletteRenumbersTheLaterOnes)
{
    WritePalettes(ThreePalettes);
    CPaletteManager manager("PALETTE.INI");
    // The current palette lies behind the one to be deleted, so its index has to change from 2 to
    // 1 while its colours stay the same.
    manager.LoadPalette(2);
    ASSERT_TRUE(manager.DeletePalette(1));

    CIniFile file(PaletteFile());
    // Each palette needs a key here and a section of the same number, so deletion renumbers both.
    // Comparing the whole key list also shows that PAL2 is gone from it.
    EXPECT_EQ(file.GetKeyNames("PALETTE"), (std::vector<std::string> { "PAL0", "PAL1" }));
    EXPECT_EQ(file.ReadString("PAL1", "PalName"), "Third");
    EXPECT_EQ(
        file.GetKeyNames("PAL1"), (std::vector<std::string> { "PalName", "Color16", "Color17", "Color18" }));
    EXPECT_EQ(file.ReadString("PAL1", "Color18"), "9,8,7");
    EXPECT_FALSE(file.HasKey("PAL2", "PalName"));
    // No file of this name may remain in the palette folder once the deletion is done.
    EXPECT_FALSE(std::filesystem::exists(Folder() + "PALETTE.___"));

    // The names follow the file, and the current palette keeps its colours under its new index.
    EXPECT_EQ(manager.GetPaletteCount(), 2);
    std::string name;
    manager.GetPaletteName(1, name);
    EXPECT_EQ(name, "Third");
    EXPECT_EQ(manager.GetCurrentPalette(), 1);
    EXPECT_EQ(manager.GetColor(18), 0x090807u);

    // A palette added next is numbered after the last one and is found by the next reader.
    EXPECT_EQ(manager.AddPalette("Fourth"), 3);
    CPaletteManager again("PALETTE.INI");
    ASSERT_EQ(again.GetPaletteCount(), 3);
    again.GetPaletteName(2, name);
    EXPECT_EQ(name, "Fourth");
}

TEST_F(PaletteManagerTest, DeletingTheCurrentPaletteShowsTheOneInItsPlace)
{
    WritePalettes(ThreePalettes);
    CPaletteManager manager("PALETTE.INI");
    manager.LoadPalette(2);
    // The deleted palette is both current and last, so no later one moves into its place. The
    // manager falls back to index 1, whose Color17 "40,50,60" is 0x28323C.
    ASSERT_TRUE(manager.DeletePalette(2));
    EXPECT_EQ(manager.GetCurrentPalette(), 1);
    EXPECT_EQ(manager.GetColorCount(), 18);
    EXPECT_EQ(manager.GetColor(17), 0x28323Cu);
    // Index 2 was valid before the deletion and is now out of range, so the same call is refused.
    EXPECT_FALSE(manager.DeletePalette(2));
}

TEST_F(PaletteManagerTest, AddingAndRenamingPalettes)
{
    // The manager is constructed while no file exists and must still be able to add palettes,
    // creating the file as it does so.
    CPaletteManager manager("PALETTE.INI");
    std::filesystem::create_directories(Folder());
    EXPECT_EQ(manager.AddPalette("First"), 1);
    EXPECT_EQ(manager.AddPalette("Second"), 2);
    EXPECT_TRUE(manager.RenamePalette(1, "Renamed"));
    // Two palettes have the indices 0 and 1. The 2 returned by AddPalette is a count and must not
    // be used as an index.
    EXPECT_FALSE(manager.RenamePalette(2, "None"));
    // A name that would break the file's lines is refused.
    EXPECT_EQ(manager.AddPalette("Two\nLines"), 2);

    CPaletteManager again("PALETTE.INI");
    ASSERT_EQ(again.GetPaletteCount(), 2);
    std::string name;
    again.GetPaletteName(1, name);
    EXPECT_EQ(name, "Renamed");
    CIniFile file(PaletteFile());
    EXPECT_EQ(file.ReadString("PALETTE", "PAL1"), "PAL1");
}

// Python's configparser reads what the manager wrote with the same values.
TEST_F(PaletteManagerTest, WrittenFileReadsInConfigParser)
{
    // A non-zero status means that python3 or the module could not be run. The test is then
    // skipped instead of failing on machines without Python.
    if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is missing";
    std::filesystem::create_directories(Folder());
    CPaletteManager manager("PALETTE.INI");
    manager.AddPalette("Warm");
    manager.AddPalette("Cold");
    manager.LoadPalette(1);
    // The edits are chosen so that each kind of write leaves its mark. The three colours get 16,
    // 17 and 18; 17 becomes (11, 22, 33); deleting 16 then leaves "11,22,33" at 16 and "0,128,255"
    // at 17.
    manager.AddColor(Ref(0, 0, 254));
    manager.AddColor(Ref(10, 20, 230));
    manager.AddColor(Ref(0, 128, 255));
    manager.SetColorAndSave(17, Ref(11, 22, 33)); // was (10, 20, 230)
    manager.DeleteColor(16);
    manager.RenamePalette(1, "Ice Blue");

    std::string script = m_folders.Home() + "read.py";
    // strict makes the parser raise an error on a repeated section or key, so leftovers of the
    // renumbering would stop the script before it prints. optionxform = str keeps the case of the
    // keys, which configparser otherwise turns to lower case, and the lookups below need "PalName"
    // and "Color16" as written.
    SettingsFolders::WriteText(script,
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1])\n"
        "for s in c.sections():\n"
        "    for k, v in c.items(s):\n"
        "        print(s + '|' + k + '|' + v)\n");
    std::string command = "python3 '" + script + "' '" + PaletteFile() + "'";
    // pclose as the deleter closes the pipe and waits for the script on every way out, including a
    // failed ASSERT, which returns from the test early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::map<std::string, std::string> values;
    char line[256];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Splitting at the last bar keeps section and key together: "PAL1|Color16|11,22,33" gives
        // the key "PAL1|Color16" and the value "11,22,33". A value must therefore contain no bar
        // itself.
        size_t bar = text.rfind('|');
        values[text.substr(0, bar)] = text.substr(bar + 1);
    }

    CPaletteManager reader("PALETTE.INI");
    ASSERT_EQ(reader.GetPaletteCount(), 2);
    EXPECT_EQ(values["PALETTE|PAL0"], "PAL0");
    EXPECT_EQ(values["PALETTE|PAL1"], "PAL1");
    for (int k = 0; k < reader.GetPaletteCount(); ++k) {
        std::string section = "PAL" + std::to_string(k);
        std::string name;
        reader.GetPaletteName(k, name);
        EXPECT_EQ(values[section + "|PalName"], name);
        reader.LoadPalette(k);
        // Starts at 16 because the fixed colours have no keys in the file to compare with.
        for (int n = 16; n < reader.GetColorCount(); ++n) {
            uint32_t c = reader.GetColor(n);
            EXPECT_EQ(values[section + "|Color" + std::to_string(n)],
                std::to_string(RedOf(c)) + "," + std::to_string(GreenOf(c)) + ","
                    + std::to_string(BlueOf(c)));
        }
    }
    EXPECT_EQ(values["PAL1|PalName"], "Ice Blue");
    EXPECT_EQ(values["PAL1|Color16"], "11,22,33");
    EXPECT_EQ(values["PAL1|Color17"], "0,128,255");
    // count leaves the map as it is, whereas operator[] would insert the missing key. Color18 must
    // be gone, as the deletion shortened the palette by one.
    EXPECT_EQ(values.count("PAL1|Color18"), 0u);
}

// The palette file shipped with the program loads and has sound colours.
TEST_F(PaletteManagerTest, ShippedPaletteFileLoads)
{
    // copy_file does not create folders, so the target folder has to exist first.
    std::filesystem::create_directories(Folder());
    std::filesystem::copy_file(std::string(QVX_SOURCE_DIR) + "/resources/PALETTE.INI", PaletteFile());
    CPaletteManager manager("PALETTE.INI");
    ASSERT_GE(manager.GetPaletteCount(), 2);
    for (int k = 0; k < manager.GetPaletteCount(); ++k) {
        std::string name;
        manager.GetPaletteName(k, name);
        EXPECT_FALSE(name.empty());
        manager.LoadPalette(k);
        // More than 16 means that at least one of the palette's own colours was read.
        EXPECT_GT(manager.GetColorCount(), 16) << name;
    }
}

} // namespace

// A palette of 60,000 colours (read in one pass over the file), a second palette behind it
// that repeats a key (the first one counts), and colours added to the large one are found.
TEST_F(PaletteManagerTest, LargePaletteReadsEveryColourInOrder)
{
    constexpr int kColors = 60000;
    std::string text = "[PALETTE]\nPAL0=PAL0\nPAL1=PAL1\n[PAL0]\nPalName=Large\n";
    // Red takes the low byte of n and green the next one, so every colour differs while n stays
    // below 65536. This lets FindColor be checked for one exact index: n = 30000 is 0x7530 and
    // gives red 48, green 117.
    for (int n = 0; n < kColors; ++n)
        text += "Color" + std::to_string(16 + n) + "=" + std::to_string(n & 0xFF) + ","
            + std::to_string((n >> 8) & 0xFF) + ",7\n";
    // COLOR16 is the same key as Color16 apart from its case. It must neither replace the first
    // value nor count as another colour.
    text += "[PAL1]\nPalName=Small\nColor16=1,2,3\nCOLOR16=4,5,6\nColor17=7,8,9\n";
    WritePalettes(text);

    CPaletteManager manager("PALETTE.INI");
    ASSERT_EQ(manager.GetPaletteCount(), 2);
    std::string name;
    ASSERT_TRUE(manager.GetPaletteName(1, name));
    EXPECT_EQ(name, "Small");
    ASSERT_EQ(manager.GetColorCount(), CPaletteManager::FixedColorCount + kColors);
    // Samples both ends, the middle, and the step from 255 to 256, where red returns to 0 and
    // green goes to 1.
    for (int n : { 0, 1, 255, 256, 30000, kColors - 1 }) {
        SCOPED_TRACE(n);
        const ColorRef color = Ref(n & 0xFF, (n >> 8) & 0xFF, 7);
        EXPECT_EQ(manager.GetColorRGB(CPaletteManager::FixedColorCount + n), color);
        EXPECT_EQ(manager.FindColor(color), CPaletteManager::FixedColorCount + n);
    }
    EXPECT_EQ(manager.FindColor(Ref(0, 0, 0)), 0); // a fixed colour comes first
    // The generated colours all have blue 7, so this one is new and is appended at the end.
    const int added = manager.AddColor(Ref(1, 2, 3));
    EXPECT_EQ(added, CPaletteManager::FixedColorCount + kColors);
    EXPECT_EQ(manager.AddColor(Ref(1, 2, 3)), added);
    EXPECT_EQ(manager.FindColor(Ref(1, 2, 3)), added);
    // Changing a colour must also change what the search finds: the old value has to disappear
    // from it and the new one appear at the same index.
    ASSERT_TRUE(manager.SetColor(added, Ref(9, 9, 9)));
    EXPECT_EQ(manager.FindColor(Ref(1, 2, 3)), -1);
    EXPECT_EQ(manager.FindColor(Ref(9, 9, 9)), added);

    manager.LoadPalette(1);
    ASSERT_EQ(manager.GetColorCount(), CPaletteManager::FixedColorCount + 2);
    EXPECT_EQ(manager.GetColorRGB(16), Ref(1, 2, 3));
    EXPECT_EQ(manager.GetColorRGB(17), Ref(7, 8, 9));
}
