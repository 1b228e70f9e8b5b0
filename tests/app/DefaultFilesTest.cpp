/*
 * Checks what SeedDefaultFiles puts on disk and what the program then loads from it. Each test
 * gets its own fixture, so it starts with its own settings folders and with copies of the global
 * language table and palettes, which TearDown puts back. The first test seeds and then runs
 * InitSystem, in that order, because the globals are filled from the seeded files. The others
 * never start the program and only compare files: seeding twice, seeding over a user's files, and
 * seeding with a palette folder named in the settings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/PaletteManager.h"
#include "app/QUORVINXApp.h"
#include "platform/SettingsFixture.h"
#include "text/Language.h"
#include "text/WinFontList.h"

namespace {

// The default files as the build puts them beside the program, seeded into fresh folders; the
// global language table, font list and palettes put back afterwards.
class DefaultFilesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_Language = m_savedLanguage;
        g_PaletteManager = m_savedPalettes;
        // The fonts are enumerated anew rather than copied back, and last, since the catalog is
        // looked up by language slot and so has to match the restored table.
        g_WinFontList.EnumerateFonts();
    }

    static std::string Defaults() { return QVX_BINARY_DIR "/share/quorvinx/"; }
    // The palette folder of the program's folder when "QUORVINX.INI" names none.
    std::string PaletteFolder() const
    {
        // Normalising works on the text alone, so the folder need not exist:
        // "/tmp/x/home/../PALETTE/" becomes "/tmp/x/PALETTE/", the spelling GetPath is compared
        // with.
        return std::filesystem::path(m_folders.Home() + "../PALETTE/").lexically_normal().string();
    }
    // Every file below the folders' common root with its bytes.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        // Home() ends in a slash, so the first parent_path only drops that slash and the second
        // goes up one folder.
        const std::filesystem::path root
            = std::filesystem::path(m_folders.Home()).parent_path().parent_path();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files[entry.path().string()] = SettingsFolders::ReadText(entry.path().string());
        return files;
    }

    SettingsFolders m_folders;
    CLanguage m_savedLanguage = g_Language;
    CPaletteManager m_savedPalettes = g_PaletteManager;
};

} // namespace

TEST_F(DefaultFilesTest, AFreshStartHasLanguagesWithTheSystemFontsAndPalettes)
{
    std::string error;
    ASSERT_TRUE(SeedDefaultFiles(Defaults(), error)) << error;
    CQUORVINXApp::InitSystem(4 | 2);

    // Western first: single-byte text and Thai faces take the first language's fonts.
    const struct {
        int charset;
        const char* name;
    } languages[] = { { 0, "English" }, { 134, "Chinese GB" }, { 136, "Chinese BIG5" }, { 128, "Japanese" },
        { 129, "Korean" }, { 204, "Russian" } };
    // Stops the test on a mismatch, as the loop below indexes the table by slot and a larger count
    // would read past its end.
    ASSERT_EQ(g_Language.GetCount(), static_cast<int>(std::size(languages)));
    for (int slot = 0; slot < g_Language.GetCount(); ++slot) {
        std::string name;
        EXPECT_TRUE(g_Language.GetName(slot, name));
        EXPECT_EQ(name, languages[slot].name);
        EXPECT_EQ(g_Language.GetCharset(slot), languages[slot].charset) << name;
        // No outline fonts ship, so no language mounts any.
        EXPECT_EQ(g_Language.GetMountCount(slot), 0) << name;
    }

    // The test machine's fonts, each under every language it covers.
    const struct {
        const char* file;
        const char* face;
        // A shorter list ends in -1; without it the zero-filled rest would be taken as character
        // set 0.
        int charsets[5];
    } fonts[] = {
        { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans", { 0, 204, -1 } },
        { "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "WenQuanYi Micro Hei",
            { 0, 134, 136, 128, 129 } },
    };
    for (const auto& font : fonts) {
        // The skip leaves the whole test, so the palette checks below do not run either.
        if (!std::filesystem::exists(font.file))
            GTEST_SKIP() << font.file << " is not installed";
        for (int charset : font.charsets) {
            if (charset < 0)
                break;
            const int slot = g_Language.GetLanguageIndex(charset);
            EXPECT_GE(g_WinFontList.GetCatalog().FindFont(slot, 0, font.face), 0)
                << font.face << " in character set " << charset;
        }
    }

    // The seeded palettes, read from the palette folder the manager looks in.
    EXPECT_EQ(g_PaletteManager.GetPath(), PaletteFolder() + "PALETTE.INI");
    ASSERT_EQ(g_PaletteManager.GetPaletteCount(), 3);
    std::string name;
    EXPECT_TRUE(g_PaletteManager.GetPaletteName(1, name));
    EXPECT_EQ(name, "Sign Vinyl");
    EXPECT_EQ(g_PaletteManager.GetCurrentPalette(), 0);
    // Colour indexes start at 0, so 27 below is the last of the 28.
    EXPECT_EQ(g_PaletteManager.GetColorCount(), 28);
    EXPECT_EQ(g_PaletteManager.GetColor(16), CPaletteManager::MakeColor(255, 128, 0));
    EXPECT_EQ(g_PaletteManager.GetColor(27), CPaletteManager::MakeColor(224, 224, 224));
}

TEST_F(DefaultFilesTest, SeedingAgainChangesNothing)
{
    std::string error;
    ASSERT_TRUE(SeedDefaultFiles(Defaults(), error)) << error;
    const auto first = Files();
    // These two counts keep the final comparison from passing on two empty maps.
    EXPECT_EQ(first.count(m_folders.Home() + "QUORVINX.INI"), 1u);
    EXPECT_EQ(first.count(PaletteFolder() + "PALETTE.INI"), 1u);
    ASSERT_TRUE(SeedDefaultFiles(Defaults(), error)) << error;
    EXPECT_EQ(Files(), first);
}

TEST_F(DefaultFilesTest, TheUsersFilesAreKept)
{
    // Names that differ in case are the same file to the settings readers.
    const struct {
        bool palettes;
        const char* name;
        const char* seeded;
    } cases[] = {
        { false, "QUORVINX.INI", "QUORVINX.INI" },
        { false, "quorvinx.ini", "QUORVINX.INI" },
        { true, "PALETTE.INI", "PALETTE.INI" },
        { true, "Palette.ini", "PALETTE.INI" },
    };
    for (const auto& c : cases) {
        const std::string folder = c.palettes ? PaletteFolder() : m_folders.Home();
        SCOPED_TRACE(folder + c.name);
        // The cases share one fixture. Without this, the "QUORVINX.INI" of the first case would
        // still be there when the second expects it to be absent.
        std::filesystem::remove_all(m_folders.Home());
        std::filesystem::remove_all(PaletteFolder());
        std::filesystem::create_directories(folder);
        const std::string own = "; mine\n[LANGUAGE0]\nID=134\nNAME=Mine\n";
        SettingsFolders::WriteText(folder + c.name, own);

        std::string error;
        ASSERT_TRUE(SeedDefaultFiles(Defaults(), error)) << error;
        EXPECT_EQ(SettingsFolders::ReadText(folder + c.name), own);
        // Compared as std::string because two char pointers would compare addresses. With equal
        // spelling the user's own file has that name, so absence cannot be asked for.
        if (std::string(c.name) != c.seeded)
            EXPECT_FALSE(std::filesystem::exists(folder + c.seeded));
    }
}

TEST_F(DefaultFilesTest, APaletteFolderNamedInTheSettingsGetsThePaletteFile)
{
    // The test does not create this folder; seeding has to.
    const std::string elsewhere = m_folders.Config() + "palettes/";
    SettingsFolders::WriteText(m_folders.Home() + "QUORVINX.INI", "[PATH]\nPALETTE=" + elsewhere + "\n");
    std::string error;
    ASSERT_TRUE(SeedDefaultFiles(Defaults(), error)) << error;
    EXPECT_EQ(SettingsFolders::ReadText(elsewhere + "PALETTE.INI"),
        SettingsFolders::ReadText(Defaults() + "PALETTE.INI"));
    EXPECT_FALSE(std::filesystem::exists(PaletteFolder()));
}
