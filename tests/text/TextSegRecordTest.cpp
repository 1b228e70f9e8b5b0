/*
 * Checks the byte form of a Text block by writing it, looking at fixed places in the bytes,
 * reading it back and writing it again. A record is a 76-byte head, the layout's own record, the
 * blob of the items if there are any, and one end byte, which gives the 77 in the length checks.
 * MakeText supplies the good block, RecordOf its bytes and LayoutLengthOf the varying length
 * needed to find the blob. The damage tests alter such a record and expect the reader to refuse
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "BoxTestSupport.h"
#include "model/ReadFailures.h"
#include "model/SegArray.h"
#include "platform/ByteIO.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"

namespace {

std::vector<uint8_t> RecordOf(CSeg& seg)
{
    MemoryHandle out;
    const uint32_t length = seg.WriteRecord(out);
    if (length == 0 || !out)
        return {};
    // The buffer can be larger than the record, as the test without items shows, so the returned
    // length bounds the copy and not Size().
    return std::vector<uint8_t>(out->Data(), out->Data() + length);
}

// The length of the record the block's layout writes.
uint32_t LayoutLengthOf(const CTextSeg& seg)
{
    MemoryHandle out;
    return seg.GetLayout() ? seg.GetLayout()->WriteRecord(out) : 0;
}

// A text of two characters and a control item between them, on a turned and moved matrix,
// with every stored field of the block set.
std::unique_ptr<CTextSeg> MakeText()
{
    auto seg = std::make_unique<CTextSeg>(0, 10, 20, 110, 20);
    std::unique_ptr<CCharBox> a = MakeChar(0, 'A', 5, 6, 0.5f);
    a->m_Color = 0x00FF8040;
    a->m_Attr = CHAR_FILLED;
    a->m_Angle = 15;
    seg->Boxes().Add(a.release());
    seg->Boxes().Add(MakeCtrl(CTRL_CHAR_GAP, 0x3F800000).release());
    seg->Boxes().Add(MakeChar(BOX_DOUBLE_BYTE | 134, 0xD6D0, 7, 7, 1).release());
    seg->m_stateFlags = SEG_FLAG_FILLED | 0x3;
    seg->m_box = CFloatRect(1, 2, 3, 4);
    seg->m_textFrame = CFloatRect(5, 6, 7, 8);
    seg->m_matrix = CMatrix(0, 1, -1, 0, 12.5f, -3);
    return seg;
}

class TextSegRecordTest : public ::testing::Test {
protected:
    // CSeg::CreateFromRecord and the block list find the Text reader through its registered kind,
    // so registration has to come before the test body.
    void SetUp() override { RegisterTextSegKind(); }
};

TEST_F(TextSegRecordTest, RecordRoundTripsByteForByteThroughTheFactoryAndABlockList)
{
    std::unique_ptr<CTextSeg> seg = MakeText();
    const std::vector<uint8_t> record = RecordOf(*seg);
    const uint32_t layoutLength = LayoutLengthOf(*seg);
    const std::vector<uint8_t> blob = BlobOf(seg->Boxes());
    ASSERT_GE(layoutLength, kLayoutRecordHead);
    ASSERT_FALSE(blob.empty());
    ASSERT_EQ(record.size(), layoutLength + blob.size() + 77);
    EXPECT_EQ(record[0], '!');
    EXPECT_EQ(LoadU32(record.data() + 1), record.size());
    EXPECT_EQ(record[5], SEG_TEXT);
    EXPECT_EQ(LoadU16(record.data() + 6), SEG_FLAG_FILLED | 0x3);
    // Box and frame take four floats each, at bytes 8 to 23 and 24 to 39. The matrix follows as
    // nine floats at 40 to 75, so float 6 opens the third row and holds the x shift.
    EXPECT_EQ(LoadF32(record.data() + 24), 5.0f) << "the text frame follows the box";
    EXPECT_EQ(LoadF32(record.data() + 40 + 4 * 6), 12.5f) << "the matrix row by row";
    EXPECT_EQ(record[76], '1');
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 76 + layoutLength, record.end() - 1), blob);
    EXPECT_EQ(record.back(), 0xF1);

    // Through the factory.
    std::unique_ptr<CSeg> read = CSeg::CreateFromRecord(record.data(), record.size());
    ASSERT_NE(read, nullptr);
    auto* text = dynamic_cast<CTextSeg*>(read.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Boxes().GetSize(), 3);
    EXPECT_EQ(text->GetLayout()->GetBoxArray(), &text->Boxes()) << "the layout is pointed at the block";
    EXPECT_EQ(text->GetLayout()->GetMatrix(), &text->m_matrix);
    EXPECT_EQ(RecordOf(*text), record);
    EXPECT_EQ(RecordOf(*read->Clone()), record);

    // Through a block list's buffer, with a block of another kind after it.
    CSegArray list;
    list.Add(seg.release());
    // Both entries are Text blocks of equal content; the reader has to step over the whole first
    // record to find the second.
    list.Add(MakeText().release());
    std::vector<uint8_t> buffer;
    ASSERT_GT(list.AppendToBuffer(buffer), 0u);
    SegBufferStatus status;
    std::unique_ptr<CSegArray> back = CSegArray::ReadFromMemory(buffer.data(), buffer.size(), &status, true);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(status.complete);
    ASSERT_EQ(back->GetSize(), 2);
    std::vector<uint8_t> again;
    back->AppendToBuffer(again);
    EXPECT_EQ(again, buffer);
    back->DeleteAll();
    list.DeleteAll();
}

TEST_F(TextSegRecordTest, TextWithoutItemsWritesTheLayoutAndTheEndByteOnly)
{
    CTextSeg seg(0, 0, 0, 100, 0);
    MemoryHandle out;
    const uint32_t length = seg.WriteRecord(out);
    const uint32_t layoutLength = LayoutLengthOf(seg);
    ASSERT_EQ(length, layoutLength + 77);
    ASSERT_GE(out->Size(), length + 1);
    EXPECT_EQ(out->Data()[length - 1], 0xF1);
    // The 0xFF comes after the record and is not counted in its length, so the read below is not
    // given that byte.
    EXPECT_EQ(out->Data()[length], 0xFF);
    std::unique_ptr<CSeg> read = CSeg::CreateFromRecord(out->Data(), length);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsEmpty());
}

TEST_F(TextSegRecordTest, LayoutCodesOutsideTheStraightModesGetAStraightLayout)
{
    for (const int code : { 0, 3, 4, 17, -1 }) {
        CTextSeg seg(code, 0, 0, 50, 0);
        ASSERT_NE(seg.GetLayout(), nullptr) << code;
        // Codes 0 to 3 are kept as they came, while 4, 17 and -1 fall back to 0.
        EXPECT_EQ(seg.GetLayoutCode(), code >= 0 && code <= 3 ? code : 0) << code;
    }
}

// Damage done to a good record (with items) and whether the data handed over is cut short.
struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>& record, uint32_t layoutLength);
};

void SetU32(std::vector<uint8_t>& r, size_t at, uint32_t v)
{
    StoreU32(r.data() + at, v);
}

// The number at byte 77 is the layout's length, so the blob starts at 76 plus that number. With
// size - 76 it would start at size, just past the end byte. With 0xFFFFFFF0 a 32-bit sum would
// wrap to 60, which looks like a place inside the record.
const Damage kDamages[] = {
    { "blob offset one past the end byte",
        [](std::vector<uint8_t>& r, uint32_t) { SetU32(r, 77, static_cast<uint32_t>(r.size()) - 76); } },
    { "blob offset far past the record",
        [](std::vector<uint8_t>& r, uint32_t) { SetU32(r, 77, 0xFFFFFFF0u); } },
    { "layout length below its head", [](std::vector<uint8_t>& r, uint32_t) { SetU32(r, 77, 3); } },
    { "unknown layout character", [](std::vector<uint8_t>& r, uint32_t) { r[76] = '8'; } },
    { "layout character 0", [](std::vector<uint8_t>& r, uint32_t) { r[76] = 0; } },
    { "blob length past the record",
        [](std::vector<uint8_t>& r, uint32_t l) {
            SetU32(r, 76 + l + 1, LoadU32(r.data() + 76 + l + 1) + 10);
        } },
    { "blob length short of the record",
        [](std::vector<uint8_t>& r, uint32_t l) {
            SetU32(r, 76 + l + 1, LoadU32(r.data() + 76 + l + 1) - 1);
        } },
    { "record length past the data",
        [](std::vector<uint8_t>& r, uint32_t) { SetU32(r, 1, static_cast<uint32_t>(r.size()) + 1); } },
    { "record cut before its end byte", [](std::vector<uint8_t>& r, uint32_t) { r.pop_back(); } },
    { "record shorter than a layout head",
        [](std::vector<uint8_t>& r, uint32_t) {
            // In 80 bytes the layout's length field, bytes 77 to 80, lacks its last byte. Stored
            // length and end byte are made to fit, so neither of them is the reason for the
            // refusal.
            r.resize(80);
            SetU32(r, 1, 80);
            r.back() = 0xF1;
        } },
    { "kind byte of another kind", [](std::vector<uint8_t>& r, uint32_t) { r[5] = SEG_GLYPH; } },
    { "matrix not a number",
        [](std::vector<uint8_t>& r, uint32_t) {
            StoreF32(r.data() + 40, std::numeric_limits<float>::quiet_NaN());
        } },
    { "box infinite",
        [](std::vector<uint8_t>& r, uint32_t) {
            StoreF32(r.data() + 8, std::numeric_limits<float>::infinity());
        } },
};

TEST_F(TextSegRecordTest, DamagedRecordsAreRefused)
{
    std::unique_ptr<CTextSeg> seg = MakeText();
    const std::vector<uint8_t> good = RecordOf(*seg);
    const uint32_t layoutLength = LayoutLengthOf(*seg);
    CReadFailureCollector failures;
    for (const Damage& d : kDamages) {
        std::vector<uint8_t> record = good;
        d.apply(record, layoutLength);
        // Exactly the damaged bytes are at hand, so that a read past them shows under the
        // sanitizers.
        std::vector<uint8_t> data(record);
        // A record that lost its last byte by pop_back still has the old capacity, where a read
        // one byte too far would go unnoticed; the copy has no such slack from it.
        EXPECT_EQ(CTextSeg::CreateFromRecord(data.data(), data.size()), nullptr) << d.what;
        EXPECT_EQ(CSeg::CreateFromRecord(data.data(), data.size()), nullptr) << d.what;
    }
    // Without this the refusals above would prove little, since a reader that refuses everything
    // would pass them too.
    EXPECT_NE(CTextSeg::CreateFromRecord(good.data(), good.size()), nullptr) << "the good record reads";
}

// A block list whose text record is damaged keeps the blocks before it and reports the damage.
TEST_F(TextSegRecordTest, BlockListStopsAtADamagedTextRecord)
{
    CSegArray list;
    list.Add(MakeText().release());
    list.Add(MakeText().release());
    std::vector<uint8_t> buffer;
    list.AppendToBuffer(buffer);
    list.DeleteAll();
    // The list puts 5 bytes before its first record, and the length at byte 1 of that record leads
    // on to the second. Byte 76 of a record is its layout character.
    const size_t second = 5 + LoadU32(buffer.data() + 5 + 1);
    buffer[second + 76] = '9';
    CReadFailureCollector failures;
    SegBufferStatus status;
    std::unique_ptr<CSegArray> back = CSegArray::ReadFromMemory(buffer.data(), buffer.size(), &status);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSize(), 1);
    EXPECT_FALSE(status.complete);
    EXPECT_EQ(failures.Failures().size(), 1u);
    back->DeleteAll();
}

} // namespace
