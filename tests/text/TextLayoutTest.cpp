// The layout base: its defaults, the running attributes at an index, and the layout records
// (round trips byte for byte, damaged records refused).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "model/GlyphSeg.h"
#include "model/Seg.h"
#include "platform/ByteIO.h"
#include "text/StraightLayout.h"
#include "text/TextLayout.h"

namespace {

// WriteRecord makes the memory block itself and returns the number of valid bytes in it.
std::vector<uint8_t> RecordOf(const CTextLayout& layout)
{
    MemoryHandle memory;
    const uint32_t length = layout.WriteRecord(memory);
    // A length of 0 means the layout has no record. The base then leaves the handle null, so this
    // return must come before the handle is used.
    if (!length)
        return {};
    return std::vector<uint8_t>(memory->Data(), memory->Data() + length);
}

// A record read from exactly its own bytes (no slack behind it for a reader to stray into).
std::unique_ptr<CTextLayout> Read(const std::vector<uint8_t>& record)
{
    // An empty record still gives a non-null pointer here, with size 0. The copy is freed on
    // return, so the layout must not keep a pointer into it.
    auto copy = std::make_unique<uint8_t[]>(record.size());
    // The data pointer of an empty vector may be null, and memcpy must not be given null even for
    // zero bytes.
    if (!record.empty())
        std::memcpy(copy.get(), record.data(), record.size());
    return CTextLayout::CreateLayoutFromRecord(copy.get(), record.size());
}

TEST(TextLayoutRecord, StraightRecordRoundTripsByteForByte)
{
    // Modes 0 to 3 are written as the characters '1' to '4', so mode 2 gives '3'.
    for (uint8_t mode = 0; mode < 4; ++mode) {
        for (uint16_t flags : { uint16_t(0), uint16_t(LAYOUT_FILL) }) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(flags));
            CStraightLayout layout(1.5f, -2.25f, 300.0f, 40.125f, nullptr, nullptr);
            layout.SetCode(mode);
            layout.SetFlags(flags);
            const std::vector<uint8_t> record = RecordOf(layout);
            // One character, a four-byte length, the code byte and four floats make 1 + 4 + 1 + 16
            // = 22 bytes. The flag byte is added only when a flag is set.
            ASSERT_EQ(record.size(), flags ? 23u : 22u);
            EXPECT_EQ(record[0], '1' + mode);
            // The stored length counts the whole record, the character and the length field
            // included.
            EXPECT_EQ(LoadU32(&record[1]), record.size());
            EXPECT_EQ(record[5], mode);
            EXPECT_EQ(LoadF32(&record[6]), 1.5f);
            EXPECT_EQ(LoadF32(&record[18]), 40.125f);

            std::unique_ptr<CTextLayout> read = Read(record);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->GetCode(), mode);
            EXPECT_EQ(read->GetFlags(), flags);
            EXPECT_EQ(
                static_cast<CStraightLayout&>(*read).GetBox(), CFloatRect(1.5f, -2.25f, 300.0f, 40.125f));
            EXPECT_EQ(read->GetBoxArray(), nullptr);
            // Writing the read layout again also covers the bytes not checked one by one, such as
            // the two middle floats at 10 and 14.
            EXPECT_EQ(RecordOf(*read), record);
        }
    }
}

// "Fill line" survives saving, copying and undo, which all go through the record.
TEST(TextLayoutRecord, FillFlagIsKeptInTheRecord)
{
    CStraightLayout layout(0, 0, 100, 0, nullptr, nullptr);
    layout.SetFlags(LAYOUT_FILL);
    std::unique_ptr<CTextLayout> read = Read(RecordOf(layout));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetFlags() & LAYOUT_FILL, LAYOUT_FILL);
}

