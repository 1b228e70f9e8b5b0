/*
 * Checks the outline font files and the list that mounts them, from raw bytes to decoded points.
 * Helpers turn short point lists into glyph records, pack those into font files in memory and
 * write them to disk. The fixture lays out folders and an ini that names them, after which a test
 * calls MountFonts and asks for names and outlines by slot, mount, font and code. Mounting depends
 * on global state: the ini, and the system language that picks which stored name is shown. Damaged
 * files are built by cutting or patching good ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/Geometry.h"
#include "model/OutlinePath.h"
#include "platform/ByteIO.h"
#include "platform/FileStream.h"
#include "text/CftFontList.h"
#include "text/GlyphCodec.h"
#include "text/TextFixtures.h"

namespace {

using Points = std::vector<OutlinePoint>;

// Encodes the points the way a font file stores them. The returned bytes begin with the record's
// own length, so they can go into a file unchanged.
std::vector<uint8_t> PackedGlyph(const Points& points)
{
    COutlinePath path;
    for (const OutlinePoint& p : points)
        path.AddPoint(p);
    path.AddEnd();
    CGlyphCodec codec;
    MemoryHandle record;
    // EXPECT rather than ASSERT, because a fatal check can only return from a void function.
    EXPECT_GT(codec.EncodeOutline(path, record), 0u);
    return std::vector<uint8_t>(record->Data(), record->Data() + record->Size());
}

// Stops at the end mark as well as at Count(), so the mark added by AddEnd never has to appear in
// an expected list. ApplyMatrix is not called: offsets and matrices must already be in the
// coordinates.
Points RecordsOf(const COutlinePath& path)
{
    Points out;
    for (int32_t i = 0; i < path.Count() && path.Points()[i].flag != OF_END; ++i)
        out.push_back(path.Points()[i]);
    return out;
}

// Takes a raw pointer so that a missing outline is reported with its label instead of being
// dereferenced. A fatal failure leaves only this helper; the calling test goes on.
void ExpectPoints(const COutlinePath* path, const Points& expected, const char* what)
{
    ASSERT_TRUE(path) << what;
    const Points actual = RecordsOf(*path);
    // The sizes must agree before the loop, which indexes both lists by the same i.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        // Exact comparison works because the test coordinates, offsets and scale are whole numbers
        // that a float holds without rounding.
        EXPECT_EQ(actual[i].x, expected[i].x) << what << " " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << what << " " << i;
        EXPECT_EQ(actual[i].flag, expected[i].flag) << what << " " << i;
    }
}

Points Moved(const Points& points, float dx, float dy)
{
    Points out = points;
    for (OutlinePoint& p : out) {
        p.x += dx;
        p.y += dy;
    }
    return out;
}

// In each shape the last point repeats the first, with 0x11 on the opening point and 0x41 on the
// closing one.
const Points kBox
    = { { 100, 100, 0x11 }, { 900, 100, 1 }, { 900, 900, 1 }, { 100, 900, 1 }, { 100, 100, 0x41 } };
const Points kTriangle = { { 100, 900, 0x11 }, { 512, 100, 1 }, { 924, 900, 1 }, { 100, 900, 0x41 } };
const Points kBar = { { 0, 400, 0x11 }, { 1000, 400, 1 }, { 1000, 600, 1 }, { 0, 600, 1 }, { 0, 400, 0x41 } };

// A GB2312 font of rows 0xB0-0xF7 and columns 0xA1-0xFE.
CftHeader GbHeader(const char* chinese, const char* english, int16_t xOffset = 0)
{
    CftHeader header;
    header.langId = 0x804;
    header.chineseName = chinese;
    header.englishName = english;
    // The header carries this name already scrambled; the writer stores it as given and readers
    // need RestoreCftName.
    header.thirdName = ScrambleCftName("Third");
    header.firstRow = 0xB0;
    header.lastRow = 0xF7;
    header.firstColumn = 0xA1;
    header.lastColumn = 0xFE;
    header.xOffset = xOffset;
    return header;
}

// Gives codes in three states: 0xB0A1 and 0xB1A1 have glyphs, 0xB0A2 is marked missing, and the
// rest, such as 0xB0A3, are never written.
std::vector<uint8_t> GbFont(const char* chinese, const char* english, int16_t xOffset = 0)
{
    CCftFileWriter writer(GbHeader(chinese, english, xOffset));
    writer.AddGlyph(0xB0A1, PackedGlyph(kBox).data(), PackedGlyph(kBox).size());
    writer.AddGlyph(0xB1A1, PackedGlyph(kTriangle).data(), PackedGlyph(kTriangle).size());
    writer.MarkMissing(0xB0A2);
    return writer.Bytes();
}

// A version 5.4 font: "QV", its one name at 16, resolution, ranges and offsets at 48, the index
// at 80, and records in the older glyph format.
std::vector<uint8_t> OldFont(const char* name, int16_t yOffset)
{
    ByteWriter w;
    w.Append("QV", 2);
    w.Zeros(14);
    w.FixedString(name, 32);
    w.U16(1024);
    for (uint8_t b : { 0xB0, 0xB1, 0xA1, 0xA2 })
        w.U8(b);
    w.I16(0);
    w.I16(yOffset);
    // The fields end at byte 58, so this pads 22 zeros to start the index at 80.
    w.Zeros(80 - w.Size());
    const size_t index = w.Size();
    // Two rows by two columns make four entries of four bytes, which puts the record at offset 96.
    w.Zeros(4 * 4);
    // Code 0xB1A2, index position 3: a bar in the older record format.
    const std::vector<uint8_t> body = { 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1, 0, 5, 0, 0x11,
        0x21, 0x15, 0x21, 0x35, 0x90, 0x01, 0xE8, 0x03, 200, 0x18, 0xFC, 200 };
    const uint32_t offset = static_cast<uint32_t>(w.Size());
    // The length counts its own four bytes: 25 bytes of body give 29.
    w.U32(static_cast<uint32_t>(body.size() + 4));
    w.Append(body);
    // Position 3 is (0xB1 - 0xB0) * 2 + (0xA2 - 0xA1), so its entry lies 12 bytes into the index.
    // The key depends on the position, so both must change together.
    w.PatchU32(index + 12, offset ^ CftIndexKey(3));
    return w.Take();
}

// Replaces any earlier file at the path. The temporary stream closes at the end of the statement,
// so the bytes can be read as soon as this returns.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sets the global system language for a scope and puts the former value back. Nested scopes unwind
// in reverse order, so each restores what it found.
class SystemLangId {
public:
    explicit SystemLangId(uint16_t id)
        : m_saved(g_SystemLangId)
    {
        g_SystemLangId = id;
    }
    ~SystemLangId() { g_SystemLangId = m_saved; }

private:
    uint16_t m_saved;
};

// Slot 1 (GB2312) has three mounts, the second without a path; slot 2 mounts one older font.
class CftFontListTest : public ::testing::Test {
protected:
    // Font ids follow the file names: A.cft is 0, b.CFT 1, cut.cft 2 and short.cft 3, while
    // notes.txt gets none. Adding a file here can shift the ids the tests use.
    void SetUp() override
    {
        m_gb = m_folders.Home() + "MOUNT/GB/";
        WriteFile(m_gb + "b.CFT", GbFont("Song B", "Song B en"));
        WriteFile(m_gb + "A.cft", GbFont("Kai A", "Kai A en", 10));
        WriteFile(m_gb + "notes.txt", { 1, 2, 3 });
        std::vector<uint8_t> cut = GbFont("Cut", "Cut");
        cut.resize(144 + 100); // the index runs past the end
        WriteFile(m_gb + "cut.cft", cut);
        WriteFile(m_gb + "short.cft", std::vector<uint8_t>(100, 0));
        // A sound font, so that searching this folder by mistake would show up as an extra mount.
        WriteFile(m_folders.Home() + "MOUNT/never/x.cft", GbFont("Never", "Never"));
        WriteFile(m_folders.Home() + "MOUNT/OLD/old.cft", OldFont("Old one", -5));
        m_folders.WriteIni("[LANGUAGE1]\nID=134\nNAME=Chinese\n"
                           "[Language1]\nMounts=3\nMountPath0=C:\\MOUNT\\GB\nMountPath1=\n"
                           "MountPath2=MOUNT\\never\\\n"
                           "[Language2]\nMounts=1\nMountPath0="
            + m_folders.Home() + "MOUNT/OLD\n");
    }

    ProgramIniFolders m_folders;
    std::string m_gb;
};

} // namespace

// Reads fields at fixed offsets from the raw bytes first, so a mistake shared by writer and parser
// cannot cancel out.
TEST(CftFontFile, HeaderAndIndexFollowTheLayout)
{
    CCftFileWriter writer(GbHeader("Chinese name", "English name", -3));
    const std::vector<uint8_t> box = PackedGlyph(kBox);
    ASSERT_TRUE(writer.AddGlyph(0xB1A1, box.data(), box.size()));
    EXPECT_FALSE(writer.AddGlyph(0xA1A1, box.data(), box.size()));
    EXPECT_FALSE(writer.MarkMissing(0x0041));
    const std::vector<uint8_t> file = writer.Bytes();
    // 72 rows by 94 columns give 6768 entries, so the first record starts at 144 + 27072 = 27216.
    const uint32_t entries = (0xF7 - 0xB0 + 1) * (0xFE - 0xA1 + 1);
    ASSERT_EQ(file.size(), 144 + 4 * entries + box.size());

    // The explicit length of 6 brings the two zero bytes into the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 6), std::string("QCFT\0\0", 6));
    EXPECT_EQ(LoadU16(file.data() + 6), 0x804);
    EXPECT_EQ(LoadF32(file.data() + 8), 6.0f);
    EXPECT_EQ(LoadU32(file.data() + 12), 144u);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 16), "Chinese name");
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 48), "English name");
    EXPECT_EQ(RestoreCftName(reinterpret_cast<const char*>(file.data() + 80)), "Third");
    EXPECT_NE(std::string(reinterpret_cast<const char*>(file.data() + 80)), "Third");
    EXPECT_EQ(LoadU32(file.data() + 112), 144u);
    EXPECT_EQ(LoadU16(file.data() + 116), 1024);
    EXPECT_EQ(file[118], 0xB0);
    EXPECT_EQ(file[119], 0xF7);
    EXPECT_EQ(file[120], 0xA1);
    EXPECT_EQ(file[121], 0xFE);
    EXPECT_EQ(static_cast<int16_t>(LoadU16(file.data() + 122)), -3);
    EXPECT_EQ(LoadU16(file.data() + 124), 0);
    for (size_t i = 126; i < 144; ++i)
        EXPECT_EQ(file[i], 0) << i;
    // Code 0xB1A1 is index position 94; its entry is the record's offset under the key.
    EXPECT_EQ(LoadU32(file.data() + 144), 0u);
    // An unwritten code has a plain zero entry, while a used one is XORed with the key for its
    // position and must be decoded before use.
    const uint32_t offset = LoadU32(file.data() + 144 + 4 * 94) ^ CftIndexKey(94);
    EXPECT_EQ(offset, 144 + 4 * entries);
    EXPECT_EQ(LoadU32(file.data() + offset), box.size());

    CftHeader back;
    ASSERT_TRUE(ParseCftHeader(file.data(), file.size(), back));
    EXPECT_EQ(back.IndexPosition(0xB0A1), 0);
    EXPECT_EQ(back.IndexPosition(0xB1A1), 94);
    EXPECT_EQ(back.IndexPosition(0xA1A1), -1);
    EXPECT_EQ(back.IndexPosition(0x0041), -1);
    // The last code is at 71 * 94 + 93 = 6767, the end of the index.
    EXPECT_EQ(back.IndexPosition(0xF7FE), static_cast<int>(entries) - 1);
    // One byte less than the 144-byte header is refused.
    EXPECT_FALSE(ParseCftHeader(file.data(), 143, back));

    // A name that fills its whole field is cut to end within it.
    std::vector<uint8_t> unended(file.begin(), file.begin() + 144);
    std::fill(unended.begin() + 48, unended.begin() + 80, 'E');
    ASSERT_TRUE(ParseCftHeader(unended.data(), unended.size(), back));
    EXPECT_EQ(back.englishName, std::string(31, 'E'));
    EXPECT_EQ(back.thirdName, reinterpret_cast<const char*>(file.data() + 80));
}

TEST_F(CftFontListTest, MountsTheFontsOfEachMountInNameOrder)
{
    SystemLangId english(0x409);
    CCftFontList list;
    ASSERT_EQ(list.MountFonts(), 1);
    const CFontCatalog& catalog = list.GetCatalog();
    // Mount 1 has no path, so mount 2 is never searched; damaged files keep their places.
    EXPECT_EQ(catalog.GetGroupCount(1), 1);
    // The match on the extension ignores case, since b.CFT counts too.
    ASSERT_EQ(catalog.GetFontCount(1, 0), 4);
    std::string name;
    EXPECT_TRUE(catalog.GetFontName(1, 0, 0, name));
    EXPECT_EQ(name, "Kai A en");
    EXPECT_TRUE(catalog.GetFileName(1, 0, 0, name));
    EXPECT_EQ(name, m_gb + "A.cft");
    EXPECT_TRUE(catalog.GetFontName(1, 0, 1, name));
    EXPECT_EQ(name, "Song B en");
    // 100 bytes cannot hold a header, so the file name stands in for the font's name.
    EXPECT_TRUE(catalog.GetFontName(1, 0, 3, name));
    EXPECT_EQ(name, "short.cft");
    EXPECT_TRUE(catalog.GetFontName(2, 0, 0, name));
    EXPECT_EQ(name, "Old one");

    // Names are chosen while mounting, so the list is mounted again after the language changes.
    // The older font has a single name and shows it under both.
    SystemLangId chinese(0x804);
    list.MountFonts();
    EXPECT_TRUE(catalog.GetFontName(1, 0, 1, name));
    EXPECT_EQ(name, "Song B");
    EXPECT_TRUE(catalog.GetFontName(2, 0, 0, name));
    EXPECT_EQ(name, "Old one");

    list.ReadHeaderOfFont(1, 0, 1, name);
    EXPECT_EQ(RestoreCftName(name), "Third");
    list.ReadHeaderOfFont(2, 0, 0, name); // an older file has no stored third name
    EXPECT_EQ(name, "");
    // Left unset on purpose: the empty string must come from the call, even though font 9 does not
    // exist.
    char buffer[4];
    list.ReadHeaderOfFont(1, 0, 9, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
}

TEST_F(CftFontListTest, DeliversTheGlyphsItHolds)
{
    CCftFontList list;
    list.MountFonts();
    // Font 1 has no offsets, font 0 moves every glyph 10 units right.
    ExpectPoints(list.GetGlyphOutline(1, 0, 1, 0xB0A1, nullptr).get(), kBox, "box");
    ExpectPoints(list.GetGlyphOutline(1, 0, 1, 0xB1A1, nullptr).get(), kTriangle, "triangle");
    ExpectPoints(list.GetGlyphOutline(1, 0, 0, 0xB0A1, nullptr).get(), Moved(kBox, 10, 0), "offset");
    // The font's offset comes before the caller's matrix.
    const CMatrix scale(2, 0, 0, 2, 0, 0);
    ExpectPoints(list.GetGlyphOutline(1, 0, 0, 0xB1A1, &scale).get(),
        { { 220, 1800, 0x11 }, { 1044, 200, 1 }, { 1868, 1800, 1 }, { 220, 1800, 0x41 } }, "matrix");
    // The older font: its own version and y offset, asked for between the others.
    ExpectPoints(list.GetGlyphOutline(2, 0, 0, 0xB1A2, nullptr).get(), Moved(kBar, 0, -5), "old");
    // Repeats an earlier request to show that the older font's version and offset do not carry
    // over.
    ExpectPoints(list.GetGlyphOutline(1, 0, 0, 0xB0A1, nullptr).get(), Moved(kBox, 10, 0), "offset again");

    EXPECT_FALSE(list.GetGlyphOutline(1, 0, 1, 0xB0A2, nullptr)); // no glyph at that code
    EXPECT_FALSE(list.GetGlyphOutline(1, 0, 1, 0xB0A3, nullptr)); // not written
    EXPECT_FALSE(list.GetGlyphOutline(1, 0, 1, 0xA1A1, nullptr)); // outside the rows
    EXPECT_FALSE(list.GetGlyphOutline(1, 0, 1, 0x0041, nullptr));
    // Id 2 is cut.cft, which keeps its place in the catalog but delivers no glyph.
    EXPECT_FALSE(list.GetGlyphOutline(1, 0, 2, 0xB0A1, nullptr)); // no such font
    EXPECT_FALSE(list.GetGlyphOutline(1, 1, 0, 0xB0A1, nullptr)); // no such mount
    EXPECT_FALSE(list.GetGlyphOutline(30, 0, 0, 0xB0A1, nullptr));
    EXPECT_FALSE(list.GetGlyphOutline(-1, 0, 0, 0xB0A1, nullptr));

    // Zero stands for no glyph, and equally for a file that cannot be opened.
    EXPECT_EQ(CCftFontList::GetGlyphOffset(m_gb + "b.CFT", 0xB0A2), 0u);
    EXPECT_EQ(CCftFontList::GetGlyphOffset(m_gb + "missing.cft", 0xB0A1), 0u);
    EXPECT_NE(CCftFontList::GetGlyphOffset(m_gb + "b.CFT", 0xB0A1), 0u);
}

// The list is mounted once and the file rewritten beneath it, so each request has to read the
// glyph from disk again.
TEST_F(CftFontListTest, DamagedGlyphEntriesAndRecordsGiveNoOutline)
{
    CCftFontList list;
    list.MountFonts();
    const std::string file = m_gb + "b.CFT";
    std::vector<uint8_t> good;
    ASSERT_TRUE(ReadWholeFile(file, good));
    const uint32_t entry = 144;
    const uint32_t offset = LoadU32(good.data() + entry) ^ CftIndexKey(0);

    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // The second case leaves two bytes where a four-byte length should be; the last one keeps the
    // length and spoils only what follows it.
    const Damage damages[] = {
        { "entry past the end", entry, static_cast<uint32_t>(good.size() + 100) ^ CftIndexKey(0) },
        { "entry at the last bytes", entry, static_cast<uint32_t>(good.size() - 2) ^ CftIndexKey(0) },
        { "zero length", offset, 0 },
        { "record body overwritten", offset + 4, 0xFFFFFFFF },
    };
    for (const Damage& d : damages) {
        // Starts from the good bytes each time, so every case carries one kind of damage.
        std::vector<uint8_t> bytes = good;
        StoreU32(bytes.data() + d.at, d.value);
        WriteFile(file, bytes);
        EXPECT_FALSE(list.GetGlyphOutline(1, 0, 1, 0xB0A1, nullptr)) << d.what;
    }

    // A length far beyond the file reads only what the file holds.
    std::vector<uint8_t> bytes = good;
    StoreU32(bytes.data() + offset, 0xFFFFFFF0u);
    WriteFile(file, bytes);
    ExpectPoints(list.GetGlyphOutline(1, 0, 1, 0xB0A1, nullptr).get(), kBox, "long length");
}

TEST_F(CftFontListTest, DamagedFileKeepsTheIdsOfTheFilesAfterIt)
{
    // Three fonts in one folder; the middle one is good, then damaged in each way.
    const std::string folder = m_folders.Home() + "MOUNT/THREE/";
    m_folders.WriteIni("[Language1]\nMounts=1\nMountPath0=" + folder + "\n");
    WriteFile(folder + "1.cft", GbFont("One", "One"));
    WriteFile(folder + "3.cft", GbFont("Three", "Three", 10));
    std::vector<uint8_t> cut = GbFont("Two", "Two");
    // Leaves 25 of the 6768 entries. Position 0 is among them, but the record it points to is cut
    // away.
    cut.resize(144 + 100);
    struct Case {
        const char* what;
        std::vector<uint8_t> second;
        bool delivers;
    };
    const Case cases[] = {
        { "good", GbFont("Two", "Two"), true },
        { "index past the end", cut, false },
        { "shorter than a header", std::vector<uint8_t>(100, 0), false },
        { "empty", {}, false },
    };
    SystemLangId english(0x409);
    for (const Case& c : cases) {
        WriteFile(folder + "2.cft", c.second);
        // A new list for each case, so nothing mounted for the previous one can answer.
        CCftFontList list;
        list.MountFonts();
        ASSERT_EQ(list.GetCatalog().GetFontCount(1, 0), 3) << c.what;
        EXPECT_EQ(list.GetCatalog().FindFont(1, 0, "Three"), 2) << c.what;
        // Only the third font moves its box by 10, so matching points prove that id 2 really
        // reached that file.
        ExpectPoints(list.GetGlyphOutline(1, 0, 2, 0xB0A1, nullptr).get(), Moved(kBox, 10, 0), c.what);
        EXPECT_EQ(list.GetGlyphOutline(1, 0, 1, 0xB0A1, nullptr) != nullptr, c.delivers) << c.what;
    }
}
