/*
 * Checks the language table that is read from the program's ini file, together with the font lists
 * registered beside it. The fixture writes an ini file, loads it and registers three catalogs, and
 * the tests then ask for names, character sets, mounts, the rows of the font type choices and font
 * indexes. The rest is about the font table in a file: its bytes are compared with a table
 * computed by hand, read back into one block, and refused when sizes or offsets do not fit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/FileStream.h"
#include "text/Language.h"
#include "text/TextFixtures.h"

namespace {

// Slots 0-2 named, slot 3 without a name, slot 4 named after the gap; slot 1 has two mounts.
const char* const kLanguageIni = "[LANGUAGE0]\nID=0\nNAME=English\n"
                                 "[LANGUAGE1]\nID=134\nNAME=Chinese GB\n"
                                 "[Language1]\nMounts=2\nMountName0=Kai\nMountPath0=C:\\DURVEN\\MOUNT\\GB\n"
                                 "MountName1=Song\nTTFMountPath=/usr/share/fonts/gb\n"
                                 "[LANGUAGE2]\nID=136\nNAME=Chinese BIG5\n"
                                 "[LANGUAGE3]\nID=129\n"
                                 "[LANGUAGE4]\nID=128\nNAME=Late\n"
                                 "[LANGUAGE5]\nNAME=A name of more than nineteen characters\n";

std::unique_ptr<CFontEntry> Font(const std::string& name)
{
    return std::make_unique<CFontEntry>("", name);
}

// The fonts of three lists: Windows fonts for slots 0, 1 and 4; a TrueType file for slot 2;
// outline fonts in mounts 0 and 2 of slot 1 (mount 1 stays empty).
struct Catalogs {
    Catalogs()
    {
        // The arguments are slot, mount and font. The order of adding counts: Times comes second,
        // which gives it index 1 and the second record of its name block.
        win.AddFont(0, 0, Font("Arial"));
        win.AddFont(0, 0, Font("Times"));
        win.AddFont(1, 0, Font("SimSun"));
        win.AddFont(4, 0, Font("Late font"));
        ttf.AddFont(2, 0, std::make_unique<CFontEntry>("/fonts/ming.ttf", "Ming"));
        cft.AddFont(1, 0, std::make_unique<CFontEntry>("/mount/kai.cft", "Kai A"));
        cft.AddFont(1, 2, std::make_unique<CFontEntry>("/mount/hei.cft", "Hei B"));
    }
    CFontCatalog win, ttf, cft;
};

// Each name fills a 40-byte record and a zero record ends the block, so two names take 120 bytes
// and one takes 80.
std::vector<uint8_t> NameBlock(std::initializer_list<const char*> names)
{
    ByteWriter w;
    for (const char* name : names)
        w.FixedString(name, 40);
    w.Zeros(40);
    return w.Take();
}

// The font table of Catalogs written after six bytes of other data, computed by hand.
std::vector<uint8_t> ExpectedTable()
{
    ByteWriter w;
    w.Append("HEADER", 6);
    // The word holds the byte length of the entries, not their number: five entries of 14 bytes (4
    // + 1 + 1 + 4 + 4) give 70.
    w.U32(5 * 14);
    struct Entry {
        uint32_t size;
        uint8_t charset, type;
        uint32_t offset;
    };
    // Offsets count from the start of the file. The first block lies behind the 6 header bytes,
    // the word and the 70 entry bytes, at 80; each later one follows by the size before it: 80 +
    // 120 = 200, then 280, 360 and 440. Types are 0 for Windows fonts, 1 for TrueType and 2 plus
    // the mount number for mounts. The empty mount 1 and slot 4 behind the gap get no entry.
    for (const Entry& e : { Entry { 120, 0, 0, 80 }, Entry { 80, 134, 0, 200 }, Entry { 80, 134, 2, 280 },
             Entry { 80, 134, 4, 360 }, Entry { 80, 136, 1, 440 } }) {
        w.U32(e.size);
        w.U8(e.charset);
        w.U8(e.type);
        w.U32(40);
        w.U32(e.offset);
    }
    w.Append(NameBlock({ "Arial", "Times" }));
    w.Append(NameBlock({ "SimSun" }));
    w.Append(NameBlock({ "Kai A" }));
    w.Append(NameBlock({ "Hei B" }));
    w.Append(NameBlock({ "Ming" }));
    return w.Take();
}

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file has to exist before the language table is loaded from it.
        m_folders.WriteIni(kLanguageIni);
        m_language.LoadFromIni();
    }

    ProgramIniFolders m_folders;
    CLanguage m_language;
    Catalogs m_catalogs;
    // Declared after the catalogs because it points to them: members are destroyed in reverse
    // order, so this one goes first.
    RegisteredCatalogs m_registered { &m_catalogs.win, &m_catalogs.ttf, &m_catalogs.cft };
};

} // namespace

TEST_F(LanguageTest, SlotsComeFromTheIniAndCountUpToTheFirstGap)
{
    // Slot 3 has no name, so counting stops there although slots 4 and 5 were loaded.
    EXPECT_EQ(m_language.GetCount(), 3);
    std::string name;
    EXPECT_TRUE(m_language.GetName(1, name));
    EXPECT_EQ(name, "Chinese GB");
    EXPECT_FALSE(m_language.GetName(3, name));
    EXPECT_TRUE(m_language.GetName(4, name)); // loaded after the gap, not counted
    EXPECT_EQ(name, "Late");
    char buffer[kLanguageNameSize];
    // The name is cut to nineteen characters, ending after "than", with a terminating zero behind
    // them.
    EXPECT_TRUE(m_language.GetName(5, buffer));
    EXPECT_STREQ(buffer, "A name of more than");
    // A slot outside the table clears the buffer, so no name from an earlier call is left in it.
    EXPECT_FALSE(m_language.GetName(30, buffer));
    EXPECT_STREQ(buffer, "");

    EXPECT_EQ(m_language.GetCharset(0), 0);
    EXPECT_EQ(m_language.GetCharset(2), 136);
    // A slot without a name still keeps its character set.
    EXPECT_EQ(m_language.GetCharset(3), 129);
    EXPECT_EQ(m_language.GetCharset(5), kNoCharset); // no "ID"
    EXPECT_EQ(m_language.GetCharset(-1), kNoCharset);
    EXPECT_EQ(m_language.GetCharset(30), kNoCharset);
    EXPECT_EQ(m_language.GetLanguageIndex(134), 1);
    EXPECT_EQ(m_language.GetLanguageIndex(128), 4);
    // 0xFF finds the first slot without an ID; slots 0 to 4 all have one, so the answer is 5.
    EXPECT_EQ(m_language.GetLanguageIndex(0xFF), 5);
    EXPECT_EQ(m_language.GetLanguageIndex(222), -1);
}

TEST(Language, WithoutAnIniFileNoLanguageIsNamed)
{
    ProgramIniFolders folders;
    CLanguage language;
    std::string name;
    // Asks before anything was loaded: the fresh object must already answer as an empty table.
    EXPECT_FALSE(language.GetName(0, name));
    EXPECT_EQ(language.GetCharset(0), kNoCharset);
    language.LoadFromIni();
    EXPECT_EQ(language.GetCount(), 0);
    EXPECT_FALSE(language.GetName(0, name));
    // With no ini file no slot has a character set, so the search for 0xFF ends at slot 0.
    EXPECT_EQ(language.GetLanguageIndex(0xFF), 0);
    EXPECT_EQ(language.GetMountCount(0), 0);
    StringRows names, codes;
    language.FillFontTypeCombos(names, codes);
    EXPECT_TRUE(names.rows.empty());
}

TEST_F(LanguageTest, MountsAreNamedAndCodedByTheirSlot)
{
    // The mounts stand in the section spelled Language1 and the name in LANGUAGE1; both belong to
    // slot 1, so the case of a section name does not count.
    EXPECT_EQ(m_language.GetMountCount(1), 2);
    std::string text;
    // The code holds the character set in its low byte and the font type above it: 134 is 0x86 and
    // mount 0 has type 2, which gives 0x286.
    EXPECT_EQ(m_language.GetMountFontName(1, 0, text), 0x286);
    EXPECT_EQ(text, "Chinese GBKai Fonts");
    char buffer[12];
    // Twelve bytes take eleven characters and the zero, so the text is cut after the S of Song,
    // while the returned code stays whole.
    EXPECT_EQ(m_language.GetMountFontName(1, 1, buffer, sizeof buffer), 134 | 3 << 8);
    EXPECT_STREQ(buffer, "Chinese GBS");
    EXPECT_EQ(m_language.GetMountPath(1, 0, text), 0x286);
    EXPECT_EQ(text, "C:\\DURVEN\\MOUNT\\GB");
    EXPECT_EQ(m_language.GetTtfMountPath(1, text), 134 | 1 << 8);
    EXPECT_EQ(text, "/usr/share/fonts/gb");
    // Slot 0 names no TrueType folder: the code is still returned, and the text, which held the
    // path of slot 1, is emptied.
    EXPECT_EQ(m_language.GetTtfMountPath(0, text), 0 | 1 << 8);
    EXPECT_EQ(text, "");

    // The drive letter is dropped, backslashes become slashes, and the rest is placed under the
    // home folder with a slash at its end. An absolute path gains only the closing slash, and an
    // empty one stays empty.
    EXPECT_EQ(MapSettingsFolder("C:\\DURVEN\\MOUNT\\GB"), m_folders.Home() + "DURVEN/MOUNT/GB/");
    EXPECT_EQ(MapSettingsFolder("fonts"), m_folders.Home() + "fonts/");
    EXPECT_EQ(MapSettingsFolder("/usr/share/fonts/gb"), "/usr/share/fonts/gb/");
    EXPECT_EQ(MapSettingsFolder(""), "");
}

TEST_F(LanguageTest, FontTypeChoicesListTheNamedLanguagesInOrder)
{
    StringRows names, codes;
    m_language.FillFontTypeCombos(names, codes);
    // Mount 1 of slot 1 holds no font and is still offered; slot 4 lies after the gap.
    EXPECT_EQ(names.rows,
        (std::vector<std::string> { "EnglishWin Fonts", "Chinese GBWin Fonts", "Chinese GBKai Fonts",
            "Chinese GBSong Fonts", "Chinese BIG5TTF Fonts" }));
    // The same codes as decimal text: 646 is 134 + 2 * 256, 902 is 134 + 3 * 256 and 392 is 136 +
    // 1 * 256.
    EXPECT_EQ(codes.rows, (std::vector<std::string> { "0", "134", "646", "902", "392" }));

    StringRows lists, listCodes;
    m_language.FillFontTypeLists(lists, listCodes);
    EXPECT_EQ(lists.rows, names.rows);

    StringRows rows;
    m_language.FillFontTypeListOfCharset(134, rows);
    ASSERT_EQ(rows.rows.size(), 3u);
    // The label is padded to 40 characters (19 + 21 here, 20 + 20 below) before the character set
    // and the font type are added.
    EXPECT_EQ(rows.rows[0], "Chinese GBWin Fonts" + std::string(21, ' ') + " -[134,0]");
    EXPECT_EQ(rows.rows[2], "Chinese GBSong Fonts" + std::string(20, ' ') + " -[134,3]");
    StringRows none;
    m_language.FillFontTypeListOfCharset(222, none);
    EXPECT_TRUE(none.rows.empty());
}

TEST_F(LanguageTest, FontIndexesAreFoundInTheGroupOfTheFontType)
{
    EXPECT_EQ(m_language.FindFontIndexOfLanguage(0, 0, "Times"), 1);
    EXPECT_EQ(m_language.FindFontIndexOfLanguage(2, 1, "Ming"), 0);
    EXPECT_EQ(m_language.FindFontIndexOfLanguage(1, 4, "Hei B"), 0);
    // Type 2 is mount 0, which holds only Kai A; Hei B lies in mount 2 and is found under type 4.
    EXPECT_EQ(m_language.FindFontIndexOfLanguage(1, 2, "Hei B"), -1);
    // Names are compared with their case.
    EXPECT_EQ(m_language.FindFontIndexOfLanguage(0, 0, "times"), -1);
    EXPECT_EQ(m_language.FindFontIndexOfLanguage(-1, 0, "Times"), -1);
}

TEST_F(LanguageTest, FontTableMatchesTheHandComputedBytesAndReadsBack)
{
    MemoryFile file;
    // Starts the table at position 6 rather than 0, so that offsets counted from the table instead
    // of the file would show up.
    file.Write("HEADER", 6);
    ASSERT_EQ(m_language.WriteToFile(file), 1);
    EXPECT_EQ(file.Position(), file.Length());
    const std::vector<uint8_t> expected = ExpectedTable();
    EXPECT_EQ(file.Bytes(), expected);

    // Read back, the name blocks follow the entries and the offsets count from the block.
    MemoryFile in(expected);
    in.Seek(6);
    MemoryHandle block = CLanguage::ReadFromFile(in);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->Size(), 4u + 70 + 440);
    const uint8_t* data = block->Data();
    EXPECT_EQ(LoadU32(data), 70u);
    // Each file offset less the six header bytes: 80 becomes 74, 200 becomes 194, and so on.
    const uint32_t offsets[] = { 74, 194, 274, 354, 434 };
    for (int i = 0; i < 5; ++i) {
        // The first ten bytes of an entry are kept as they were in the file; only the offset in
        // the last four is rewritten.
        EXPECT_EQ(std::memcmp(data + 4 + 14 * i, expected.data() + 10 + 14 * i, 10), 0) << i;
        EXPECT_EQ(LoadU32(data + 4 + 14 * i + 10), offsets[i]) << i;
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(data + 74 + 40), "Times");
    EXPECT_STREQ(reinterpret_cast<const char*>(data + 434), "Ming");
    EXPECT_EQ(std::memcmp(data + 74, expected.data() + 80, 440), 0);
}

TEST_F(LanguageTest, AnEmptyFontTableIsOneZeroWord)
{
    // With null catalogs no group holds a font, so no entries are written.
    RegisteredCatalogs none(nullptr, nullptr, nullptr);
    MemoryFile file;
    ASSERT_EQ(m_language.WriteToFile(file), 1);
    EXPECT_EQ(file.Bytes(), (std::vector<uint8_t> { 0, 0, 0, 0 }));
    MemoryFile in(std::vector<uint8_t> { 0, 0, 0, 0, 9, 9 });
    EXPECT_FALSE(CLanguage::ReadFromFile(in));
    // The zero word is consumed although no block is returned, so the caller's next read starts at
    // the bytes behind it.
    EXPECT_EQ(in.Position(), 4u);
}

TEST_F(LanguageTest, DamagedFontTablesAreRefused)
{
    const std::vector<uint8_t> good = ExpectedTable();
    // Offsets into the file: T at 6, the first entry at 10 (size, set, type, width, offset).
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
        size_t cut;
    };
    // A size of 0xFFFFFFF0 added to the offset 80 wraps to 64 in 32 bits, which would seem to lie
    // inside the file. 100 is refused because it is not a multiple of the 40-byte record. In the
    // last two cases the cut falls among the names (300) and among the entries (40).
    const Damage damages[] = {
        { "T not a whole number of entries", 6, 71, 0 },
        { "T beyond the file", 6, 14 * 100, 0 },
        { "name block beyond the file", 20, 1000, 0 },
        { "name block size beyond the file", 10, 0xFFFFFFF0u, 0 },
        { "name block smaller than one record", 10, 0, 0 },
        { "name block of part records", 10, 100, 0 },
        { "record width zero", 16, 0, 0 },
        { "file cut inside the names", 0, 0, 300 },
        { "file cut inside the entries", 0, 0, 40 },
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = good;
        // A cut other than zero shortens the file; otherwise one word is overwritten, and a row
        // uses only the fields of its own kind.
        if (d.cut)
            bytes.resize(d.cut);
        else
            StoreU32(bytes.data() + d.at, d.value);
        MemoryFile in(bytes);
        in.Seek(6);
        EXPECT_FALSE(CLanguage::ReadFromFile(in)) << d.what;
    }
}

TEST_F(LanguageTest, NameRecordsReadBackWithATerminatingZero)
{
    std::vector<uint8_t> bytes = ExpectedTable();
    // Without its zero the first name would run on into "Times".
    std::memset(bytes.data() + 80, 'A', 40); // "Arial" without room for its NUL
    MemoryFile in(bytes);
    in.Seek(6);
    MemoryHandle block = CLanguage::ReadFromFile(in);
    ASSERT_TRUE(block);
    // The last byte of the record is replaced by a zero, which leaves 39 of the 40 letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->Data()) + 74), std::string(39, 'A'));
}