// Records of files written before the flag byte have 22 bytes and no flags; the reader takes the
// mode from the record character, not from the code byte.
TEST(TextLayoutRecord, OlderStraightRecordReadsWithoutFlags)
{
    std::vector<uint8_t> record(22, 0);
    record[0] = '3';
    StoreU32(&record[1], 22);
    // The code byte disagrees with the character on purpose: '3' means mode 2, the byte says 0.
    record[5] = 0;
    StoreF32(&record[14], 50);
    std::unique_ptr<CTextLayout> read = Read(record);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetCode(), LAYOUT_TOP_DOWN);
    EXPECT_EQ(read->GetFlags(), 0);
    // Writing again puts the mode taken from the character into the code byte, so such a record
    // does not come back byte for byte.
    EXPECT_EQ(RecordOf(*read)[5], LAYOUT_TOP_DOWN);
    // Only the fill bit is taken from the flag byte.
    record.push_back(0xFF);
    // The stated length has to grow with the data, or the new byte would lie outside the record it
    // describes.
    StoreU32(&record[1], 23);
    EXPECT_EQ(Read(record)->GetFlags(), LAYOUT_FILL);
}

struct DamagedRecord {
    const char* name;
    std::vector<uint8_t> bytes;
};

// Builds a zero-filled record whose stated length and real size are chosen apart, so that a case
// can make them disagree.
std::vector<uint8_t> Straight(uint8_t character, uint32_t length, size_t size)
{
    std::vector<uint8_t> record(size, 0);
    if (size > 0)
        record[0] = character;
    // The length takes bytes 1 to 4, so a record of 4 bytes, as in "head cut", has no room for it
    // and gets none.
    if (size >= 5)
        StoreU32(&record[1], length);
    return record;
}

TEST(TextLayoutRecord, DamagedRecordsAreRefused)
{
    // A stated length must reach the end of the box, 22 for the straight kinds, and must not pass
    // the data given: 21 and 23 with 22 bytes fail on either side. 0xFFFFFFFF would wrap round in
    // a check that adds to it in 32 bits.
    const DamagedRecord cases[] = {
        { "empty", {} },
        { "head cut", Straight('1', 22, 4) },
        { "only the head", Straight('1', 22, 6) },
        { "record character 8", Straight('8', 22, 22) },
        { "record character 0", Straight(0, 22, 22) },
        { "arc length one short", Straight('5', 35, 36) },
        { "length 0", Straight('1', 0, 22) },
        { "length of the head only", Straight('2', 6, 22) },
        { "length one short", Straight('1', 21, 22) },
        { "length past the data", Straight('1', 23, 22) },
        { "length far past the data", Straight('4', 0xFFFFFFFF, 22) },
        { "data cut before the box ends", Straight('1', 22, 21) },
    };
    for (const DamagedRecord& c : cases)
        EXPECT_FALSE(Read(c.bytes)) << c.name;
    // Read always passes a real pointer, so null with a plausible size is tried directly.
    EXPECT_FALSE(CTextLayout::CreateLayoutFromRecord(nullptr, 22));
    EXPECT_FALSE(CStraightLayout::CreateFromRecord(nullptr, 22));
    // The straight reader refuses other kinds' records on its own too.
    const std::vector<uint8_t> arc = Straight('5', 22, 22);
    // Length and size are both a valid 22 here, so only the character '5' can cause the refusal.
    EXPECT_FALSE(CStraightLayout::CreateFromRecord(arc.data(), arc.size()));
}

// A layout kind that keeps every default of the base.
class PlainLayout : public CTextLayout { };

// Keeps the template id and title a layout hands over, so that a test can read back what was asked
// for. Page 0 means no page; the window calls do nothing.
class RecordingHost : public CPropertyHost {
public:
    bool HasWindow() const override { return true; }
    int PageId() const override { return m_page; }
    void DestroyPage() override { m_page = 0; }
    bool CreatePage(int templateId) override
    {
        m_page = templateId;
        return true;
    }
    void HidePage() override { }
    DeviceRect WindowRect() const override { return {}; }
    DevicePoint PageClientSize() const override { return {}; }
    void MoveWindow(int, int, int, int) override { }
    void ShowWindow() override { }
    void SetTitle(const std::string& title) override { m_title = title; }

