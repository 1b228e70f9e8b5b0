/*
 * Checks the block list as a container and as a serialiser: its blocks are written to a tagged,
 * length-prefixed buffer and read back from memory, files, streams and the clipboard. Most
 * comparisons write the list that was read and expect the same bytes, which covers fields the
 * tests do not look at one by one. Damaged input is made by patching a good buffer at known
 * offsets, and a failure collector alive during the read records what was reported. The lists hold
 * raw pointers and delete their blocks when they are destroyed, while removing an entry only drops
 * the pointer. The last tests use buffers large enough to exercise reading in pieces and blocks
 * that share memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "SegListFixtures.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/LineSeg.h"
#include "model/ReadFailures.h"
#include "model/SegArray.h"
#include "platform/BlockArena.h"
#include "platform/ByteIO.h"
#include "platform/Clipboard.h"
#include "platform/FileStream.h"

using namespace seglist;

namespace {

// The end points are set directly as fields, so the box has to be recalculated by hand. The caller
// gets a raw pointer, normally given to a list or group straight away.
CLineSeg* NewLine(float x1, float y1, float x2, float y2, uint32_t color = 0)
{
    auto* line = new CLineSeg;
    line->m_start = { x1, y1 };
    line->m_end = { x2, y2 };
    line->m_color = color;
    line->RecalcBox();
    return line;
}

CGlyphSeg* NewSquare(float x, float y, float side, uint32_t color = 0)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(x, y, x + side, y + side);
    glyph->AddEnd();
    glyph->m_color = color;
    return glyph;
}

// Glyph, Line and a group holding a line and a nested group.
void FillMixedList(CSegArray& list)
{
    list.Add(NewSquare(10, 10, 20, 0x00FF0000));
    list.Add(NewLine(0, 0, 100, 50, 0x0000FF00));
    auto* nested = new CGroupSeg;
    nested->m_matrix = CMatrix(2, 0, 0, 2, 0, 0); // the box follows the matrix from the first child on
    nested->AddChild(NewSquare(200, 10, 5));
    nested->AddChild(NewLine(200, 30, 210, 40));
    auto* outer = new CGroupSeg;
    outer->AddChild(NewLine(50, 60, 70, 80));
    outer->AddChild(nested);
    outer->m_stateFlags = SEG_FLAG_FILLED;
    list.Add(outer);
}

std::vector<uint8_t> BufferOf(const CSegArray& list)
{
    // An empty list leaves the handle null, which becomes an empty vector. Only the returned
    // number of bytes is copied, because the memory block is larger than the buffer in it.
    MemoryHandle memory;
    const uint32_t total = list.WriteToMemory(memory);
    if (!memory)
        return {};
    return std::vector<uint8_t>(memory->Data(), memory->Data() + total);
}

// The bytes in a heap block of exactly their size, so that a read past them is caught.
std::unique_ptr<CSegArray> ReadExact(const std::vector<uint8_t>& bytes, SegBufferStatus* status)
{
    // At least one byte is allocated, so empty input still has a valid pointer, while the length
    // passed on stays 0.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return CSegArray::ReadFromMemory(copy.get(), bytes.size(), status);
}

// The process id keeps test processes running at the same time from using each other's files.
std::string TempPath(const std::string& name)
{
    return ::testing::TempDir() + "segarray-" + std::to_string(getpid()) + "-" + name;
}

// A selected block of the Text kind whose record no reader here takes: the clipboard only
// copies its bytes and its text.
class TextLikeSeg : public CSeg {
public:
    TextLikeSeg() { m_kind = SEG_TEXT; }
    void GetText(std::string& text) override { text += "Hello"; }
    // The record states and returns 10 bytes, of which 0xF1 is the last. The 0xFF behind it is the
    // eleventh byte of the memory and not part of the record.
    uint32_t WriteRecord(MemoryHandle& out) override
    {
        out = MovableMemory::Allocate(11, true);
        uint8_t* p = out->MutableData();
        p[0] = '!';
        StoreU32(p + 1, 10);
        p[5] = SEG_TEXT;
        p[9] = 0xF1;
        p[10] = 0xFF;
        return 10;
    }
};

// A block whose record states more bytes than its memory holds.
class OverstatedSeg : public CSeg {
public:
    // Only 20 bytes exist, while both the length field and the return value say 49. A list that
    // copied by the stated length would read past the allocation.
    uint32_t WriteRecord(MemoryHandle& out) override
    {
        out = MovableMemory::Allocate(20, true);
        uint8_t* p = out->MutableData();
        p[0] = '$';
        StoreU32(p + 1, 49);
        p[5] = SEG_LINE;
        return 49;
    }
};

} // namespace

TEST(SegArray, EmptyListWritesNothing)
{
    CSegArray list;
    MemoryHandle memory;
    EXPECT_EQ(list.WriteToMemory(memory), 0u);
    EXPECT_EQ(memory, nullptr);
    MemoryFile file;
    EXPECT_EQ(list.WriteToFile(file), 0);
    EXPECT_EQ(file.Length(), 0u);

    // Blocks without records give the smallest buffer.
    list.Add(new CSeg);
    // The smallest buffer is the tag 2, a four-byte total with the low byte first, and the end
    // byte 0xFE. The total of 6 counts all of these.
    EXPECT_EQ(BufferOf(list), (std::vector<uint8_t> { 2, 6, 0, 0, 0, 0xFE }));
}

TEST(SegArray, OneLineGivesABufferOf55Bytes)
{
    CSegArray list;
    list.Add(NewLine(10, 20, 70, 50, 0x00112233));
    MemoryHandle memory;
    const uint32_t total = list.WriteToMemory(memory);
    // Five header bytes, a 49-byte line record and the end byte make 55. The memory block is ten
    // bytes larger, so its size must not be taken for the buffer length.
    ASSERT_EQ(total, 55u);
    ASSERT_EQ(memory->Size(), 65u);
    const uint8_t* p = memory->Data();
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(LoadU32(p + 1), 55u);
    EXPECT_EQ(std::vector<uint8_t>(p + 5, p + 54), LineRecord());
    EXPECT_EQ(p[54], 0xFE);
    // The memory form has this byte right after the buffer; the total does not include it.
    EXPECT_EQ(p[55], 0xFF);
}

TEST(SegArray, MixedListRoundTripsThroughItsBufferWithIdenticalBytes)
{
    CSegArray list;
    FillMixedList(list);
    const std::vector<uint8_t> first = BufferOf(list);
    ASSERT_FALSE(first.empty());

    SegBufferStatus status;
    std::unique_ptr<CSegArray> back = ReadExact(first, &status);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(status.complete);
    // Only top-level blocks are counted: the outer group is one, whatever it holds.
    EXPECT_EQ(status.blocksRead, 3u);
    ASSERT_EQ(back->GetSize(), 3);
    EXPECT_EQ(back->GetAt(0)->m_kind, SEG_GLYPH);
    EXPECT_EQ(back->GetAt(1)->m_kind, SEG_LINE);
    ASSERT_EQ(back->GetAt(2)->m_kind, SEG_GROUP);
    auto* outer = static_cast<CGroupSeg*>(back->GetAt(2));
    ASSERT_EQ(outer->GetChildCount(), 2);
    ASSERT_EQ(outer->GetChild(1)->m_kind, SEG_GROUP);
    EXPECT_EQ(outer->GetChild(1)->m_matrix.m11, 2.0f);
    // Writing the list again covers what was not compared above, such as colours, state flags and
    // the points themselves.
    EXPECT_EQ(BufferOf(*back), first);
}

TEST(SegArray, BufferTravelsThroughAFileAtAnOffset)
{
    CSegArray list;
    FillMixedList(list);
    const std::vector<uint8_t> buffer = BufferOf(list);
    const std::string path = TempPath("file.qvx");
    {
        DiskFile file;
        ASSERT_TRUE(file.Open(path, DiskFile::Create));
        // The 48 leading bytes put the section at an offset, so code that took positions from the
        // start of the file would fail here.
        ASSERT_TRUE(file.Write(std::string(48, 'H'))); // what comes before the section
        EXPECT_EQ(list.WriteToFile(file), 1);
        ASSERT_TRUE(file.Write(std::string("tail")));
        ASSERT_TRUE(file.Close());
    }
    DiskFile file;
    ASSERT_TRUE(file.Open(path, DiskFile::ReadOnly));
    ASSERT_TRUE(file.Seek(48));
    CSegArray read;
    read.Add(NewLine(1, 1, 2, 2)); // reading appends
    SegBufferStatus status;
    EXPECT_EQ(read.ReadFromFile(file, &status), 1);
    EXPECT_TRUE(status.complete);
    // Reading stops right behind the end byte, leaving "tail" for whoever reads the next section.
    EXPECT_EQ(file.Position(), 48 + buffer.size());
    ASSERT_EQ(read.GetSize(), 4);
    // RemoveAt does not delete the block, so it is freed first. What remains are the three blocks
    // from the file, which must give the original bytes.
    delete read.GetAt(0);
    read.RemoveAt(0);
    EXPECT_EQ(BufferOf(read), buffer);
    file.Close();
    std::remove(path.c_str());
}

TEST(SegArray, FileSectionsThatAreTooShortOrTooLongReadNothing)
{
    CReadFailureCollector capture;
    // A length below 7: nothing read, the position back at the section.
    MemoryFile shortSection(std::vector<uint8_t> { 'x', 2, 6, 0, 0, 0, 0xFE });
    // Steps over the 'x', so that the section starts at 1 and a position put back to 0 would show
    // up. The section states a total of 6, a buffer without blocks.
    shortSection.Seek(1);
    CSegArray list;
    EXPECT_EQ(list.ReadFromFile(shortSection), 0);
    EXPECT_EQ(shortSection.Position(), 1u);
    EXPECT_TRUE(capture.Failures().empty());

    // A length past the end of the file.
    std::vector<uint8_t> bytes = Buffer({ LineRecord() });
    // The total sits in bytes 1 to 4, behind the tag. The stated length has to be refused against
    // the real size of the file.
    StoreU32(bytes.data() + 1, 0x7FFFFFF0);
    MemoryFile huge(bytes);
    EXPECT_EQ(list.ReadFromFile(huge), 0);
    EXPECT_EQ(list.GetSize(), 0);

    // A damaged record: refused whole, with what came before it reported.
    std::vector<uint8_t> damaged = Buffer({ LineRecord(), LineRecord() });
    // Header and first record take 5 + 49 bytes, so this is the tag of the second record.
    damaged[5 + 49] = 'Z';
    MemoryFile file(damaged);
    SegBufferStatus status;
    // Reading from a file takes all or nothing: the status counts the one good block, yet the list
    // gets none. ReadFromMemory differs and hands back the blocks before the damage.
    EXPECT_EQ(list.ReadFromFile(file, &status), 0);
    EXPECT_FALSE(status.complete);
    EXPECT_EQ(status.blocksRead, 1u);
    EXPECT_EQ(list.GetSize(), 0);
    // The collector gathers over the whole test, so this is the total for all three sections. The
    // short section added nothing.
    ASSERT_EQ(capture.Failures().size(), 2u);
    EXPECT_EQ(capture.Failures()[1].text, "Invalidate CSegArray Data Structure!");
    EXPECT_EQ(capture.Failures()[1].caption, " Data Structure error");
}

// One damaged input and its expected outcome: kept is the number of leading top-level blocks that
// survive, and message tells whether a failure is reported.
struct DamagedBuffer {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t kept;
    bool message;
};

TEST(SegArray, DamagedBuffersAreRefusedCleanly)
{
    const std::vector<uint8_t> two = Buffer({ LineRecord(), LineRecord() });
    // Each change works on a fresh copy of the two-line buffer, so the cases do not affect one
    // another.
    auto with = [&](auto change) {
        std::vector<uint8_t> b = two;
        change(b);
        return b;
    };
    const size_t second = 5 + 49;
    std::vector<uint8_t> badGlyph = Written(*std::unique_ptr<CGlyphSeg>(NewSquare(0, 0, 1)));
    // In this glyph record the point count is at byte 64 and the points follow from byte 68.
    // Raising the count makes it disagree with the record's length.
    StoreU32(badGlyph.data() + 64, LoadU32(badGlyph.data() + 64) + 1); // point count off by one
    std::vector<uint8_t> badChildren = GroupRecord(Buffer({ LineRecord(), LineRecord() }));
    // The group's children start at byte 60 with a buffer header of their own, so five bytes
    // further is the tag of the first child.
    badChildren[60 + 5] = 'Z';

    // The intact buffer is 5 + 2 * 49 + 1 = 104 bytes long, so a total of 103 is one short, and a
    // record length of 50 reaches into the end byte. A wrong total or end byte loses everything; a
    // bad record keeps the blocks before it. A damaged child drops its whole group, and the good
    // line behind that group is not read either. Input that is empty or has another tag is turned
    // down without a message.
    const std::vector<DamagedBuffer> cases = {
        { "zero record length", with([&](auto& b) { StoreU32(b.data() + second + 1, 0); }), 1, true },
        { "record length past the end", with([&](auto& b) { StoreU32(b.data() + second + 1, 5000); }), 1,
            true },
        { "record length into the end byte", with([&](auto& b) { StoreU32(b.data() + second + 1, 50); }), 1,
            true },
        { "unknown kind", with([&](auto& b) { b[second] = 'Z'; }), 1, true },
        { "missing end byte", with([&](auto& b) { b.back() = 0; }), 0, true },
        { "total past the data", with([&](auto& b) { StoreU32(b.data() + 1, 200); }), 0, true },
        { "total short of the data", with([&](auto& b) { StoreU32(b.data() + 1, 103); }), 0, true },
        { "total below the smallest", with([&](auto& b) { StoreU32(b.data() + 1, 2); }), 0, true },
        { "cut off", std::vector<uint8_t>(two.begin(), two.begin() + 60), 0, true },
        { "header only", { 2, 0 }, 0, true },
        { "wrong glyph count", Buffer({ LineRecord(), badGlyph }), 1, true },
        { "group with a damaged child", Buffer({ LineRecord(), badChildren, LineRecord() }), 1, true },
        { "not a block list", with([&](auto& b) { b[0] = 1; }), 0, false },
        { "nothing", {}, 0, false },
    };
    for (const DamagedBuffer& c : cases) {
        SCOPED_TRACE(c.name);
        CReadFailureCollector capture;
        SegBufferStatus status;
        // Starts as true so that the check below proves the reader clears it, even when it gives
        // up at the first byte.
        status.complete = true;
        std::unique_ptr<CSegArray> list = ReadExact(c.bytes, &status);
        EXPECT_FALSE(status.complete);
        EXPECT_EQ(status.blocksRead, c.kept);
        // A null list counts as no blocks, since a refused buffer need not produce a list object.
        EXPECT_EQ(list ? static_cast<size_t>(list->GetSize()) : 0u, c.kept);
        EXPECT_EQ(capture.Failures().size(), c.message ? 1u : 0u);
    }
}

TEST(SegArray, CopiesTheSelectedBlocksAndTheirTextToTheClipboard)
{
    // The format ids are used below through g_ClipboardFormats, so registration comes before the
    // first copy.
    RegisterPrivateClipboardFormats();
    CSegArray list;
    CLineSeg* selectedLine = NewLine(1, 2, 3, 4);
    selectedLine->m_selected = 1;
    list.Add(NewLine(9, 9, 10, 10)); // not selected
    list.Add(selectedLine);
    auto* text = new TextLikeSeg;
    // Selection is not just 0 or 1; a value of 2 has to count as selected as well.
    text->m_selected = 2;
    list.Add(text);
    CSeg* other = new CSeg; // a kind the clipboard does not take
    other->m_selected = 1;
    list.Add(other);
    auto* group = new CGroupSeg;
    group->AddChild(NewLine(5, 5, 6, 6));
    group->AddChild(NewLine(7, 7, 8, 8));
    group->m_selected = 1;
    list.Add(group);

    EXPECT_EQ(list.CopySelectedToClipboard(), 1);
    // The expected buffer follows list order and leaves out the unselected line and the plain
    // CSeg. The group goes in with its children, though these are not selected themselves.
    const std::vector<uint8_t> expected = Buffer({ Written(*selectedLine), Written(*text), Written(*group) });
    EXPECT_EQ(GetClipboardData(g_ClipboardFormats.segMulti), expected);
    // The clipboard text carries its terminating zero.
    EXPECT_EQ(GetClipboardData(CF_TEXT), (std::vector<uint8_t> { 'H', 'e', 'l', 'l', 'o', 0 }));

    // What the model's own kinds put there reads back.
    text->m_selected = 0;
    EXPECT_EQ(list.CopySelectedToClipboard(), 1);
    // The text of the first copy must be gone, which shows that a copy replaces the clipboard's
    // earlier contents instead of adding to them.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    const std::vector<uint8_t> data = GetClipboardData(g_ClipboardFormats.segMulti);
    std::unique_ptr<CSegArray> pasted = CSegArray::ReadFromMemory(data.data(), data.size());
    ASSERT_NE(pasted, nullptr);
    ASSERT_EQ(pasted->GetSize(), 2);
    EXPECT_EQ(BufferOf(*pasted), Buffer({ Written(*selectedLine), Written(*group) }));

    // Nothing selected: the clipboard is left empty.
    for (CSeg* seg : list)
        seg->m_selected = 0;
    // The return value is 1 even with nothing selected, so it does not tell whether anything was
    // put on the clipboard.
    EXPECT_EQ(list.CopySelectedToClipboard(), 1);
    EXPECT_FALSE(IsClipboardFormatAvailable(g_ClipboardFormats.segMulti));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST(SegArray, MixedListTravelsThroughTheClipboardWithIdenticalBytes)
{
    RegisterPrivateClipboardFormats();
    CSegArray list;
    FillMixedList(list);
    for (CSeg* seg : list)
        seg->m_selected = 1;
    const std::vector<uint8_t> buffer = BufferOf(list);
    // The whole list is selected, so the clipboard data can be compared directly with the buffer
    // of the list.
    ASSERT_EQ(list.CopySelectedToClipboard(), 1);
    // The clipboard holds the buffer without the memory form's trailing 0xFF.
    const std::vector<uint8_t> data = GetClipboardData(g_ClipboardFormats.segMulti);
    EXPECT_EQ(data, buffer);

    SegBufferStatus status;
    std::unique_ptr<CSegArray> pasted = ReadExact(data, &status);
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(status.complete);
    ASSERT_EQ(pasted->GetSize(), 3);
    ASSERT_EQ(pasted->GetAt(2)->m_kind, SEG_GROUP);
    EXPECT_EQ(static_cast<CGroupSeg*>(pasted->GetAt(2))->GetChild(1)->m_kind, SEG_GROUP);
    EXPECT_EQ(BufferOf(*pasted), buffer);
}

TEST(SegArray, BoundingBoxAndMatrixWithTheOffPageSkip)
{
    CSegArray list;
    CFloatRect box(1, 2, 3, 4);
    // An empty list reports false and leaves the caller's rectangle as it was. Below, a list whose
    // blocks are all skipped also reports false but resets the rectangle.
    EXPECT_FALSE(list.GetBoundingBox(&box, false));
    EXPECT_EQ(box, CFloatRect(1, 2, 3, 4));

    // Lies wholly at negative x, which is what makes the skip pass over it.
    CLineSeg* offPage = NewLine(-50, 10, -20, 30);
    list.Add(offPage);
    // Every block left out: no box to report.
    EXPECT_FALSE(list.GetBoundingBox(&box, true));
    EXPECT_EQ(box, CFloatRect());
    EXPECT_TRUE(list.GetBoundingBox(&box, false));
    EXPECT_EQ(box, CFloatRect(-50, 10, -20, 30));

    list.Add(NewLine(10, 5, 20, 40));
    EXPECT_TRUE(list.GetBoundingBox(&box, true));
    EXPECT_EQ(box, CFloatRect(10, 5, 20, 40));
    // The list keeps the box it last worked out in m_box as well as handing it to the caller.
    EXPECT_EQ(list.m_box, box);

    // Moves everything by 100 in x with the skip on: the second line goes from 10 to 110, and the
    // off-page line stays at -50.
    EXPECT_TRUE(list.ApplyMatrix(CMatrix(1, 0, 0, 1, 100, 0), true));
    EXPECT_EQ(offPage->m_box.left, -50.0f);
    EXPECT_EQ(list.GetAt(1)->m_box.left, 110.0f);
    CSegArray empty;
    EXPECT_FALSE(empty.ApplyMatrix(CMatrix(), false));
}

TEST(SegArray, ClipsGlyphsAndGroupsToARectangle)
{
    CSegArray list;
    CGlyphSeg* inside = NewSquare(10, 10, 10);
    // Spans 90 to 110 in x, so the clip edge at 100 runs through its middle.
    CGlyphSeg* crossing = NewSquare(90, 10, 20);
    CGlyphSeg* touching = NewSquare(100, 50, 10); // its left edge lies on the rectangle's right edge
    CGlyphSeg* outside = NewSquare(200, 200, 10);
    list.Add(inside);
    list.Add(crossing);
    list.Add(touching);
    list.Add(outside);
    list.Add(NewLine(0, 0, 50, 50)); // other kinds are left out
    auto* group = new CGroupSeg;
    group->AddChild(NewSquare(10, 60, 5));
    group->AddChild(NewSquare(20, 60, 5));
    group->m_matrix = CMatrix(1, 0, 0, 1, 0, 10);
    // The matrix was set after the children were added, so the box is given by hand: y from 60 to
    // 65, moved by 10, is 70 to 75.
    group->m_box = CFloatRect(10, 70, 25, 75);
    list.Add(group);

    std::unique_ptr<CGroupSeg> clipped = list.ClipToRect(CFloatRect(0, 0, 100, 100));
    ASSERT_NE(clipped, nullptr);
    // The two inner squares, the touching one and the group remain. The far square and the line
    // are left out.
    ASSERT_EQ(clipped->GetChildCount(), 4);
    EXPECT_EQ(Written(*clipped->GetChild(0)), Written(*inside)); // whole: a clone
    EXPECT_EQ(clipped->GetChild(1)->m_box.right, 100.0f); // crossing: cut at the edge
    EXPECT_EQ(clipped->GetChild(2)->m_kind, SEG_GLYPH); // the touching one is kept
    ASSERT_EQ(clipped->GetChild(3)->m_kind, SEG_GROUP);
    // The group's children were clipped where the group shows them.
    EXPECT_EQ(static_cast<CGroupSeg*>(clipped->GetChild(3))->GetChild(0)->m_box, CFloatRect(10, 70, 15, 75));
    EXPECT_EQ(list.GetSize(), 6); // the source keeps its blocks

    // When nothing reaches the rectangle the result is null rather than an empty group.
    EXPECT_EQ(list.ClipToRect(CFloatRect(500, 500, 600, 600)), nullptr);
}

TEST(SegArray, AppendLeavesBothListsNamingTheBlocks)
{
    CSegArray a;
    CSegArray b;
    a.Add(NewLine(0, 0, 1, 1));
    b.Add(NewLine(2, 2, 3, 3));
    b.Add(NewLine(4, 4, 5, 5));
    EXPECT_EQ(a.Append(b), 1);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a.GetAt(2), b.GetAt(1));
    // Both lists name the same two blocks after Append, and both would delete them at the end of
    // the test. RemoveAll drops the pointers without deleting, which leaves the first list as the
    // only owner.
    b.RemoveAll();
    // An index past the end gives null, and removing at such an index, as below, changes nothing.
    EXPECT_EQ(a.GetAt(5), nullptr);
    EXPECT_EQ(a.Find(a.GetAt(1)), 1);
    a.RemoveAt(7);
    EXPECT_EQ(a.GetSize(), 3);

    std::vector<std::string> colors;
    a.GetAt(0)->SetColor(nullptr, 255, false);
    a.RegisterColors(colors);
    // Colours are registered as decimal text in order of first appearance. The two lines with
    // colour 0 give one entry.
    EXPECT_EQ(colors, (std::vector<std::string> { "255", "0" }));
}

TEST(SegArray, ARecordLongerThanItsMemoryIsLeftOutWhole)
{
    CSegArray list;
    list.Add(NewLine(0, 0, 10, 10));
    list.Add(new OverstatedSeg);
    list.Add(NewLine(5, 5, 20, 20));
    const std::vector<uint8_t> bytes = BufferOf(list);
    // Only the two real lines are counted: 5 + 98 + 1 = 104. The overstated block does not stop
    // the one behind it from being written.
    EXPECT_EQ(bytes.size(), 5u + 2 * 49 + 1);
    CReadFailureCollector capture;
    SegBufferStatus status;
    std::unique_ptr<CSegArray> back = ReadExact(bytes, &status);
    // Leaving the block out gives a well-formed buffer, so the reader finds nothing missing and
    // reports nothing.
    EXPECT_TRUE(status.complete);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetSize(), 2);
    EXPECT_TRUE(capture.Failures().empty());
}

TEST(SegArray, RecordsWithNumbersThatAreNotFiniteAreRefused)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    std::vector<uint8_t> glyph = Written(*std::unique_ptr<CGlyphSeg>(NewSquare(0, 0, 1)));
    // Points start at byte 68 and take 9 bytes each: two floats and a flag byte.
    StoreF32(glyph.data() + 68 + 9, nan); // the second point's x
    LineLayout line;
    line.end.y = inf;
    LineLayout lineBox;
    lineBox.box.left = -inf;
    GroupLayout group;
    group.matrix[7] = nan;
    GroupLayout groupBox;
    groupBox.box.bottom = inf;
    const std::vector<uint8_t> children = Buffer({ LineRecord(), LineRecord() });
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        { "glyph point", glyph },
        { "line end", LineRecord(line) },
        { "line box", LineRecord(lineBox) },
        { "group matrix", GroupRecord(children, group) },
        { "group box", GroupRecord(children, groupBox) },
    };
    // Each bad record follows a good line, so a count of 1 shows that the reader reached the
    // record and refused that one.
    for (const auto& [name, record] : cases) {
        SCOPED_TRACE(name);
        CReadFailureCollector capture;
        SegBufferStatus status;
        std::unique_ptr<CSegArray> list = ReadExact(Buffer({ LineRecord(), record }), &status);
        EXPECT_FALSE(status.complete);
        EXPECT_EQ(status.blocksRead, 1u);
        EXPECT_EQ(capture.Failures().size(), 1u);
    }
}

// A buffer longer than the pieces files are written and read in: its length is known only after
// the first piece went out, and records straddle the pieces on reading.
TEST(SegArrayPieces, ALongBufferStreamsAndReadsBackByteForByte)
{
    CSegArray list;
    // Mixed lists between the squares vary the record lengths, so piece borders fall at different
    // places within records, nested groups included.
    for (int i = 0; i < 12000; ++i) {
        if (i % 7 == 0)
            FillMixedList(list);
        else
            list.Add(NewSquare(
                static_cast<float>(i % 100), static_cast<float>(i / 100), 1, static_cast<uint32_t>(i)));
    }
    const std::vector<uint8_t> expected = BufferOf(list);
    ASSERT_GT(expected.size(), size_t { 2 } << 20);

    MemoryFile file;
    // With two bytes in front, the length field is at 3 and not at 1. Filling it in afterwards has
    // to count from where the buffer began, and "ab" must not be overwritten.
    file.Write("ab", 2);
    EXPECT_EQ(list.StreamToFile(file, kSegBufferEmptyLength), expected.size());
    ASSERT_EQ(file.Bytes().size(), expected.size() + 2);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.Bytes().begin() + 2));

    file.Seek(2);
    SegBufferStatus status;
    std::unique_ptr<CSegArray> back = CSegArray::ReadFromStream(file, expected.size(), &status, true);
    ASSERT_TRUE(back);
    EXPECT_TRUE(status.complete);
    EXPECT_EQ(back->GetSize(), list.GetSize());
    EXPECT_EQ(BufferOf(*back), expected);
}

// Damage far past the first piece ends the walk there, as reading the whole buffer at once does.
TEST(SegArrayPieces, DamageInALaterPieceKeepsTheBlocksBeforeIt)
{
    CSegArray list;
    for (int i = 0; i < 20000; ++i)
        list.Add(NewSquare(static_cast<float>(i % 100), static_cast<float>(i / 100), 1));
    std::vector<uint8_t> bytes = BufferOf(list);
    // Taking off the 5 header bytes and the end byte leaves 20000 records of equal length, so the
    // offset of any record is a simple product.
    const size_t recordLength = (bytes.size() - 6) / 20000;
    for (size_t damaged : { size_t { 15000 }, size_t { 19999 } }) {
        // The lengths stand for no progress, a record too short to be one, and a record far beyond
        // the end of the data.
        for (uint32_t badLength : { 0u, 7u, 0x7FFFFFFFu }) {
            std::vector<uint8_t> copy = bytes;
            // Skips the buffer header and the records before the damaged one, then that record's
            // tag, to reach its length field.
            StoreU32(copy.data() + 5 + damaged * recordLength + 1, badLength);
            SegBufferStatus whole;
            std::unique_ptr<CSegArray> fromMemory
                = CSegArray::ReadFromMemory(copy.data(), copy.size(), &whole, true);
            MemoryFile file(copy);
            SegBufferStatus pieces;
            std::unique_ptr<CSegArray> fromFile = CSegArray::ReadFromStream(file, copy.size(), &pieces, true);
            EXPECT_FALSE(pieces.complete);
            EXPECT_EQ(pieces.blocksRead, damaged);
            // The reader that works in pieces must stop at the same block as the one that sees the
            // whole buffer at once.
            EXPECT_EQ(pieces.blocksRead, whole.blocksRead);
        }
    }
    // A wrong end byte refuses the buffer before any block is read.
    bytes.back() = 0;
    MemoryFile file(bytes);
    SegBufferStatus status;
    EXPECT_FALSE(CSegArray::ReadFromStream(file, bytes.size(), &status, true));
    EXPECT_FALSE(status.complete);
    EXPECT_EQ(status.blocksRead, 0u);
}

// The blocks of a large buffer share the memory of their read, yet each lives on its own: taken
// into other lists, edited, copied and deleted in any order, and the memory goes back to the
// system with the last of them.
TEST(SegArrayPieces, BlocksReadTogetherLiveAndDieOneByOne)
{
    // Later checks compare with this number instead of 0, so chunks that were already alive do not
    // disturb them.
    const size_t chunksBefore = BlockArena::LiveChunks();
    CSegArray list;
    for (int i = 0; i < 20000; ++i) {
        if (i % 500 == 0)
            FillMixedList(list);
        else
            list.Add(NewSquare(
                static_cast<float>(i % 100), static_cast<float>(i / 100), 1, static_cast<uint32_t>(i)));
    }
    const std::vector<uint8_t> bytes = BufferOf(list);
    ASSERT_GT(bytes.size(), size_t { 1 } << 20);
    std::unique_ptr<CSegArray> read = ReadExact(bytes, nullptr);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetSize(), list.GetSize());
    EXPECT_GT(BlockArena::LiveChunks(), chunksBefore);

    // Every third block moves to another list, every seventh of the rest grows by a subpath.
    auto moved = std::make_unique<CSegArray>();
    // Running from the back keeps the indexes of the read list in step with those of the
    // originals, because a removal shifts only entries already visited. Inserting at the front
    // then keeps the moved blocks in their original order.
    for (int i = read->GetSize() - 1; i >= 0; --i) {
        CSeg* seg = read->GetAt(i);
        if (i % 3 == 0) {
            read->RemoveAt(i);
            moved->InsertAt(0, seg);
            // Selection serves as a mark here: it records which originals have a counterpart in
            // the moved list, for the sorting further down.
            list.GetAt(i)->m_selected = 1;
        } else if (i % 7 == 0 && seg->m_kind == SEG_GLYPH) {
            // The original at the same index gets the same extra rectangle, so the two sides still
            // have to match byte for byte after the edit.
            for (CSeg* both : { seg, list.GetAt(i) })
                static_cast<CGlyphSeg*>(both)->AddRectangle(500, 500, 501, 501);
        }
    }
    CSegArray copy;
    // The clone is made while the read blocks still exist, and its bytes are noted for a
    // comparison after all of them are gone.
    copy.Add(read->GetAt(1)->Clone().release());
    const std::vector<uint8_t> copyBytes = BufferOf(copy);
    // The other blocks go one by one, from the back.
    CSegArray kept, movedOriginals;
    // Clones are sorted into the two lists, so the originals stay with their own list and no block
    // is deleted twice.
    for (int i = 0; i < list.GetSize(); ++i)
        (list.GetAt(i)->m_selected ? movedOriginals : kept).Add(list.GetAt(i)->Clone().release());
    EXPECT_EQ(BufferOf(*read), BufferOf(kept));
    // Each block is deleted before its pointer is dropped, as RemoveAt frees nothing. The moved
    // blocks were read into the same memory and must come through this unchanged.
    while (!read->IsEmpty()) {
        delete read->GetAt(read->GetSize() - 1);
        read->RemoveAt(read->GetSize() - 1);
    }
    read.reset();
    EXPECT_EQ(BufferOf(*moved), BufferOf(movedOriginals));
    // The moved blocks still hold chunks although the list they were read into is gone. Only
    // deleting them as well brings the count back to where it started.
    EXPECT_GT(BlockArena::LiveChunks(), chunksBefore);
    moved.reset();
    EXPECT_EQ(BlockArena::LiveChunks(), chunksBefore);
    // The copy was made on the heap and outlives the read.
    EXPECT_EQ(BufferOf(copy), copyBytes);
}
