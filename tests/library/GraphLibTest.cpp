/*
 * Exercises CGraphLib against real files: libraries are written, edited, reopened and compared
 * down to single bytes and outline points. Small helpers turn point lists into outlines and back,
 * and append little-endian fields to a byte vector, so that a test can state a whole expected file
 * by itself. The fixture gives each test an empty folder of its own, and most tests start from the
 * two-kind library that MakeLibrary writes there. Libraries in the older layout are assembled by
 * hand from offsets worked out below, since CGraphLib reads that layout but refuses to write it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/GraphLib.h"
#include "model/Geometry.h"
#include "model/OutlinePath.h"
#include "platform/IniFile.h"
#include "platform/MovableMemory.h"
#include "platform/SettingsFixture.h"
#include "text/GlyphCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Points = std::vector<OutlinePoint>;

// Width and height differ (400 by 300), so swapped axes would show up in a comparison. The closing
// point repeats the starting point, as a full record of its own.
const Points kSquare = { { 0, 0, OF_MOVE }, { 400, 0, OF_ONCURVE }, { 400, 300, OF_ONCURVE },
    { 0, 300, OF_ONCURVE }, { 0, 0, OF_CLOSE_POINT } };
// The two control points before the closing point make the last stretch a curve, so a round trip
// covers curve records as well as straight lines.
const Points kArrow = { { 10, 10, OF_MOVE }, { 500, 250, OF_ONCURVE }, { 10, 490, OF_ONCURVE },
    { 100, 300, OF_CONTROL }, { 100, 200, OF_CONTROL }, { 10, 10, OF_CLOSE_POINT } };

// Points go in with their flags untouched, and the end marker is added here, so the lists above
// must not carry one themselves.
std::unique_ptr<COutlinePath> MakePath(const Points& points)
{
    auto path = std::make_unique<COutlinePath>();
    for (const OutlinePoint& p : points)
        path->AddPoint(p);
    path->AddEnd();
    return path;
}

// Stops at the end marker or at the point count, whichever comes first, and leaves the marker out.
// The result can therefore be compared directly with lists such as kSquare.
Points RecordsOf(const COutlinePath& path)
{
    Points out;
    for (int32_t i = 0; i < path.Count() && path.Points()[i].flag != OF_END; ++i)
        out.push_back(path.Points()[i]);
    return out;
}

// The size check is fatal and leaves this function before the loop, which could otherwise index
// past the shorter list. It does not end the calling test, which goes on after the failure is
// recorded. The index is printed with each mismatch.
void ExpectSamePoints(const Points& got, const Points& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].flag, want[i].flag) << i;
    }
}

// Runs the program's own codec, so a layout test built on this checks where the records lie in the
// file, not how an outline is packed inside one.
Bytes Encode(const Points& points)
{
    CGlyphCodec codec;
    MemoryHandle record;
    const uint32_t size = codec.EncodeOutline(*MakePath(points), record);
    EXPECT_GT(size, 0u);
    return Bytes(record->Data(), record->Data() + size);
}

// Little-endian helpers of the test's own, independent of the program's.
void PutU32(Bytes& b, size_t at, uint32_t v)
{
    // Lowest byte first: 218 is stored as DA 00 00 00. The four bytes must already exist, which is
    // why AddU32 grows the vector before calling this, and why offsets can be patched into a table
    // laid down earlier.
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void AddU32(Bytes& b, uint32_t v)
{
    b.resize(b.size() + 4);
    PutU32(b, b.size() - 4, v);
}
void AddU16(Bytes& b, uint16_t v)
{
    b.resize(b.size() + 2);
    PutU16(b, b.size() - 2, v);
}
void AddName(Bytes& b, const std::string& name, size_t field)
{
    const size_t at = b.size();
    b.resize(at + field, 0);
    // At most field - 1 bytes are copied into the zeroed field, so a zero terminator remains even
    // when the name is too long.
    std::memcpy(b.data() + at, name.data(), std::min(name.size(), field - 1));
}

class GraphLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Suite and test name go into the folder name, so tests do not share files. Removing the
        // folder first clears what an interrupted earlier run may have left behind.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = ::testing::TempDir() + "graphlib-" + info->test_suite_name() + "-" + info->name() + "/";
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string PathOf(const std::string& name) const { return m_folder + name; }
    static Bytes ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // The stream-buffer iterators deliver raw bytes without skipping white space, and binary
        // mode prevents newline translation. A file that cannot be opened gives an empty vector.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteFile(const std::string& path, const Bytes& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The first name goes to CName and the second to EName, the one that later appears as the
    // kind's Name. Only the characters are copied, without a terminator, so both names must be
    // shorter than the record's arrays, and the bytes after them stay as the record was
    // constructed.
    static GraphKindRecord KindNamed(const std::string& chinese, const std::string& english)
    {
        GraphKindRecord record;
        std::memcpy(record.CName.data(), chinese.data(), chinese.size());
        std::memcpy(record.EName.data(), english.data(), english.size());
        return record;
    }

    // A library of two kinds: "Arrows" holding the square and the arrow, "Frames" the arrow.
    std::string MakeLibrary()
    {
        // The order of the calls fixes the file layout: the second symbol of kind 0 is appended
        // after kind 1 exists, so it lands at the end of the file, behind the other kind's block.
        // The layout test depends on exactly this order. The checks are EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        const std::string path = PathOf("SYMBOLS.LIB");
        EXPECT_TRUE(CGraphLib::WriteHeader(path, GraphLibHeader::MakeNew("Fuhao", "Symbols")));
        CGraphLib lib;
        EXPECT_TRUE(lib.Load(path)) << lib.ErrorText();
        EXPECT_TRUE(lib.AddKind(KindNamed("Jiantou", "Arrows")));
        EXPECT_TRUE(lib.AppendGlyph(0, *MakePath(kSquare)));
        EXPECT_TRUE(lib.AddKind(KindNamed("Kuang", "Frames")));
        EXPECT_TRUE(lib.AppendGlyph(1, *MakePath(kArrow)));
        EXPECT_TRUE(lib.AppendGlyph(0, *MakePath(kArrow)));
        return path;
    }

    std::string m_folder;
};

// The file as the layout lays it out, built by the test from the records the codec packs.
TEST_F(GraphLibTest, WrittenLibraryHasTheLayoutByteForByte)
{
    const std::string path = MakeLibrary();
    const Bytes square = Encode(kSquare);
    const Bytes arrow = Encode(kArrow);

    Bytes want = { 'Q', 'L', 'I', 'B' };
    const float version = 6.0f;
    uint32_t versionBits;
    // The version is stored as the bits of a float, so they are copied out rather than converted;
    // a conversion would store the integer 6.
    std::memcpy(&versionBits, &version, 4);
    AddU32(want, versionBits);
    AddU32(want, 218);
    AddU32(want, 2);
    AddU16(want, 1024);
    AddU16(want, 0);
    AddU16(want, 0);
    AddName(want, "Fuhao", 48);
    AddName(want, "Symbols", 48);
    AddName(want, "Fuhao", 48);
    AddU32(want, 218);
    // The fields so far take 170 bytes: 22 up to the names, three names of 48, and a last offset
    // of 4. The rest of the 218-byte header is zero.
    want.resize(218, 0);

    // Each kind takes 100 bytes of record and 1024 bytes of symbol table, which is 256 slots of 4
    // bytes. The square therefore starts at 218 + 100 + 1024 = 1342, and the next kind follows
    // directly behind it. Everything after that depends on the sizes of the packed records.
    const uint32_t arrows = 218;
    const uint32_t squareAt = arrows + 100 + 1024;
    const uint32_t frames = squareAt + static_cast<uint32_t>(square.size());
    const uint32_t arrowInFrames = frames + 100 + 1024;
    const uint32_t arrowInArrows = arrowInFrames + static_cast<uint32_t>(arrow.size());
    auto addKind = [&](uint32_t at, uint32_t next, uint16_t count, const std::string& cname,
                       const std::string& ename) {
        // Checks that the bytes laid down so far end where the computed offset says this kind
        // begins. A failure leaves only the lambda, not the test.
        ASSERT_EQ(want.size(), at);
        AddU32(want, 100);
        AddU32(want, next);
        AddU32(want, at + 100);
        AddU16(want, count);
        // Brings the record to 100 bytes: 14 written so far, 22 zeros here and two names of 32.
        want.resize(want.size() + 22, 0);
        AddName(want, cname, 32);
        AddName(want, ename, 32);
        want.resize(want.size() + 1024, 0);
    };
    addKind(arrows, frames, 2, "Jiantou", "Arrows");
    // The tables were laid down as zeros, meaning empty slots, and are filled in by absolute file
    // offset. Slot 0 of the first kind is at 318 and slot 1 at 322; the latter points past the
    // whole second kind.
    PutU32(want, arrows + 100, squareAt);
    PutU32(want, arrows + 104, arrowInArrows);
    want.insert(want.end(), square.begin(), square.end());
    // A next offset of 0 ends the chain of kinds.
    addKind(frames, 0, 1, "Kuang", "Frames");
    PutU32(want, frames + 100, arrowInFrames);
    // The arrow appears twice because each append stores a record of its own, even for an
    // identical outline.
    want.insert(want.end(), arrow.begin(), arrow.end());
    want.insert(want.end(), arrow.begin(), arrow.end());

    EXPECT_EQ(ReadFile(path), want);
}

TEST_F(GraphLibTest, ReopenedLibraryGivesBackItsKindsAndSymbols)
{
    const std::string path = MakeLibrary();
    CGraphLib lib;
    ASSERT_TRUE(lib.Load(path)) << lib.ErrorText();
    EXPECT_EQ(CGraphLib::ReadVersion(path), 6.0f);
    std::string name;
    ASSERT_TRUE(CGraphLib::ReadLibName(path, name));
    EXPECT_EQ(name, "Symbols");
    ASSERT_EQ(lib.KindCount(), 2u);
    EXPECT_EQ(lib.Kinds()[0].Name, "Arrows");
    EXPECT_EQ(lib.Kinds()[1].Name, "Frames");
    EXPECT_EQ(lib.GetKindOffset(0), 218u);

    struct Case {
        uint16_t kind, index;
        const Points* points;
    };
    for (const Case& c : { Case { 0, 0, &kSquare }, Case { 0, 1, &kArrow }, Case { 1, 0, &kArrow } }) {
        std::unique_ptr<COutlinePath> glyph = lib.GetGlyph(c.kind, c.index, nullptr);
        ASSERT_TRUE(glyph) << c.kind << "/" << c.index << ": " << lib.ErrorText();
        ExpectSamePoints(RecordsOf(*glyph), *c.points);
    }
    // Kind 1 has a single symbol and there is no kind 2, so an empty slot and a kind past the end
    // both give no outline.
    EXPECT_FALSE(lib.GetGlyph(1, 1, nullptr));
    EXPECT_FALSE(lib.GetGlyph(2, 0, nullptr));

    // The matrix maps every point.
    const CMatrix twice(2, 0, 0, 2, 5, -5);
    std::unique_ptr<COutlinePath> scaled = lib.GetGlyph(0, 0, &twice);
    ASSERT_TRUE(scaled);
    scaled->ApplyMatrix();
    // Point 2 of the square is (400, 300): 2 * 400 + 5 = 805 and 2 * 300 - 5 = 595.
    EXPECT_EQ(RecordsOf(*scaled)[2].x, 805);
    EXPECT_EQ(RecordsOf(*scaled)[2].y, 595);
}

TEST_F(GraphLibTest, KindAndSymbolEdits)
{
    const std::string path = MakeLibrary();
    CGraphLib lib;
    ASSERT_TRUE(lib.Load(path));

    // Symbol numbers stop at 254 though the table has a 256th slot.
    EXPECT_EQ(lib.GetSymbolOffset(0, 255), 0u);
    EXPECT_NE(lib.GetSymbolOffset(0, 1), 0u);

    // An empty name is stored as "?", and the reopened library below confirms that it reached the
    // file.
    ASSERT_TRUE(lib.RenameKind(1, ""));
    EXPECT_EQ(lib.Kinds()[1].Name, "?");
    ASSERT_TRUE(lib.RenameKind(0, "Pointers"));
    EXPECT_TRUE(CGraphLib::SetName(path, "Renamed"));

    // Deleting the only symbol empties slot 0; the next append fills it again.
    ASSERT_TRUE(lib.DeleteGlyph(1, 0));
    GraphKindRecord record;
    ASSERT_TRUE(lib.ReadKindRecord(1, record));
    EXPECT_EQ(record.Count, 0);
    EXPECT_EQ(lib.GetSymbolOffset(1, 0), 0u);
    EXPECT_FALSE(lib.DeleteGlyph(1, 0));
    ASSERT_TRUE(lib.AppendGlyph(1, *MakePath(kSquare)));
    // Deleting the first of two moves the second down.
    ASSERT_TRUE(lib.DeleteGlyph(0, 0));

    // A fresh object reads everything from the file, so the checks below cover what the edits
    // wrote and not what the editing object still holds in memory.
    CGraphLib reopened;
    ASSERT_TRUE(reopened.Load(path));
    EXPECT_EQ(reopened.Kinds()[0].Name, "Pointers");
    EXPECT_EQ(reopened.Kinds()[1].Name, "?");
    std::string name;
    ASSERT_TRUE(CGraphLib::ReadLibName(path, name));
    EXPECT_EQ(name, "Renamed");
    ExpectSamePoints(RecordsOf(*reopened.GetGlyph(1, 0, nullptr)), kSquare);
    ExpectSamePoints(RecordsOf(*reopened.GetGlyph(0, 0, nullptr)), kArrow);
    EXPECT_FALSE(reopened.GetGlyph(0, 1, nullptr));
}

// A library object reads its symbols from the bytes it loaded, yet what another object writes to
// the same file (however its path is spelled) shows at once: the manager shuffles and appends
// through objects of its own while its list draws through another.
TEST_F(GraphLibTest, SymbolsWrittenThroughAnotherObjectShowAtOnce)
{
    const std::string path = MakeLibrary();
    CGraphLib shown;
    ASSERT_TRUE(shown.Load(path));
    const uint32_t square = shown.GetSymbolOffset(0, 0), arrow = shown.GetSymbolOffset(0, 1);
    ASSERT_NE(square, 0u);
    ASSERT_NE(arrow, 0u);
    // Looking up the missing symbol before it is written also checks that a failed lookup is not
    // remembered once the slot has been filled.
    EXPECT_FALSE(shown.GetGlyph(1, 1, nullptr));

    // The extra "." makes the path string differ while naming the same file, so matching the two
    // objects by plain string comparison would not be enough.
    const std::filesystem::path spelled = std::filesystem::path(path).parent_path() / "." / "SYMBOLS.LIB";
    CGraphLib writer;
    ASSERT_TRUE(writer.Load(spelled.string()));
    // Swaps the two offsets in the table without moving any outline data, so index 0 of the first
    // object must now lead to the arrow.
    ASSERT_TRUE(writer.WriteSymbolTable(0, { arrow, square }));
    EXPECT_EQ(shown.GetSymbolOffset(0, 0), arrow);
    ExpectSamePoints(RecordsOf(*shown.GetGlyph(0, 0, nullptr)), kArrow);
    ASSERT_TRUE(writer.AppendGlyph(1, *MakePath(kSquare)));
    std::unique_ptr<COutlinePath> appended = shown.GetGlyph(1, 1, nullptr);
    ASSERT_TRUE(appended) << shown.ErrorText();
    ExpectSamePoints(RecordsOf(*appended), kSquare);
}

TEST_F(GraphLibTest, NewLibraryOpensEmptyAndFirstKindLandsBehindTheHeader)
{
    const std::string path = PathOf("NEW.LIB");
    ASSERT_TRUE(CGraphLib::WriteHeader(path, GraphLibHeader::MakeNew("A", "B")));
    CGraphLib lib;
    ASSERT_TRUE(lib.Load(path));
    EXPECT_EQ(lib.KindCount(), 0u);
    EXPECT_TRUE(lib.Kinds().empty());
    EXPECT_TRUE(lib.ReadSymbolTable(0).empty());
    // Without a kind there is no table to search, which is reported as -1. Once a kind exists the
    // result is a file offset: 218 for the header plus 100 for the kind record gives 318, the
    // first slot.
    EXPECT_EQ(lib.GetFreeSlotOffset(0), -1);
    ASSERT_TRUE(lib.AddKind(KindNamed("", "K")));
    EXPECT_EQ(lib.Header().FirstKind, 218u);
    EXPECT_EQ(lib.GetFreeSlotOffset(0), 318);
    // Reads the header back from disk, because AddKind has to update the file as well as the
    // header held in the object.
    GraphLibHeader header;
    ASSERT_TRUE(CGraphLib::ReadHeader(path, header));
    EXPECT_EQ(header.FirstKind, 218u);
    EXPECT_EQ(header.KindCount, 1u);

    // A header of another version is never written.
    GraphLibHeader old = GraphLibHeader::MakeNew("A", "B");
    old.Version = 5.4f;
    EXPECT_FALSE(CGraphLib::WriteHeader(PathOf("OLD.LIB"), old));
    // The refusal must come before the file is created, so no empty file is left behind.
    EXPECT_FALSE(std::filesystem::exists(PathOf("OLD.LIB")));
}

// A bare name is looked up in the MOUNTLIB folder of the settings, whatever the case of the file.
TEST_F(GraphLibTest, BareNameOpensFromTheMountLibFolder)
{
    SettingsFolders folders;
    std::filesystem::create_directories(PathOf("mount"));
    ASSERT_TRUE(g_ProgramIni.WriteString("PATH", "MOUNTLIB", PathOf("mount")));
    // The setting was written without a trailing slash; the path comes back with one, ready for a
    // file name to be appended.
    EXPECT_EQ(CGraphLib::GetMountLibPath(), PathOf("mount/"));
    ASSERT_TRUE(CGraphLib::WriteHeader(PathOf("mount/Arrows.lib"), GraphLibHeader::MakeNew("A", "Arrows")));
    CGraphLib lib;
    ASSERT_TRUE(lib.Open("ARROWS")) << lib.ErrorText();
    // The path reported is the file's spelling on disk, not the name asked for, and the extension
    // was found without being given.
    EXPECT_EQ(lib.Path(), PathOf("mount/Arrows.lib"));
    EXPECT_FALSE(lib.Open("Missing"));
    EXPECT_FALSE(lib.ErrorText().empty());
    EXPECT_FALSE(lib.Open(""));
}

// An old library built by hand: two kind blocks of one kind each, one square in the older glyph
// format.
Bytes OldSquareRecord()
{
    Bytes glyph(8, 0);
    AddU16(glyph, 1);
    AddU16(glyph, 5); // the count of points up to the contour's end
    glyph.insert(glyph.end(), 5, 0x01); // on-curve, long steps
    // Each pair is a step from the previous point, not a position: the steps lead through (0, 0),
    // (100, 0), (100, 100), (0, 100) and back to (0, 0). Negative steps are stored in two's
    // complement, so -100 becomes the bytes 9C FF.
    const int steps[5][2] = { { 0, 0 }, { 100, 0 }, { 0, 100 }, { -100, 0 }, { 0, -100 } };
    for (const auto& step : steps) {
        AddU16(glyph, static_cast<uint16_t>(step[0]));
        AddU16(glyph, static_cast<uint16_t>(step[1]));
    }
    Bytes record;
    // The length in front counts its own four bytes: the glyph is 8 + 2 + 2 + 5 + 20 = 37 bytes,
    // so 41 is stored.
    AddU32(record, static_cast<uint32_t>(glyph.size() + 4));
    record.insert(record.end(), glyph.begin(), glyph.end());
    return record;
}

// All offsets are absolute, so changing the size of one field means recalculating those behind it.
// The header takes 16 + 48 + 6 = 70 bytes and each block 2 + 4 + 4 = 10. The entries at 90 and 122
// take 32 bytes each, a 28-byte name and a table offset, which puts the first table at 154. A
// table here has 255 slots of 4 bytes, 1020 in all, not the 256 of the newer layout.
Bytes OldLibrary()
{
    Bytes b;
    AddName(b, "DurvenLib V5.x", 16);
    AddName(b, "Old Arrows", 48);
    AddU16(b, 1000);
    AddU16(b, 7);
    AddU16(b, 9);
    // first block (70): one entry at 90, next block at 80
    AddU16(b, 1);
    AddU32(b, 90);
    AddU32(b, 80);
    // second block (80): one entry at 122, no next
    AddU16(b, 1);
    AddU32(b, 122);
    AddU32(b, 0);
    const uint32_t table1 = 154;
    const uint32_t table2 = table1 + 1020;
    const uint32_t symbol = table2 + 1020;
    AddName(b, "Arrows", 28);
    AddU32(b, table1);
    AddName(b, "Frames", 28);
    AddU32(b, table2);
    b.resize(table1 + 1020, 0);
    // Slot 0 of both tables points to the same record at 154 + 2 * 1020 = 2194, so one symbol
    // serves both kinds.
    PutU32(b, table1, symbol);
    b.resize(table2 + 1020, 0);
    PutU32(b, table2, symbol);
    const Bytes record = OldSquareRecord();
    b.insert(b.end(), record.begin(), record.end());
    return b;
}

TEST_F(GraphLibTest, HandBuiltOldLibraryReads)
{
    const std::string path = PathOf("OLD.LIB");
    WriteFile(path, OldLibrary());
    EXPECT_EQ(CGraphLib::ReadVersion(path), 5.4f);
    CGraphLib lib;
    ASSERT_TRUE(lib.Load(path)) << lib.ErrorText();
    const GraphLibHeader& header = lib.Header();
    // The loaded header is presented in the newer form: its magic reads "QLIB" although the file
    // begins with a different signature, and the single stored name fills both EName and OName.
    // The version stays 5.4, which still tells the two layouts apart.
    EXPECT_EQ(std::string(header.Magic.data(), 4), "QLIB");
    EXPECT_EQ(header.Version, 5.4f);
    EXPECT_EQ(header.Resolution, 1000);
    EXPECT_EQ(header.Value1, 7);
    EXPECT_EQ(header.Value2, 9);
    EXPECT_STREQ(header.EName.data(), "Old Arrows");
    EXPECT_STREQ(header.OName.data(), "Old Arrows");
    ASSERT_EQ(lib.KindCount(), 2u);
    // This kind sits in the second block, so finding it shows that the link from the first block
    // was followed.
    EXPECT_EQ(lib.Kinds()[1].Name, "Frames");

    const Points square = { { 0, 0, OF_MOVE }, { 100, 0, OF_ONCURVE }, { 100, 100, OF_ONCURVE },
        { 0, 100, OF_ONCURVE }, { 0, 0, OF_CLOSE_POINT } };
    for (uint16_t kind : { 0, 1 }) {
        std::unique_ptr<COutlinePath> glyph = lib.GetGlyph(kind, 0, nullptr);
        ASSERT_TRUE(glyph) << lib.ErrorText();
        ExpectSamePoints(RecordsOf(*glyph), square);
    }
    // Old libraries are only read.
    EXPECT_FALSE(lib.AddKind(KindNamed("", "New")));
    EXPECT_FALSE(lib.AppendGlyph(0, *MakePath(kSquare)));
    EXPECT_FALSE(lib.DeleteGlyph(0, 0));
    // Comparing the whole file makes sure that the refused edits did not write anything before
    // failing.
    EXPECT_EQ(ReadFile(path), OldLibrary());
}

} // namespace
