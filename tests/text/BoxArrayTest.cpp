/*
 * Checks the items of a text line and the list that holds them: CCharBox for characters, CCtrlBox
 * for controls, CBoxArray for the list. Items are written as packed records, and a list wraps its
 * records in a header and an end byte for memory or the clipboard; the helpers build the same
 * bytes by hand, so writer and reader are each held to a fixed layout. Damaged input must give a
 * shorter list or none. The later tests cover list searches and metrics, applying attributes,
 * constructing characters from a text attribute, measuring, and the matrices that place a cell.
 * Lists here borrow their items unless a test calls DeleteAll.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BoxTestSupport.h"
#include "model/ReadFailures.h"
#include "platform/Clipboard.h"

namespace {

// A character with every field distinct, and its record as laid out field by field.
std::unique_ptr<CCharBox> FullChar()
{
    // The values differ from field to field, so two fields written at each other's offsets would
    // show up in the comparison.
    auto c = MakeChar(0x4286, 0xB0A1, 12.5f, 20.0f, 1.0f);
    c->m_InkWidth = 11.0f;
    c->m_InkHeight = 19.0f;
    c->m_Angle = 30.0f;
    c->m_SkewX = -10.0f;
    c->m_SkewY = 5.0f;
    c->m_Box = CFloatRect(1, 2, 3, 4);
    c->m_OriginX = 100.0f;
    c->m_OriginY = 200.0f;
    c->m_Color = 0x00112233;
    c->m_FontId = 7;
    c->m_Spare = 0x5A5A;
    c->m_Attr = 0x8086;
    return c;
}

// The fields are packed without padding, so the 32-bit length sits at offset 1 and the flag word
// at 5. The record ends with the 16-bit word at 73, which gives 75 bytes.
std::vector<uint8_t> FullCharRecord()
{
    std::vector<uint8_t> r(75, 0);
    r[0] = 18;
    StoreU32(&r[1], 75);
    StoreU16(&r[5], 0x4286);
    StoreF32(&r[7], 12.5f);
    StoreF32(&r[11], 20.0f);
    StoreF32(&r[15], 11.0f);
    StoreF32(&r[19], 19.0f);
    StoreF32(&r[23], 1.0f);
    StoreU16(&r[27], 0xB0A1);
    StoreF32(&r[29], 30.0f);
    StoreF32(&r[33], -10.0f);
    StoreF32(&r[37], 5.0f);
    StoreF32(&r[41], 1);
    StoreF32(&r[45], 2);
    StoreF32(&r[49], 3);
    StoreF32(&r[53], 4);
    StoreF32(&r[57], 100.0f);
    StoreF32(&r[61], 200.0f);
    StoreU32(&r[65], 0x00112233);
    StoreU16(&r[69], 7);
    StoreU16(&r[71], 0x5A5A);
    StoreU16(&r[73], 0x8086);
    return r;
}

// A control record has type 17 and 21 bytes; the flag word 0x8000 marks it as a control, where a
// character's record has type 18.
std::vector<uint8_t> CtrlRecord(uint16_t code, uint32_t value, uint32_t on, uint32_t spare)
{
    std::vector<uint8_t> r(21, 0);
    r[0] = 17;
    StoreU32(&r[1], 21);
    StoreU16(&r[5], 0x8000);
    StoreU16(&r[7], code);
    StoreU32(&r[9], value);
    StoreU32(&r[13], on);
    StoreU32(&r[17], spare);
    return r;
}

// A blob of the given record bytes: header, records, end byte.
std::vector<uint8_t> Blob(const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<uint8_t> blob = { 3, 0, 0, 0, 0 };
    for (const auto& r : records)
        blob.insert(blob.end(), r.begin(), r.end());
    // The end byte goes in before the total is stored, because the total counts it: one control
    // gives 5 + 21 + 1 = 27.
    blob.push_back(0xFE);
    StoreU32(&blob[1], static_cast<uint32_t>(blob.size()));
    return blob;
}

// Reads a blob held in a buffer of exactly its size, so that the sanitizers see any read past it.
OwnedBoxArray ReadExact(const std::vector<uint8_t>& bytes)
{
    // An empty blob still gets a one-byte buffer, but the reader is told the true size, 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty())
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    return CBoxArray::ReadFromMemory(exact.get(), bytes.size());
}

} // namespace

TEST(CharItemRecords, FieldsLieAtTheirOffsets)
{
    EXPECT_EQ(RecordOf(*FullChar()), FullCharRecord());
    CCtrlBox ctrl;
    ctrl.m_Code = CTRL_CHAR_GAP;
    ctrl.SetGap(2.5f);
    ctrl.m_Switch = 9;
    ctrl.m_Spare = 0xDEADBEEF;
    // A gap is stored as the bits of a float in the record's 32-bit value field: 2.5f is
    // 0x40200000.
    uint32_t gapBits;
    const float gap = 2.5f;
    std::memcpy(&gapBits, &gap, 4);
    EXPECT_EQ(RecordOf(ctrl), CtrlRecord(1, gapBits, 9, 0xDEADBEEF));
    ByteWriter out;
    // WriteRecord returns the size of its own record, not the running total of the writer: the
    // second call gives 75, not 96.
    EXPECT_EQ(ctrl.WriteRecord(out), 21u);
    EXPECT_EQ(FullChar()->WriteRecord(out), 75u);
}

TEST(CharItemRecords, ReadBackEveryFieldButTheGlyph)
{
    const std::vector<uint8_t> record = FullCharRecord();
    std::unique_ptr<CBox> box = CBox::CreateFromRecord(record.data(), record.size());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsCharBox());
    EXPECT_FALSE(box->IsSingleByte());
    EXPECT_TRUE(box->IsSelected());
    EXPECT_EQ(RecordOf(*box), record);
    // The outline is not part of the record, so an item just read has none cached.
    EXPECT_EQ(static_cast<CCharBox*>(box.get())->GetCachedOutline(), nullptr);
    EXPECT_EQ(RecordOf(*box->Clone()), record);

    const std::vector<uint8_t> ctrl = CtrlRecord(CTRL_STYLE_512, 0, 1, 77);
    box = CBox::CreateFromRecord(ctrl.data(), ctrl.size());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsCtrlBox());
    EXPECT_FALSE(box->IsSelected());
    EXPECT_EQ(RecordOf(*box), ctrl);
    EXPECT_EQ(RecordOf(*box->Clone()), ctrl);

    // Each reader refuses the other's record.
    EXPECT_EQ(CCtrlBox::CreateFromRecord(record.data(), record.size()), nullptr);
    EXPECT_EQ(CCharBox::CreateFromRecord(ctrl.data(), ctrl.size()), nullptr);
}

TEST(CharItemRecords, ShortOrContradictoryRecordsGiveNoItem)
{
    std::vector<uint8_t> record = FullCharRecord();
    // The bytes at hand and the length field both bound the record.
    for (size_t available : { size_t { 0 }, size_t { 1 }, size_t { 5 }, size_t { 74 } }) {
        // The sizes stop before the type, after it, after the length field, and one byte short of
        // a whole record. The extra byte keeps the buffer from being empty.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[available + 1]);
        std::memcpy(exact.get(), record.data(), available);
        EXPECT_EQ(CBox::CreateFromRecord(exact.get(), available), nullptr) << available;
    }
    // All 75 bytes are there, but the length field claims 74, and that alone is enough to refuse
    // the record.
    StoreU32(&record[1], 74);
    EXPECT_EQ(CBox::CreateFromRecord(record.data(), record.size()), nullptr);
    // A longer record is read by its first 75 bytes.
    record = FullCharRecord();
    StoreU32(&record[1], 80);
    // The five added bytes are ignored on reading and gone when the item is written again.
    record.resize(80, 0xEE);
    std::unique_ptr<CBox> longer = CBox::CreateFromRecord(record.data(), record.size());
    ASSERT_NE(longer, nullptr);
    EXPECT_EQ(RecordOf(*longer), FullCharRecord());
    // The flag word must agree with the type.
    record = FullCharRecord();
    // 0x8000 marks a control, so it contradicts record type 18; below, a control record without
    // that bit is refused in the same way.
    StoreU16(&record[5], 0x8000);
    EXPECT_EQ(CBox::CreateFromRecord(record.data(), record.size()), nullptr);
    std::vector<uint8_t> ctrl = CtrlRecord(1, 0, 0, 0);
    StoreU16(&ctrl[5], 0x0086);
    EXPECT_EQ(CBox::CreateFromRecord(ctrl.data(), ctrl.size()), nullptr);
    ctrl = CtrlRecord(1, 0, 0, 0);
    StoreU32(&ctrl[1], 20);
    EXPECT_EQ(CBox::CreateFromRecord(ctrl.data(), ctrl.size()), nullptr);
    ctrl[0] = 19;
    EXPECT_EQ(CBox::CreateFromRecord(ctrl.data(), ctrl.size()), nullptr);
}

TEST(CharItemBlob, SizesAndBytesAreAsLaidOut)
{
    CBoxArray list;
    MemoryHandle block;
    // An empty list writes nothing at all, not even a header, and leaves the handle null.
    EXPECT_EQ(list.WriteToMemory(block), 0u);
    EXPECT_EQ(block, nullptr);

    std::unique_ptr<CCharBox> c = FullChar();
    // The list only borrows the item here; c still owns it and frees it, so DeleteAll must not be
    // called.
    list.Add(c.get());
    ASSERT_EQ(list.WriteToMemory(block), 81u);
    // The block is 10 bytes longer than the blob, and those bytes are zero. Use the returned
    // length, not Size(), to find the end of the data.
    ASSERT_EQ(block->Size(), 91u);
    std::vector<uint8_t> expected = Blob({ FullCharRecord() });
    ASSERT_EQ(expected.size(), 81u);
    EXPECT_EQ(std::vector<uint8_t>(block->Data(), block->Data() + 81), expected);
    for (size_t i = 81; i < 91; ++i)
        EXPECT_EQ(block->Data()[i], 0) << i;

    CBoxArray ctrlOnly;
    std::unique_ptr<CCtrlBox> ctrl = MakeCtrl(CTRL_ALIGN_8);
    ctrlOnly.Add(ctrl.get());
    EXPECT_EQ(BlobOf(ctrlOnly), Blob({ CtrlRecord(8, 0, 0, 0) }));
    EXPECT_EQ(BlobOf(ctrlOnly).size(), 27u);
}

TEST(CharItemBlob, ThousandCharactersRoundTrip)
{
    CBoxArray list;
    // Released items belong to the list from here on and are freed by DeleteAll at the end.
    for (int i = 0; i < 1000; ++i)
        list.Add(MakeChar(0, static_cast<uint16_t>('A' + i % 26), 10, 10, 0.5f).release());
    MemoryHandle block;
    const uint32_t total = list.WriteToMemory(block);
    EXPECT_EQ(total, 5u + 75u * 1000u + 1u);
    EXPECT_EQ(LoadU32(block->Data() + 1), total);
    EXPECT_EQ(block->Data()[total - 1], 0xFE);
    // The reader gets the whole block with its spare bytes and must stop at the total in the
    // header.
    OwnedBoxArray back = CBoxArray::ReadFromMemory(block->Data(), block->Size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSize(), 1000);
    EXPECT_EQ(BlobOf(*back), std::vector<uint8_t>(block->Data(), block->Data() + total));
    list.DeleteAll();
}

// Damage to the frame (first byte, total, end byte) gives no list and no message. Damage to a
// record gives one message, ends the reading and keeps the items before it; if there are none,
// there is no list either.
TEST(CharItemBlob, DamagedBlobsEndCleanly)
{
    const std::vector<uint8_t> ctrl = CtrlRecord(4, 0, 0, 0);
    const std::vector<uint8_t> character = FullCharRecord();
    std::vector<uint8_t> shortChar = character;
    StoreU32(&shortChar[1], 21); // below the character's 75 bytes
    std::vector<uint8_t> zeroLength = ctrl;
    // A reader that moved on by this length would stay on the same record for ever.
    StoreU32(&zeroLength[1], 0);
    std::vector<uint8_t> unknown = ctrl;
    unknown[0] = 19;
    std::vector<uint8_t> pastEnd = ctrl;
    StoreU32(&pastEnd[1], 1000);
    std::vector<uint8_t> badTotal = Blob({ ctrl });
    StoreU32(&badTotal[1], 0);
    std::vector<uint8_t> longTotal = Blob({ ctrl });
    // The blob has 27 bytes, so a total of 28 reaches one past its end.
    StoreU32(&longTotal[1], 28);
    std::vector<uint8_t> noEnd = Blob({ ctrl });
    noEnd.back() = 0;
    std::vector<uint8_t> wrongStart = Blob({ ctrl });
    wrongStart[0] = 2;
    // A record cut off by the end byte: its type and three length bytes, then 0xFE.
    std::vector<uint8_t> cut = { 3, 0, 0, 0, 0 };
    // The blob is 5 + 21 + 5 = 31 bytes long, and its end byte lies where the fourth length byte
    // of the second record should be.
    cut.insert(cut.end(), ctrl.begin(), ctrl.end());
    cut.insert(cut.end(), { 18, 75, 0, 0, 0xFE });
    StoreU32(&cut[1], static_cast<uint32_t>(cut.size()));

    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        int items; // -1: no list
        size_t messages;
    };
    const Case cases[] = {
        { "good", Blob({ ctrl, character }), 2, 0 },
        { "empty list", Blob({}), -1, 0 },
        { "too short for a header", { 3, 6, 0 }, -1, 0 },
        { "zero total length", badTotal, -1, 0 },
        { "total past the data", longTotal, -1, 0 },
        { "missing end byte", noEnd, -1, 0 },
        { "wrong first byte", wrongStart, -1, 0 },
        { "record below its minimum", Blob({ ctrl, shortChar, character }), 1, 1 },
        { "zero record length", Blob({ ctrl, zeroLength, ctrl }), 1, 1 },
        { "record past the end byte", Blob({ ctrl, pastEnd }), 1, 1 },
        { "unknown record type", Blob({ ctrl, unknown, ctrl }), 1, 1 },
        { "unknown first record", Blob({ unknown, ctrl }), -1, 1 },
        { "record cut by the end", cut, 1, 1 },
    };
    for (const Case& c : cases) {
        // A new collector for each case keeps the messages of one case out of the count of the
        // next.
        CReadFailureCollector capture;
        OwnedBoxArray list = ReadExact(c.blob);
        EXPECT_EQ(list ? list->GetSize() : -1, c.items) << c.what;
        // A fatal check, because the lines below read the first failure.
        ASSERT_EQ(capture.Failures().size(), c.messages) << c.what;
        if (c.messages) {
            EXPECT_EQ(capture.Failures()[0].text, "Invalidate CBoxArray Data Structure!");
            EXPECT_EQ(capture.Failures()[0].caption, " Data Structure error");
        }
    }
}

TEST(CharItemBlob, EveryCutAndEveryByteValueIsSafe)
{
    const std::vector<uint8_t> good
        = Blob({ CtrlRecord(1, 0, 0, 0), FullCharRecord(), CtrlRecord(32, 0, 0, 0) });
    CReadFailureCollector capture;
    // Each cut blob is shorter than the total in its header, or too short to have one, so none may
    // give a list.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(ReadExact(std::vector<uint8_t>(good.begin(), good.begin() + n)), nullptr) << n;
    for (size_t i = 0; i < good.size(); ++i) {
        // The values include the two record types (0x11 and 0x12) and the end byte 0xFE, so damage
        // can turn a byte into a false record start or end. The blob has 123 bytes, which makes
        // 861 reads.
        for (uint8_t value : { 0x00, 0x01, 0x11, 0x12, 0x80, 0xFE, 0xFF }) {
            std::vector<uint8_t> bad = good;
            bad[i] = value;
            OwnedBoxArray list = ReadExact(bad);
            // Records are at least 21 bytes long: no more items than fit the blob.
            if (list)
                EXPECT_LE(list->GetSize(), 8);
        }
    }
}

TEST(CharItemBlob, ClipboardCarriesTheList)
{
    // The format numbers in g_ClipboardFormats come from this call, so it stands before their
    // first use.
    RegisterPrivateClipboardFormats();
    EXPECT_EQ(ClipboardFormatName(g_ClipboardFormats.textBoxes), "Brantwell V60 - [TextBoxes]");
    CBoxArray list;
    std::unique_ptr<CCtrlBox> ctrl = MakeCtrl(CTRL_LINE_GAP, 0x40200000);
    std::unique_ptr<CCharBox> c = FullChar();
    list.Add(ctrl.get());
    list.Add(c.get());
    std::vector<std::pair<ClipboardFormat, std::vector<uint8_t>>> items = { { CF_TEXT, { 'x' } } };
    // The list is added beside the entries already there, so text and items go to the clipboard in
    // one call.
    ASSERT_TRUE(list.AppendClipboardItem(items));
    ASSERT_TRUE(SetClipboardData(items));
    OwnedBoxArray back = CBoxArray::ReadFromClipboard();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BlobOf(*back), BlobOf(list));
    const std::vector<uint8_t> text = GetClipboardData(CF_TEXT);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], 'x') << "the plain text goes with the items";

    // Nothing to copy leaves the items as they are; plain text alone gives no list.
    CBoxArray empty;
    EXPECT_FALSE(empty.AppendClipboardItem(items));
    EXPECT_EQ(items.size(), 2u);
    // Setting the clipboard replaces all of its contents, so the list stored above is gone.
    ASSERT_TRUE(SetClipboardData({ { CF_TEXT, { 'y' } } }));
    EXPECT_EQ(CBoxArray::ReadFromClipboard(), nullptr);
}

TEST(CharItemList, NeighbourIndicesSkipControlItems)
{
    CBoxArray list;
    std::unique_ptr<CBox> items[] = { MakeCtrl(CTRL_ALIGN_4), MakeChar(0, 'a', 1, 1), MakeCtrl(CTRL_CHAR_GAP),
        MakeChar(0, 'b', 1, 1), MakeCtrl(CTRL_ALIGN_8) };
    for (auto& item : items)
        list.Add(item.get());
    // PrevCharIndex looks before the given index and returns that index itself when it finds no
    // character, while NextCharIndex returns -1. The list size is allowed as a start for the one
    // (5 gives 3), and -1 for the other (gives 1).
    EXPECT_EQ(list.PrevCharIndex(0), 0);
    EXPECT_EQ(list.PrevCharIndex(1), 1) << "preceded only by a control item";
    EXPECT_EQ(list.PrevCharIndex(3), 1);
    EXPECT_EQ(list.PrevCharIndex(5), 3);
    EXPECT_EQ(list.NextCharIndex(-1), 1);
    EXPECT_EQ(list.NextCharIndex(1), 3);
    EXPECT_EQ(list.NextCharIndex(3), -1);
    EXPECT_EQ(list.IndexOf(items[3].get()), 3);
    CCtrlBox stranger;
    EXPECT_EQ(list.IndexOf(&stranger), -1);
}

TEST(CharItemList, LineMetricsUseTheStoredFactors)
{
    CBoxArray list;
    std::unique_ptr<CBox> items[] = { MakeChar(0, 'a', 10, 8, 1), MakeCtrl(CTRL_CHAR_GAP),
        MakeChar(0, 'b', 10, 12, 1), MakeChar(0, 13, 0, 30, 0), MakeChar(0x4000, 0xB0A1, 10, 10, 1) };
    for (auto& item : items)
        list.Add(item.get());
    float length = 0, height = 0;
    int count = 0;
    // Control items and the line end (code 13) are left out: the count is 3 of 5 items, and the
    // height is the largest of 8, 12 and 10, not the line end's 30.
    EXPECT_EQ(list.GetLineMetrics(&length, &height, &count, false), 25.0f);
    EXPECT_EQ(length, 25.0f);
    EXPECT_EQ(height, 12.0f) << "the line end does not count";
    EXPECT_EQ(count, 3);
    // Each output may be null when only the returned length is wanted.
    EXPECT_EQ(list.GetLineMetrics(nullptr, nullptr, nullptr, true), 30.0f);
}

TEST(CharItemList, ApplyAttrChangesWhatTheMaskSays)
{
    LanguageScope languages;
    CTextAttr attr;
    attr.m_Width = 7;
    attr.m_Height = 9;
    attr.m_Angle = 15;
    attr.m_SkewX = 3;
    attr.m_SkewY = 4;
    attr.m_FontCode = 0xF386; // font type 3 of GB2312, with flag bits above
    attr.m_FontId[1] = 11;

    CBoxArray list;
    std::unique_ptr<CCharBox> gb = MakeChar(0x4000 | 134, 0xB0A1, 10, 10, 1);
    gb->m_InkWidth = 5;
    std::unique_ptr<CCharBox> latin = MakeChar(0, 'a', 10, 10, 0.6f);
    std::unique_ptr<CCtrlBox> ctrl = MakeCtrl(CTRL_ALIGN_4);
    list.Add(gb.get());
    list.Add(ctrl.get());
    list.Add(latin.get());

    // Only characters whose set matches the font code change. The code is cut to its low 12 bits
    // in the attribute itself: 0xF386 becomes 0x386, font type 3 and character set 0x86 (134).
    EXPECT_EQ(list.ApplyAttr(&attr, BOX_ATTR_FONT), 1);
    EXPECT_EQ(attr.m_FontCode, 0x386);
    // The double-byte bit 0x4000 survives the change: 0x4086 becomes 0x4386.
    EXPECT_EQ(gb->m_Flags, 0x4386);
    EXPECT_EQ(gb->m_FontId, 11);
    // A new font makes the old advance wrong, so the factor goes back to 0, the value a newly made
    // character has.
    EXPECT_EQ(gb->m_AdvanceFactor, 0.0f);
    EXPECT_EQ(gb->m_Width, 10.0f);
    EXPECT_EQ(latin->m_Flags, 0) << "another character set keeps its font";
    EXPECT_EQ(latin->m_AdvanceFactor, 0.6f);
    EXPECT_EQ(ctrl->m_Flags, 0x8000);

    list.ApplyAttr(&attr, BOX_ATTR_SIZE | BOX_ATTR_ANGLE | BOX_ATTR_SKEW);
    EXPECT_EQ(latin->m_Width, 7.0f);
    EXPECT_EQ(latin->m_Height, 9.0f);
    // The ink width is an absolute size and is reset, while the advance factor is relative to the
    // width and still holds after resizing.
    EXPECT_EQ(gb->m_InkWidth, 0.0f);
    EXPECT_EQ(latin->m_AdvanceFactor, 0.6f) << "a new size keeps the factor";
    EXPECT_EQ(latin->m_Angle, 15.0f);
    EXPECT_EQ(latin->m_SkewX, 3.0f);
    EXPECT_EQ(latin->m_SkewY, 4.0f);
}

TEST(CharItemControls, ApplyToChangesTheRunningRecord)
{
    CTextAttr attr;
    MakeCtrl(CTRL_CHAR_GAP, 0x40200000)->ApplyTo(&attr);
    EXPECT_EQ(attr.m_CharGap, 2.5f);
    MakeCtrl(CTRL_LINE_GAP, 0x3F800000)->ApplyTo(&attr);
    EXPECT_EQ(attr.m_LineGap, 1.0f);
    MakeCtrl(CTRL_ALIGN_8)->ApplyTo(&attr);
    MakeCtrl(CTRL_STYLE_256, 0, 1)->ApplyTo(&attr);
    // The alignment and the switchable styles share one word: 8 with 0x100 gives 0x108.
    EXPECT_EQ(attr.m_AlignStyle, 0x108);
    MakeCtrl(CTRL_STYLE_1024, 0, 5)->ApplyTo(&attr);
    MakeCtrl(CTRL_STYLE_256, 0, 0)->ApplyTo(&attr);
    // Any switch value but 0 sets its bit, so 5 gives 0x508; switching 0x100 off leaves 0x408.
    EXPECT_EQ(attr.m_AlignStyle, 0x408);
    MakeCtrl(CTRL_ALIGN_4)->ApplyTo(&attr);
    // An alignment control replaces the whole word, so the 0x400 style is lost too.
    EXPECT_EQ(attr.m_AlignStyle, 4);
    MakeCtrl(CTRL_INDENT_START)->ApplyTo(&attr);
    MakeCtrl(CTRL_INDENT_START)->ApplyTo(&attr);
    MakeCtrl(CTRL_INDENT_END)->ApplyTo(&attr);
    // Two starts and one end leave a level of 1.
    EXPECT_EQ(attr.m_IndentLevel, 1);
    // Unknown codes, a flag word other than 0x8000 and no record do nothing.
    std::unique_ptr<CCtrlBox> odd = MakeCtrl(CTRL_ALIGN_16);
    odd->m_Flags = 0x8001;
    odd->ApplyTo(&attr);
    MakeCtrl(64)->ApplyTo(&attr);
    MakeCtrl(CTRL_ALIGN_16)->ApplyTo(nullptr);
    // Each of the three calls above would have changed the 4 if it had been taken as valid.
    EXPECT_EQ(attr.m_AlignStyle, 4);
}

TEST(CharItemConstructors, TypedCharactersTakeTheirSlotsFont)
{
    LanguageScope languages;
    CTextAttr attr;
    attr.m_Width = 30;
    attr.m_Height = 40;
    attr.m_AttrWord = 0x86; // filled, compressed punctuation, stretched
    attr.m_FontType[1] = 2;
    attr.m_FontId[1] = 5;
    attr.m_FontType[2] = 0;
    attr.m_FontId[2] = 9;
    attr.m_FontType[3] = 1;
    attr.m_FontId[3] = 4;
    attr.m_FontId[0] = 3;

    // The flag word is 0x4000 for a double-byte code, the font type shifted left by 8, and the
    // character set: set 134 with type 2 gives 0x4000 + 0x200 + 0x86 = 0x4286. The slots are 0 for
    // set 0, 1 for 134, 2 for 133 and 3 for 136. The code decides between 133 and 134, whichever
    // of them is passed in.
    struct Case {
        int charset;
        uint16_t code;
        uint16_t flags;
        uint16_t fontId;
        uint16_t attrWord;
    };
    const Case cases[] = {
        { 134, 0xB0A1, 0x4286, 5, 0x86 },
        { 134, 0xA1B0, 0x4085, 9, 0x84 }, // symbol rows: set 133, never cell-fitted
        { 133, 0xB0A1, 0x4286, 5, 0x86 }, { 136, 0xA4A4, 0x4188, 4, 0x86 }, { 0, 'A', 0x0000, 3, 0x86 },
        { 204, 'z', 0x00CC, 0, 0x86 }, // no slot: no font
    };
    for (const Case& c : cases) {
        CCharBox box(c.charset, c.code, attr);
        EXPECT_EQ(box.m_Flags, c.flags) << std::hex << c.code;
        EXPECT_EQ(box.m_FontId, c.fontId) << std::hex << c.code;
        EXPECT_EQ(box.m_Attr, c.attrWord) << std::hex << c.code;
        EXPECT_EQ(box.m_Width, 30.0f);
        EXPECT_EQ(box.m_Height, 40.0f);
        // A box of -1 on all sides and an advance factor of 0 mark a character that hasn't been
        // measured yet.
        EXPECT_EQ(box.m_Box, CFloatRect(-1, -1, -1, -1));
        EXPECT_EQ(box.m_AdvanceFactor, 0.0f);
        EXPECT_EQ(box.m_Color, 0u);
    }
}

TEST(CharItemConstructors, PlainTextCharactersFollowTheRecordsSet)
{
    LanguageScope languages;
    CTextAttr attr;
    attr.m_AttrWord = 0x86;
    attr.m_FontType[0] = 2;
    attr.m_FontId[0] = 3;
    attr.m_FontType[1] = 2;
    attr.m_FontId[1] = 5;
    attr.m_FontId[2] = 9;

    // This constructor gets no character set, so the record's own set applies to double-byte codes
    // and single bytes use slot 0. Slot 0 gives its font id but not its type: 'A' has flags 0
    // though the type there is 2. A double-byte code under set 0 has no slot and gets font 0. The
    // attribute word stays 0 except for symbols.
    struct Case {
        uint8_t recordCharset;
        uint16_t code;
        uint16_t flags;
        uint16_t fontId;
        uint16_t attrWord;
    };
    const Case cases[] = {
        { 134, 'A', 0x0000, 3, 0 },
        { 134, 0xB0A1, 0x4286, 5, 0 },
        { 134, 0xA1A2, 0x4085, 9, 0x84 },
        { 0, 0xB0A1, 0x4000, 0, 0 },
    };
    for (const Case& c : cases) {
        attr.m_Charset = c.recordCharset;
        CCharBox box(c.code, attr);
        EXPECT_EQ(box.m_Flags, c.flags) << std::hex << c.code;
        EXPECT_EQ(box.m_FontId, c.fontId) << std::hex << c.code;
        EXPECT_EQ(box.m_Attr, c.attrWord) << std::hex << c.code;
        EXPECT_EQ(box.m_Box, CFloatRect(-1, -1, -1, -1));
    }
    CCharBox scratch;
    // The default constructor leaves a zero box, unlike the -1 box of the two constructors that
    // take an attribute.
    EXPECT_EQ(scratch.m_Box, CFloatRect(0, 0, 0, 0));
    EXPECT_EQ(RecordOf(scratch).size(), 75u);
}

TEST(CharItemMeasure, AdvancesWithoutFonts)
{
    // Line ends, spaces and double-byte codes need no font.
    std::unique_ptr<CCharBox> cr = MakeChar(0, 13, 10, 20);
    cr->m_OriginY = 50;
    // Measuring also changes the item: a line end loses its width and its vertical origin, and
    // keeps its height as ink height.
    EXPECT_EQ(cr->GetAdvance(0), 0.0f);
    EXPECT_EQ(cr->m_Width, 0.0f);
    EXPECT_EQ(cr->m_InkHeight, 20.0f);
    EXPECT_EQ(cr->m_OriginY, 0.0f);
    for (int mode = 0; mode < 4; ++mode) {
        std::unique_ptr<CCharBox> space = MakeChar(0, 32, 10, 20);
        // A space takes half its width in all four modes, even where the text runs down the page.
        EXPECT_EQ(space->GetAdvance(mode), 5.0f) << mode;
        EXPECT_EQ(space->m_InkWidth, 5.0f);
    }
    std::unique_ptr<CCharBox> han = MakeChar(0x4086, 0xB0A1, 10, 20);
    EXPECT_EQ(han->GetAdvance(0), 10.0f);
    // A double-byte cell advances by its width in mode 0 and by its height in mode 2.
    EXPECT_EQ(han->GetAdvance(2), 20.0f);
    EXPECT_EQ(han->m_InkWidth, 10.0f);

    // Compressed punctuation takes half a width across, its full height down, in any order.
    std::unique_ptr<CCharBox> comma = MakeChar(0x4086, 0xA3AC, 10, 20);
    comma->m_Attr = CHAR_COMPRESS_PUNCTUATION;
    EXPECT_EQ(comma->GetAdvance(0), 5.0f);
    EXPECT_EQ(comma->GetAdvance(2), 20.0f);
    // Asking again still gives 5, so the half is taken from the full width and not from an earlier
    // result.
    EXPECT_EQ(comma->GetAdvance(1), 5.0f);
    comma->m_Attr = 0;
    EXPECT_EQ(comma->GetAdvance(0), 10.0f);
    EXPECT_FALSE(IsNoLineStartChar(MakeChar(0x4086, 0xB0A1, 1, 1).get()));
    EXPECT_TRUE(IsNoLineStartChar(comma.get()));
    EXPECT_TRUE(IsNoLineStartChar(MakeChar(0, ',', 1, 1).get()));
    // The control's code is 44, the same number as a comma, but a control item is not a character.
    EXPECT_FALSE(IsNoLineStartChar(MakeCtrl(44).get()));
}

TEST(CharItemMatrices, LayoutMatrixPlacesTheCell)
{
    std::unique_ptr<CCharBox> a = MakeChar(0, 'A', 10, 20, 0.5f);
    a->m_OriginX = 100;
    a->m_OriginY = 200;
    // The matrix maps a cell of 1024 by 1024 units to the page. Across the page the origin is the
    // bottom left corner: a height of 20 puts the top at 200 - 20 = 180.
    std::unique_ptr<CMatrix> m = a->GetLayoutMatrix(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->MapX(0, 0), 100.0f);
    EXPECT_EQ(m->MapY(0, 0), 180.0f);
    EXPECT_EQ(m->MapX(1024, 1024), 110.0f);
    EXPECT_EQ(m->MapY(1024, 1024), 200.0f);
    // Down the page a single-byte cell is turned a quarter about the origin; a double-byte one
    // hangs below its origin unturned.
    m = a->GetLayoutMatrix(2);
    // Relative to the origin the top left corner lies at (0, -20); the quarter turn takes it to
    // (20, 0), which is 120, 200 on the page.
    EXPECT_EQ(m->MapX(0, 0), 120.0f);
    EXPECT_EQ(m->MapY(0, 0), 200.0f);
    EXPECT_EQ(m->MapX(1024, 0), 120.0f);
    EXPECT_EQ(m->MapY(1024, 0), 210.0f);
    std::unique_ptr<CCharBox> han = MakeChar(0x4086, 0xB0A1, 10, 20, 1);
    han->m_OriginX = 100;
    han->m_OriginY = 200;
    m = han->GetLayoutMatrix(3);
    EXPECT_EQ(m->MapX(0, 0), 100.0f);
    EXPECT_EQ(m->MapY(0, 0), 200.0f);
    EXPECT_EQ(m->MapX(1024, 1024), 110.0f);
    EXPECT_EQ(m->MapY(1024, 1024), 220.0f);
    // A half turn about the centre (102.5, 190): the cell's corner goes to the opposite one.
    a->m_Angle = 180;
    m = a->GetLayoutMatrix(0);
    // The centre uses the advance, not the width: 100 + 10 * 0.5 / 2 = 102.5. The corner at (100,
    // 180) therefore goes to (105, 200).
    EXPECT_FLOAT_EQ(m->MapX(0, 0), 105.0f);
    EXPECT_FLOAT_EQ(m->MapY(0, 0), 200.0f);
    // Unit size at the cell's own place is no matrix.
    std::unique_ptr<CCharBox> unit = MakeChar(0, 'A', 1024, 1024, 1);
    unit->m_OriginY = 1024;
    // Null stands for the identity matrix, so a caller must take it as "no change" and not as a
    // failure.
    EXPECT_EQ(unit->GetLayoutMatrix(0), nullptr);
}

TEST(CharItemMatrices, CellMatrixSkewsAndTurnsAboutTheCell)
{
    std::unique_ptr<CCharBox> a = MakeChar(0, 'A', 10, 10, 0.5f);
    // Here too null means that there is nothing to do, as the item has neither skew nor angle.
    EXPECT_EQ(a->GetCellMatrix(), nullptr);
    a->m_SkewX = 45;
    std::unique_ptr<CMatrix> m = a->GetCellMatrix();
    ASSERT_NE(m, nullptr);
    // The skew leaves the middle of the cell, 512, in place. At 45 degrees the shift equals the
    // distance from it, so y = 1024 moves by 512.
    EXPECT_FLOAT_EQ(m->MapX(0, 512), 0.0f);
    EXPECT_FLOAT_EQ(m->MapX(0, 1024), 512.0f);
    // Cleared so that the turn is checked on its own.
    a->m_SkewX = 0;
    a->m_Angle = 90;
    m = a->GetCellMatrix();
    // A quarter turn about (256, 512).
    EXPECT_FLOAT_EQ(m->MapX(256, 0), 768.0f);
    EXPECT_FLOAT_EQ(m->MapY(256, 0), 512.0f);
}
