// Damaged libraries are refused with a reason: no crash, no read past the data, no endless walk
// and no allocation sized by a count in the file (the sanitizer build runs these too).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "library/GraphLib.h"
#include "model/OutlinePath.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores v little-endian at byte at, so PutU32(b, 8, 200) writes C8 00 00 00. Indexing is
// unchecked: at + 4 must not exceed b.size(), so a case that also shrinks the data has to patch
// only bytes that remain.
void PutU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
uint32_t U32(const Bytes& b, size_t at)
{
    // The top byte is widened to uint32_t before its shift, because a promoted int would overflow
    // for values of 0x80 and above. The lower three bytes fit in an int even after shifting.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t { b[at + 3] } << 24;
}

// The smallest outline the tests need: the close point repeats the start, and AddEnd finishes the
// record.
std::unique_ptr<COutlinePath> Square()
{
    auto path = std::make_unique<COutlinePath>();
    path->AddPoint(0, 0, OF_MOVE);
    path->AddPoint(300, 0, OF_ONCURVE);
    path->AddPoint(300, 300, OF_ONCURVE);
    path->AddPoint(0, 0, OF_CLOSE_POINT);
    path->AddEnd();
    return path;
}

// SetUp builds one sound library through CGraphLib and keeps its bytes in m_good. The tests patch
// a copy, write it back to m_path and load that, so a failure comes from the patch alone.
class GraphLibDamageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the path, so tests of this fixture running at the same time
        // do not overwrite each other's library.
        m_path = ::testing::TempDir() + "graphlib-damage-" + info->name() + ".LIB";
        // Two kinds at 218 and 1342 + the square's size; the square is symbol 0 of kind 0.
        ASSERT_TRUE(CGraphLib::WriteHeader(m_path, GraphLibHeader::MakeNew("C", "E")));
        CGraphLib lib;
        ASSERT_TRUE(lib.Load(m_path));
        GraphKindRecord kind;
        ASSERT_TRUE(lib.AddKind(kind));
        // The symbol goes in before the second kind is added, which puts the second kind behind it
        // in the file. The offsets used by the cases depend on this order.
        ASSERT_TRUE(lib.AppendGlyph(0, *Square()));
        ASSERT_TRUE(lib.AddKind(kind));
        m_good = Read();
        // A kind record holds the next kind's offset at +4, and its symbol table here starts at
        // +100. Both are read from the finished file, since the link at 218 + 4 is there only once
        // the second kind has been added.
        m_secondKind = U32(m_good, 218 + 4);
        m_symbol = U32(m_good, 218 + 100);
    }
    void TearDown() override { std::filesystem::remove(m_path); }

    Bytes Read() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const Bytes& bytes) const
    {
        // Truncation matters: without it a shortened copy would keep the tail of the longer file
        // before it.
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string m_path;
    Bytes m_good;
    uint32_t m_secondKind = 0;
    uint32_t m_symbol = 0;
};

TEST_F(GraphLibDamageTest, DamagedLibrariesDoNotLoad)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&, uint32_t second)> damage;
    };
    // Header fields patched here: its own size at 8, the kind count at 12, the first kind's offset
    // at 166. Within a kind record: the next kind at +4, the symbol table at +8, the symbol count
    // at +12.
    const Case cases[] = {
        { "header cut short", [](Bytes& b, uint32_t) { b.resize(200); } },
        { "nothing but the magic", [](Bytes& b, uint32_t) { b.resize(4); } },
        { "empty file", [](Bytes& b, uint32_t) { b.clear(); } },
        { "header size not 218", [](Bytes& b, uint32_t) { PutU32(b, 8, 200); } },
        { "first kind past the end", [](Bytes& b, uint32_t) { PutU32(b, 166, 0xFFFFFF00u); } },
        { "first kind inside the header", [](Bytes& b, uint32_t) { PutU32(b, 166, 100); } },
        { "kind cut short by the end",
            [](Bytes& b, uint32_t) { PutU32(b, 166, static_cast<uint32_t>(b.size() - 50)); } },
        { "kinds in a circle",
            [](Bytes& b, uint32_t second) {
                // The count is raised as well, since a walk that stops after the stored two kinds
                // would never come round to the first again.
                PutU32(b, 12, 0xFFFFFFFFu);
                PutU32(b, second + 4, 218);
            } },
        { "kind pointing at itself",
            [](Bytes& b, uint32_t) {
                // With a count of 50, a walk limited only by the count would list the same kind 50
                // times, so the repeat itself has to be noticed.
                PutU32(b, 12, 50);
                PutU32(b, 218 + 4, 218);
            } },
        { "count over 255", [](Bytes& b, uint32_t) { PutU16(b, 218 + 12, 300); } },
        { "count of 65535", [](Bytes& b, uint32_t second) { PutU16(b, second + 12, 0xFFFF); } },
        // A new symbol's offset would be written over whatever the table overlaps.
        { "table over the header", [](Bytes& b, uint32_t) { PutU32(b, 218 + 8, 0); } },
        { "table over its own kind", [](Bytes& b, uint32_t) { PutU32(b, 218 + 8, 218 + 40); } },
        { "table over the next kind", [](Bytes& b, uint32_t second) { PutU32(b, 218 + 8, second - 500); } },
        { "table over a symbol",
            [](Bytes& b, uint32_t second) { PutU32(b, second + 8, U32(b, 218 + 100)); } },
        { "two kinds share a table", [](Bytes& b, uint32_t second) { PutU32(b, second + 8, 218 + 100); } },
    };
    for (const Case& c : cases) {
        Bytes bytes = m_good;
        c.damage(bytes, m_secondKind);
        Write(bytes);
        CGraphLib lib;
        EXPECT_FALSE(lib.Load(m_path)) << c.what;
        EXPECT_FALSE(lib.ErrorText().empty()) << c.what;
        // A refused load must leave no half-read kinds behind, and asking for a symbol afterwards
        // must still be harmless.
        EXPECT_EQ(lib.KindCount(), 0u) << c.what;
        EXPECT_FALSE(lib.GetGlyph(0, 0, nullptr)) << c.what;
    }
}

