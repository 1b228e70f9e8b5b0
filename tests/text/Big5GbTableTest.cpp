/*
 * Checks CBig5GbTable, which maps two-byte BIG5 codes to GB2312 codes and back through two data
 * files, BIG52GB.DAT and GB2BIG5.DAT. The fixture gives each test an empty folder through an
 * environment variable; a test seeds it with the generated tables, writes tiny ones by hand or
 * leaves it empty, and then makes the table object that reads them. Expected codes come from a
 * short list of pairs and from iconv and OpenCC as independent references. Two fallbacks matter
 * throughout: 0 for no equivalent or no table, and 0xA1A1 for BIG5 codes outside the set.
 */
#include <gtest/gtest.h>

#include <iconv.h>
#include <opencc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "text/Big5GbTable.h"

namespace {

// Points the program's folder at a fresh temporary folder for one test.
class Big5GbTableTest : public ::testing::Test {
protected:
    // The old value is copied into a string before setenv, since the pointer from getenv may not
    // outlive that call. m_hadHome tells an unset variable from one set to an empty string, which
    // m_oldHome alone could not.
    void SetUp() override
    {
        const char* old = std::getenv("QUORVINX_HOME");
        m_hadHome = old != nullptr;
        m_oldHome = old ? old : "";
        // The test's name keeps the folders of different tests apart, and the closing slash is
        // needed because file names are appended to m_folder as they are.
        m_folder = ::testing::TempDir() + "qvx-big5gb-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        // A run that was broken off may have left tables here, and they would change what this
        // test loads.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        setenv("QUORVINX_HOME", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadHome)
            setenv("QUORVINX_HOME", m_oldHome.c_str(), 1);
        else
            unsetenv("QUORVINX_HOME");
        std::filesystem::remove_all(m_folder);
    }
    void SeedGenerated() { ASSERT_TRUE(CBig5GbTable::SeedProgramFolder(m_folder)); }
    // Replaces the whole file, so an empty list of bytes leaves a file of length 0, which the
    // table treats differently from a missing one.
    void WriteFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_folder + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string m_folder;

private:
    bool m_hadHome = false;
    std::string m_oldHome;
};

// Converts one short string and returns it only if all of it went through. The result of iconv
// must be exactly 0: -1 is an error, and a positive count means characters converted irreversibly.
// Failure gives an empty string, which the tests read as "no such code".
std::string Convert(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == 0 && inLeft == 0;
    iconv_close(cd);
    // iconv lowers outLeft by the bytes it wrote: 13 left of 16 means a character of 3 bytes.
    out.resize(out.size() - outLeft);
    return ok ? out : std::string();
}

// The lead byte goes first, as in text: 0xB0EA gives B0 EA.
std::string Bytes(uint16_t code)
{
    return { static_cast<char>(code >> 8), static_cast<char>(code & 0xFF) };
}

// Owns one OpenCC handle for the length of a test. Run passes the handle on unchecked, so ask Ok()
// first.
class OpenCC {
public:
    explicit OpenCC(const char* config)
        : m_od(opencc_open(config))
    {
    }
    ~OpenCC()
    {
        // opencc_open reports failure as -1 cast to the handle type, not as null, and that value
        // must not be closed.
        if (Ok())
            opencc_close(m_od);
    }
    bool Ok() const { return m_od != reinterpret_cast<opencc_t>(-1); }
    std::string Run(const std::string& utf8) const
    {
        // The library allocates the converted text and wants it back through its own free
        // function, so it is copied before that.
        char* out = opencc_convert_utf8(m_od, utf8.c_str(), utf8.size());
        std::string result = out ? out : "";
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    opencc_t m_od;
};

struct Pair {
    uint16_t big5;
    uint16_t gb;
    const char* traditional;
};

// Characters whose traditional and simplified forms map onto each other.
const Pair kPairs[] = {
    { 0xA4A4, 0xD6D0, "中" },
    { 0xB0EA, 0xB9FA, "國" },
    { 0xC5E9, 0xCCE5, "體" },
    { 0xC073, 0xC1FA, "龍" },
    { 0xB752, 0xB0AE, "愛" },
    { 0xBEC7, 0xD1A7, "學" },
    { 0xBBA1, 0xCBB5, "說" },
    { 0xA440, 0xD2BB, "一" },
    { 0xA140, 0xA1A1, "　" },
};

} // namespace

TEST_F(Big5GbTableTest, GeneratedTablesConvertKnownCharacters)
{
    SeedGenerated();
    CBig5GbTable table;
    // Both directions are checked, so a character belongs in kPairs only if its mapping is one to
    // one.
    for (const Pair& p : kPairs) {
        EXPECT_EQ(table.Big5ToGb(p.big5), p.gb) << p.traditional;
        EXPECT_EQ(table.GbToBig5(p.gb), p.big5) << p.traditional;
    }
    EXPECT_EQ(table.Big5ToGb(0xA4A1), 0xB3F3); // 丑 stays 丑, while GB's 丑 goes to 醜
    // Not a round trip: 0xA4A1 gives 0xB3F3, but 0xB3F3 gives 0xC1E0, because two BIG5 characters
    // share this GB code.
    EXPECT_EQ(table.GbToBig5(0xB3F3), 0xC1E0);
    EXPECT_EQ(table.Big5ToGb(0xC940), 0); // 乂 has no GB2312 code
}

TEST_F(Big5GbTableTest, GeneratedTablesAgreeWithIconvAndOpenCC)
{
    OpenCC toSimplified("t2s.json");
    OpenCC toTraditional("s2t.json");
    if (!toSimplified.Ok() || !toTraditional.Ok())
        GTEST_SKIP() << "OpenCC configurations missing";
    SeedGenerated();
    CBig5GbTable table;

    int mapped = 0;
    for (int lead = 0xA1; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            // BIG5 trail bytes lie in 0x40..0x7E and 0xA1..0xFE; the gap between them holds no
            // codes.
            if (trail > 0x7E && trail < 0xA1)
                continue;
            uint16_t big5 = static_cast<uint16_t>(lead << 8 | trail);
            std::string traditional = Convert("UTF-8", "CP950", Bytes(big5));
            uint16_t gb = table.Big5ToGb(big5);
            if (gb == 0) {
                // A zero entry is right unless both the simplified form and the character itself
                // have a two-byte GB2312 code. A cell CP950 doesn't define converts to an empty
                // string and passes here too.
                EXPECT_EQ(Convert("GB2312", "UTF-8", toSimplified.Run(traditional)).size() == 2
                        && Convert("GB2312", "UTF-8", traditional).size() == 2,
                    false)
                    << std::hex << big5;
                continue;
            }
            ++mapped;
            std::string simplified = Convert("UTF-8", "GB2312", Bytes(gb));
            ASSERT_FALSE(simplified.empty()) << std::hex << big5 << " gives no GB2312 code " << gb;
            // The table may simplify a character or keep it as it is; a third character is an
            // error.
            EXPECT_TRUE(simplified == toSimplified.Run(traditional) || simplified == traditional)
                << std::hex << big5 << " " << traditional << " -> " << simplified;
        }
    }
    // The zero branch passes for cells undefined on both sides, so this floor makes sure that
    // enough entries were really compared.
    EXPECT_GT(mapped, 7000); // the hanzi with a GB2312 form, and most symbols