    int m_page = 0;
    std::string m_title;
};

TEST(TextLayoutBase, Defaults)
{
    PlainLayout layout;
    MemoryHandle memory;
    // With no record to write, the base returns 0 and must leave the handle null as well.
    EXPECT_EQ(layout.WriteRecord(memory), 0u);
    EXPECT_FALSE(memory);
    EXPECT_FALSE(layout.MakeLineStrokes());
    EXPECT_EQ(layout.GetPropertyPageId(), 264);
    RecordingHost host;
    EXPECT_TRUE(layout.CreatePropertyPage(&host));
    EXPECT_EQ(host.m_page, 264);
    layout.SetPropertyTitle(&host);
    EXPECT_EQ(host.m_title, "Non Properties");
    EXPECT_FALSE(layout.ReadProperties(&host));
    // The points start at 1, 1 so that the check below proves they are set to zero and not just
    // left alone.
    FloatPoint p1 { 1, 1 }, p2 { 1, 1 };
    EXPECT_EQ(layout.GetCaretAt(0, 5, 5, p1, p2), 0);
    EXPECT_TRUE(p1.x == 0 && p1.y == 0 && p2.x == 0 && p2.y == 0);
    // No box array was set, so looking up an item or a next character has to cope with a null
    // list.
    EXPECT_EQ(layout.GetBoxAt(0), nullptr);
    EXPECT_EQ(layout.NextCharIndex(-1), -1);

    // The base places a cell by the character's size at its origin.
    auto ch = MakeChar(0, 'a', 20, 10, 0.5f);
    // The origin becomes the matrix's shift and the size its scale over a cell of 1024 units: a
    // width of 20 gives 20 / 1024, so x = 1024 lands at 3 + 20 = 23.
    ch->m_OriginX = 3;
    ch->m_OriginY = 4;
    EXPECT_EQ(*layout.GetBoxMatrix(ch.get()), CMatrix(20.0f / 1024, 0, 0, 10.0f / 1024, 3, 4));
    // A null character gives a default matrix, not a null pointer, so the result can be
    // dereferenced.
    EXPECT_EQ(*layout.GetBoxMatrix(nullptr), CMatrix());
}

// A list of items the test owns.
class Items {
public:
    explicit Items(std::vector<std::unique_ptr<CBox>> items)
    {
        for (auto& item : items)
            boxes.Add(item.release());
    }
    // The layouts are handed a pointer to this list, so Items has to be declared before the layout
    // to outlive it. Copying is ruled out because two lists would delete the same boxes.
    ~Items() { boxes.DeleteAll(); }
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;
    CBoxArray boxes;
};

// An initializer list cannot hand over unique_ptrs, since its elements are const, so each argument
// is moved in here. The fold keeps the order of the arguments, which becomes the index order.
template <typename... T> std::vector<std::unique_ptr<CBox>> List(T&&... items)
{
    std::vector<std::unique_ptr<CBox>> list;
    (list.push_back(std::forward<T>(items)), ...);
    return list;
}

TEST(TextLayoutBase, CharacterIndicesSkipControlItems)
{
    // The characters are at 1 and 4, with control items at 0, 2 and 3.
    Items items(List(MakeCtrl(1), MakeChar(0, 'a', 1, 1), MakeCtrl(2), MakeCtrl(2), MakeChar(0, 'b', 1, 1)));
    PlainLayout layout;
    layout.SetBoxArray(&items.boxes);
    // -1 means "before the first item" as an argument and "no such character" as a result.
    EXPECT_EQ(layout.NextCharIndex(-1), 1);
    EXPECT_EQ(layout.NextCharIndex(1), 4);
    EXPECT_EQ(layout.NextCharIndex(4), -1);
    EXPECT_EQ(layout.PrevCharIndex(4), 1);
    EXPECT_EQ(layout.PrevCharIndex(1), -1);
    // An index past the end is allowed: the search then begins at the last item.
    EXPECT_EQ(layout.PrevCharIndex(99), 4);
}