// A kind count larger than the chain (even the largest) gives the kinds the chain holds, and no
// room is made for the count.
TEST_F(GraphLibDamageTest, HugeKindCountGivesTheChainsKinds)
{
    Bytes bytes = m_good;
    PutU32(bytes, 12, 0xFFFFFFFFu);
    Write(bytes);
    CGraphLib lib;
    ASSERT_TRUE(lib.Load(m_path)) << lib.ErrorText();
    EXPECT_EQ(lib.KindCount(), 2u);
    EXPECT_EQ(lib.Kinds().size(), 2u);
}

// Load accepts all of these, because the damage lies in what a kind points to. It shows only when
// the symbol is asked for, and GetGlyph then gives null and sets the error text.
TEST_F(GraphLibDamageTest, DamagedSymbolsGiveNoOutline)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&, uint32_t symbol)> damage;
    };
    const Case cases[] = {
        { "size past the end", [](Bytes& b, uint32_t symbol) { PutU32(b, symbol, 0x7FFFFFFFu); } },
        { "size one byte over the end",
            [](Bytes& b, uint32_t symbol) {
                // The file is cut exactly behind the symbol, so its true size just fits and size +
                // 1 is the smallest overrun. The true size must be read before it is overwritten,
                // and the link to the second kind cleared, or Load would fail on the cut-off kind
                // first.
                const uint32_t size = U32(b, symbol);
                b.resize(symbol + size);
                PutU32(b, 218 + 4, 0); // the second kind is cut off
                PutU32(b, symbol, size + 1);
            } },
        { "size of its own word only", [](Bytes& b, uint32_t symbol) { PutU32(b, symbol, 4); } },
        { "size zero", [](Bytes& b, uint32_t symbol) { PutU32(b, symbol, 0); } },
        { "symbol offset past the end", [](Bytes& b, uint32_t) { PutU32(b, 218 + 100, 0xFFFFFFF0u); } },
        { "table past the end", [](Bytes& b, uint32_t) { PutU32(b, 218 + 8, 0xFFFFFF00u); } },
        { "garbage record", [](Bytes& b, uint32_t symbol) { std::memset(b.data() + symbol + 4, 0xFF, 8); } },
    };
    for (const Case& c : cases) {
        Bytes bytes = m_good;
        c.damage(bytes, m_symbol);
        Write(bytes);
        CGraphLib lib;
        ASSERT_TRUE(lib.Load(m_path)) << c.what << ": " << lib.ErrorText();
        EXPECT_FALSE(lib.GetGlyph(0, 0, nullptr)) << c.what;
        EXPECT_FALSE(lib.ErrorText().empty()) << c.what;
    }
}

TEST_F(GraphLibDamageTest, FullKindTakesNoMoreSymbolsAndStaysUnchanged)
{
    Bytes bytes = m_good;
    // 255 is the largest count Load accepts. Only the count is changed, so the count alone must
    // make the kind full.
    PutU16(bytes, 218 + 12, 255);
    Write(bytes);
    CGraphLib lib;
    ASSERT_TRUE(lib.Load(m_path));
    EXPECT_EQ(lib.GetFreeSlotOffset(0), -1);
    EXPECT_FALSE(lib.AppendGlyph(0, *Square()));
    EXPECT_FALSE(lib.ErrorText().empty());
    // The whole file is compared, so a refused append may not leave even a symbol without a table
    // entry at the end.
    EXPECT_EQ(Read(), bytes);
    // A kind whose table lies past the end takes none either, and nothing is written.
    PutU16(bytes, 218 + 12, 0);
    PutU32(bytes, 218 + 8, 0xFFFFFF00u);
    Write(bytes);
    ASSERT_TRUE(lib.Load(m_path));
    EXPECT_FALSE(lib.AppendGlyph(0, *Square()));
    EXPECT_FALSE(lib.DeleteGlyph(0, 0));
    EXPECT_EQ(Read(), bytes);
}