    mapped = 0;
    for (int lead = 0xA1; lead <= 0xFE; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            uint16_t gb = static_cast<uint16_t>(lead << 8 | trail);
            uint16_t big5 = table.GbToBig5(gb);
            if (lead >= 0xAA && lead <= 0xAF) {
                EXPECT_EQ(big5, 0xA140); // these rows have no cells: the table's first entry
                continue;
            }
            std::string simplified = Convert("UTF-8", "GB2312", Bytes(gb));
            if (big5 == 0) {
                // Zero is accepted when the GB2312 cell is undefined or its character has no
                // two-byte CP950 code.
                EXPECT_TRUE(simplified.empty() || Convert("CP950", "UTF-8", simplified).size() != 2)
                    << std::hex << gb;
                continue;
            }
            ++mapped;
            std::string traditional = Convert("UTF-8", "CP950", Bytes(big5));
            EXPECT_TRUE(traditional == toTraditional.Run(simplified) || traditional == simplified)
                << std::hex << gb << " " << simplified << " -> " << traditional;
        }
    }
    EXPECT_GT(mapped, 6500); // BIG5 has no kana or Cyrillic
}

TEST_F(Big5GbTableTest, StringConversionKeepsAsciiAndUsesBothTrailRanges)
{
    SeedGenerated();
    CBig5GbTable table;
    // "AB國1中" with 一 (trail 0x40, cell 0) and 丑 (trail 0xA1, cell 63).
    char text[] = "AB\xB0\xEA"
                  "1\xA4\xA4\xA4\x40\xA4\xA1";
    table.Big5ToGbString(text);
    // The conversion works in place, two bytes for two, so the length stays the same. The literals
    // are split before the digit 1 because a hex escape would otherwise take it in as another hex
    // digit.
    EXPECT_STREQ(text,
        "AB\xB9\xFA"
        "1\xD6\xD0\xD2\xBB\xB3\xF3");

    char badTrail[] = "\xA4\x30x"; // replaced with its bad trail byte by the first entry
    table.Big5ToGbString(badTrail);
    // Both bytes of the bad pair are overwritten, and the x after them is read as a character of
    // its own.
    EXPECT_STREQ(badTrail, "\xA1\xA1x");

    char loneLead[] = "x\xA4"; // a lead byte at the end stays
    table.Big5ToGbString(loneLead);
    EXPECT_STREQ(loneLead, "x\xA4");

    // 乂 has no GB2312 code: keeping it is better than cutting the string at a zero pair.
    char noEquivalent[] = "\xC9\x40z";
    table.Big5ToGbString(noEquivalent);
    EXPECT_STREQ(noEquivalent, "\xC9\x40z");

    char empty[] = "";
    // These two calls have no expectation; they pass by returning.
    table.Big5ToGbString(empty);
    table.Big5ToGbString(nullptr);
}