TEST(TextLayoutBase, RunningAttributesAtAnIndex)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> controls;
        uint16_t style;
        uint16_t indent;
    };
    // The order of the codes counts: 16 after 4 joins it to give 20, while 4 after 16 leaves only
    // 4. 32800 is 32 with the top bit (32768) set and takes back the indent that 32 began.
    const Case cases[] = {
        { "4 then 16", { 4, 16 }, 20, 0 },
        { "16 then 4", { 16, 4 }, 4, 0 },
        { "indent begin and end", { 32, 32800 }, 0, 0 },
        { "indent begin", { 32 }, 0, 1 },
    };
    for (const Case& c : cases) {
        Items items({});
        for (uint16_t code : c.controls)
            items.boxes.Add(MakeCtrl(code).release());
        items.boxes.Add(MakeChar(0, 'a', 1, 1).release());
        PlainLayout layout;
        layout.SetBoxArray(&items.boxes);
        // The character stands right after the controls, so its index equals their number and all
        // of them are in force there.
        std::unique_ptr<CTextAttr> attr = layout.GetAttrAt(static_cast<int>(c.controls.size()));
        EXPECT_EQ(attr->m_AlignStyle, c.style) << c.name;
        EXPECT_EQ(attr->m_IndentLevel, c.indent) << c.name;
    }
}

TEST(TextLayoutBase, AttributesAtTheStartBeginAtTheModesFirstLine)
{
    // The box sides are all different (1, 2, 30, 40), so the position shows which one was used:
    // the top for modes 0 and 1, the left for 2, the right for 3.
    const struct {
        uint8_t mode;
        float pos;
    } cases[] = { { 0, 2 }, { 1, 2 }, { 2, 1 }, { 3, 30 } };
    for (const auto& c : cases) {
        CStraightLayout layout(1, 2, 30, 40, nullptr, nullptr);
        layout.SetCode(c.mode);
        float size = -1, pos = -1;
        std::unique_ptr<CTextAttr> attr = layout.GetAttrAt(0, &size, &pos);
        EXPECT_EQ(pos, c.pos) << int(c.mode);
        EXPECT_EQ(attr->m_LineGap, 0);
        EXPECT_EQ(attr->m_IndentLevel, 0);
    }
}

TEST(TextLayoutBase, LineSizeAndPositionOfTheLinesBefore)
{
    // Two laid-out lines of a horizontal text, a line gap of 2 in force.
    auto gap = MakeCtrl(CTRL_LINE_GAP);
    gap->SetGap(2);
    auto a = MakeChar(0, 'a', 10, 10);
    a->m_OriginY = 10;
    // The mark ends the first line after 'a'; 'b' and 'c' form the second.
    a->m_Attr = CHAR_LINE_END_MARK;
    auto b = MakeChar(0, 'b', 10, 14);
    b->m_OriginY = 26;
    auto c = MakeChar(0, 'c', 10, 8);
    c->m_OriginY = 26;
    Items items(List(std::move(gap), std::move(a), std::move(b), std::move(c)));
    CStraightLayout layout(0, 0, 100, 0, nullptr, &items.boxes);
    float size = 0, pos = 0;
    // Index 4 is one past the last item, so every item counts, the gap at 0 included.
    layout.GetAttrAt(4, &size, &pos);
    // The second line is as tall as its tallest character, 14 and not the last one's 8, and the
    // gap adds 2. It begins at 12: the first line's 10 plus the gap, or 26 - 14.
    EXPECT_EQ(size, 16);
    EXPECT_EQ(pos, 12);
}

} // namespace