// A library damaged after it was loaded: the table's new place is checked before anything is
// written, so the header and the kind record stay as they were.
TEST_F(GraphLibDamageTest, SymbolsAreNeverWrittenOutsideTheirTable)
{
    // Offset 0 lies over the header and 258 over the kind's own record. Load refuses both, so the
    // sound file is loaded first and damaged underneath the open library.
    for (const uint32_t table : { 0u, 218u + 40u }) {
        Write(m_good);
        CGraphLib lib;
        ASSERT_TRUE(lib.Load(m_path)) << lib.ErrorText();
        Bytes bytes = m_good;
        PutU32(bytes, 218 + 8, table);
        Write(bytes);
        EXPECT_EQ(lib.GetFreeSlotOffset(0), -1) << table;
        EXPECT_FALSE(lib.AppendGlyph(0, *Square())) << table;
        EXPECT_FALSE(lib.DeleteGlyph(0, 0)) << table;
        // The symbol offset passed is a valid one, leaving the table's place as the only reason to
        // refuse.
        EXPECT_FALSE(lib.WriteSymbolTable(0, { m_symbol })) << table;
        EXPECT_EQ(Read(), bytes) << table;
    }
}

// Old libraries: a header, one kind block and its entries, damaged in turn.
Bytes OldLibrary()
{
    // Header 70, block head 10, one entry 32, and a table of 1020 bytes, room for 255 four-byte
    // offsets: 1132 bytes in all. Zero filling leaves the table without symbols.
    Bytes b(70 + 10 + 32 + 1020, 0);
    std::memcpy(b.data(), "DurvenLib V5.x", 15);
    // The block head at 70 holds the entry count, the entries' offset (70 + 10 = 80) and the next
    // block's offset, 0 ending the chain. The entry's table offset at +28 is 80 + 32 = 112.
    PutU16(b, 70, 1);
    PutU32(b, 72, 80);
    PutU32(b, 76, 0);
    std::memcpy(b.data() + 80, "Kind", 4);
    PutU32(b, 80 + 28, 112);
    return b;
}

TEST_F(GraphLibDamageTest, DamagedOldLibrariesDoNotLoad)
{
    {
        // The undamaged library has to load first, otherwise the refusals below would prove
        // nothing.
        Write(OldLibrary());
        CGraphLib lib;
        ASSERT_TRUE(lib.Load(m_path)) << lib.ErrorText();
        EXPECT_EQ(lib.KindCount(), 1u);
        EXPECT_FALSE(lib.GetGlyph(0, 0, nullptr));
    }
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // A count of 0xFFFF at 32 bytes an entry asks for about 2 MB from a file of 1132 bytes; a next
    // offset of 70 leads the block back to itself.
    const Case cases[] = {
        { "header cut short", [](Bytes& b) { b.resize(60); } },
        { "first block cut short", [](Bytes& b) { b.resize(75); } },
        { "entries past the end", [](Bytes& b) { PutU16(b, 70, 0xFFFF); } },
        { "entries offset past the end", [](Bytes& b) { PutU32(b, 72, 0xFFFFFFF0u); } },
        { "block naming itself", [](Bytes& b) { PutU32(b, 76, 70); } },
        { "next block past the end", [](Bytes& b) { PutU32(b, 76, 0x7FFFFFF0u); } },
    };
    for (const Case& c : cases) {
        Bytes bytes = OldLibrary();
        c.damage(bytes);
        Write(bytes);
        CGraphLib lib;
        EXPECT_FALSE(lib.Load(m_path)) << c.what;
        EXPECT_FALSE(lib.ErrorText().empty()) << c.what;
        EXPECT_EQ(lib.KindCount(), 0u) << c.what;
    }
    // A symbol table past the end and a symbol size past the end give no outline.
    Bytes bytes = OldLibrary();
    PutU32(bytes, 80 + 28, 0xFFFFFF00u);
    Write(bytes);
    CGraphLib lib;
    ASSERT_TRUE(lib.Load(m_path));
    EXPECT_TRUE(lib.ReadSymbolTable(0).empty());
    bytes = OldLibrary();
    // Symbol 0 is placed at 1100, inside the 1132 bytes, so its offset is valid and only the size
    // word stored there runs past the end.
    PutU32(bytes, 112, 1100);
    PutU32(bytes, 1100, 0xFFFFFFFFu);
    Write(bytes);
    ASSERT_TRUE(lib.Load(m_path));
    EXPECT_FALSE(lib.GetGlyph(0, 0, nullptr));
}

} // namespace