TEST_F(Big5GbTableTest, CodesOutsideTheSetsGiveTheFallbacks)
{
    SeedGenerated();
    CBig5GbTable table;
    EXPECT_EQ(table.Big5ToGb(0x3F3F), 0xA1A1);
    EXPECT_EQ(table.Big5ToGb(0x41A4), 0xA1A1); // lead below 0xA1
    EXPECT_EQ(table.Big5ToGb(0xA43F), 0xA1A1); // trail below 0x40
    EXPECT_EQ(table.Big5ToGb(0xA4FF), 0xA1A1);
    EXPECT_EQ(table.Big5ToGb(0xA480), 0xA1A1); // between the trail ranges: the first entry
    // In this direction a lead or trail byte outside 0xA1..0xFE gives 0, not a first entry.
    EXPECT_EQ(table.GbToBig5(0xA0D0), 0);
    EXPECT_EQ(table.GbToBig5(0xD6A0), 0);
    EXPECT_EQ(table.GbToBig5(0xD6FF), 0);
    EXPECT_EQ(table.GbToBig5(0xABA5), table.GbToBig5(0xA1A1)); // rows 0xAA..0xAF read cell 0
}

TEST_F(Big5GbTableTest, MissingTablesLeaveEverythingUnconverted)
{
    CBig5GbTable table;
    EXPECT_EQ(table.Big5ToGb(0xA4A4), 0);
    // Without a table even a code outside the set gives 0, where a loaded one gives 0xA1A1.
    EXPECT_EQ(table.Big5ToGb(0x3F3F), 0);
    EXPECT_EQ(table.GbToBig5(0xD6D0), 0);
    char name[] = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9"; // a BIG5 face name stays as it is
    std::string before = name;
    table.Big5ToGbString(name);
    EXPECT_EQ(before, name);
    // Nothing retries by itself, but a later load finds files put there since.
    SeedGenerated();
    EXPECT_EQ(table.Big5ToGb(0xA4A4), 0);
    // The load functions return 1 on success and 0 when the file can't be read.
    EXPECT_EQ(table.LoadBig5ToGb(), 1);
    EXPECT_EQ(table.LoadGbToBig5(), 1);
    EXPECT_EQ(table.Big5ToGb(0xA4A4), 0xD6D0);
}

TEST_F(Big5GbTableTest, ShortTablesAreNeverReadPastTheirData)
{
    // One BIG5 entry and a half; one GB entry and a half.
    WriteFile("BIG52GB.DAT", { 0xA1, 0xA1, 0xD6 });
    WriteFile("GB2BIG5.DAT", { 0xA1, 0x40, 0xA1 });
    CBig5GbTable table;
    EXPECT_EQ(table.Big5ToGb(0xA140), 0xA1A1);
    // Entries are two bytes, high byte first. Entry 0 is A1 A1; entry 1 would need bytes 2 and 3,
    // and only byte 2 exists, so the fallback is given.
    EXPECT_EQ(table.Big5ToGb(0xA141), 0xA1A1); // beyond the data
    EXPECT_EQ(table.Big5ToGb(0xFEFE), 0xA1A1);
    EXPECT_EQ(table.GbToBig5(0xA1A1), 0xA140);
    EXPECT_EQ(table.GbToBig5(0xA1A2), 0);
    EXPECT_EQ(table.GbToBig5(0xFEFE), 0);
    char text[] = "\xA4\xA4\xA1\x40";
    table.Big5ToGbString(text);
    // In a string a code beyond the data stays as it was, though the lookups above give 0xA1A1 for
    // such codes; 0xA140 has an entry and is replaced.
    EXPECT_STREQ(text, "\xA4\xA4\xA1\xA1");

    WriteFile("BIG52GB.DAT", {});
    std::filesystem::remove(m_folder + "GB2BIG5.DAT");
    std::filesystem::create_directory(m_folder + "GB2BIG5.DAT"); // unreadable as a file
    CBig5GbTable empty;
    // An empty file still counts as a table, so the answer is the fallback 0xA1A1 and not the 0 of
    // a missing file.
    EXPECT_EQ(empty.Big5ToGb(0xA140), 0xA1A1);
    EXPECT_EQ(empty.LoadGbToBig5(), 0);
    EXPECT_EQ(empty.GbToBig5(0xA1A1), 0);
}

TEST_F(Big5GbTableTest, SeedingKeepsFilesAlreadyThereAndTheGlobalLoadsThem)
{
    WriteFile("GB2BIG5.DAT", { 0xA4, 0xA4 });
    SeedGenerated();
    EXPECT_EQ(std::filesystem::file_size(m_folder + "GB2BIG5.DAT"), 2u);
    EXPECT_EQ(std::filesystem::file_size(m_folder + "BIG52GB.DAT"),
        std::filesystem::file_size(CBig5GbTable::BuiltTableFolder() + "BIG52GB.DAT"));

    CreateBig5GbTable();
    ASSERT_NE(g_Big5GbTable, nullptr);
    // The generated table gives 0xA140 here, so 0xA4A4 shows that the file already in the folder
    // was loaded.
    EXPECT_EQ(g_Big5GbTable->GbToBig5(0xA1A1), 0xA4A4);
    EXPECT_EQ(g_Big5GbTable->Big5ToGb(0xA4A4), 0xD6D0);
    DestroyBig5GbTable();
    EXPECT_EQ(g_Big5GbTable, nullptr);
}
