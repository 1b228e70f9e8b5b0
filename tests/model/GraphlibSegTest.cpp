/*
 * Tests a block that stores the numbers of an outside symbol with a matrix and a box, and fetches
 * the outline when asked. The fixture installs a counting triangle source before each test and
 * puts the previous one back afterwards, because the installed source is state shared beyond any
 * one block. Some tests write a block's record to bytes and check offsets, read it back or damage
 * it; others ask for the outline and check its points and the box the block is left with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "model/GraphlibSeg.h"
#include "model/OutlinePath.h"
#include "platform/MovableMemory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A symbol source of the test's own: symbol (source, code, index) is a triangle whose size
// depends on the three numbers; source 9 has nothing.
class TriangleSource : public CGraphlibSymbolSource {
public:
    std::unique_ptr<COutlinePath> GetSymbol(
        uint16_t source, uint16_t code, uint16_t index, const CMatrix* matrix) override
    {
        // Counted before the refusal below, so a request for a symbol the source lacks counts too.
        ++asked;
        if (source == 9)
            return nullptr;
        auto path = std::make_unique<COutlinePath>();
        // Symbol (3, 1, 6) gives s = 110, so its corners are (0, 0), (110, 0) and (0, 55).
        const float s = 100.0f + source + code + index;
        path->AddPoint(0, 0, OF_MOVE);
        path->AddPoint(s, 0, OF_ONCURVE);
        path->AddPoint(0, s / 2, OF_ONCURVE);
        path->AddPoint(0, 0, OF_CLOSE_POINT);
        path->AddEnd();
        if (matrix) {
            path->Transform(matrix);
            path->ApplyMatrix();
        }
        return path;
    }
    int asked = 0;
};

class GraphlibSegTest : public ::testing::Test {
protected:
    // The setter returns the source it replaces, which TearDown needs to restore it.
    void SetUp() override { m_previous = SetGraphlibSymbolSource(&m_source); }
    void TearDown() override { SetGraphlibSymbolSource(m_previous); }

    // Returns the whole memory block, which runs past the record's own length, so comparisons
    // cover the bytes after the record too.
    static Bytes RecordOf(CSeg& seg)
    {
        MemoryHandle out;
        const uint32_t length = seg.WriteRecord(out);
        EXPECT_EQ(length, kGraphlibRecordLength);
        return Bytes(out->Data(), out->Data() + out->Size());
    }
    // Little-endian numbers read by the test itself.
    static uint32_t U32(const Bytes& b, size_t at)
    {
        // The top byte is widened before its shift: as an int, a byte of 0x80 or more moved up by
        // 24 would reach the sign bit.
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    }
    static uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
    static float F32(const Bytes& b, size_t at)
    {
        const uint32_t v = U32(b, at);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }

    TriangleSource m_source;
    CGraphlibSymbolSource* m_previous = nullptr;
};

// The record lays the fields out where the layout puts them, and reads back byte for byte,
// through the block factory, without asking the source for the symbol.
TEST_F(GraphlibSegTest, RecordHasItsLayoutAndRoundTripsByteForByte)
{
    struct Case {
        uint16_t source, code, index, flags;
        uint32_t color;
        CMatrix matrix;
        CFloatRect box;
    };
    const Case cases[] = {
        { 0, 3, 65, 0, 0, CMatrix(), CFloatRect(1, 2, 3, 4) },
        { 2, 1, 254, SEG_FLAG_FILLED, 0x00FF8040, CMatrix(0.5f, 0.25f, -0.25f, 2, 10.5f, -7),
            CFloatRect(-5, -6, 70, 80) },
        { 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, CMatrix(-1, 0, 0, -1, 0, 0), CFloatRect(0, 0, 0, 0) },
    };
    for (const Case& c : cases) {
        CGraphlibSeg seg(c.source, c.code, c.index);
        seg.m_stateFlags = c.flags;
        seg.m_color = c.color;
        seg.m_matrix = c.matrix;
        seg.m_box = c.box;
        const Bytes bytes = RecordOf(seg);
        // Asserted, because the fixed offsets below would read past a shorter block. The record
        // takes 71 bytes and two more follow it.
        ASSERT_EQ(bytes.size(), 73u);
        EXPECT_EQ(bytes[0], '"');
        EXPECT_EQ(U32(bytes, 1), 71u);
        EXPECT_EQ(bytes[5], 131);
        EXPECT_EQ(U16(bytes, 6), c.flags);
        EXPECT_EQ(F32(bytes, 8), c.box.left);
        EXPECT_EQ(F32(bytes, 20), c.box.bottom);
        // Nine floats start at 24, row by row: m31 is the seventh, at 48, and m33 the ninth, at
        // 56, so the next field begins at 60.
        EXPECT_EQ(F32(bytes, 24), c.matrix.m11);
        EXPECT_EQ(F32(bytes, 24 + 4 * 6), c.matrix.m31);
        EXPECT_EQ(F32(bytes, 24 + 4 * 8), c.matrix.m33);
        EXPECT_EQ(U16(bytes, 60), c.source);
        EXPECT_EQ(U16(bytes, 62), c.code);
        EXPECT_EQ(U16(bytes, 64), c.index);
        EXPECT_EQ(U32(bytes, 66), c.color);
        EXPECT_EQ(bytes[70], 0xF1);
        EXPECT_EQ(bytes[71], 0xFF);

        // Reading must leave this count alone; the outline is fetched later, on request.
        const int asked = m_source.asked;
        std::unique_ptr<CSeg> back = CSeg::CreateFromRecord(bytes.data(), bytes.size());
        ASSERT_TRUE(back);
        EXPECT_EQ(m_source.asked, asked);
        EXPECT_EQ(back->m_kind, SEG_GRAPHLIB);
        EXPECT_EQ(RecordOf(*back), bytes);
    }
}

TEST_F(GraphlibSegTest, DamagedRecordsAreRefused)
{
    CGraphlibSeg seg(2, 0, 1);
    const Bytes good = RecordOf(seg);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint8_t nanBytes[4];
    std::memcpy(nanBytes, &nan, 4);
    const Case cases[] = {
        { "length", 1, 70 },
        { "kind", 5, 128 },
        { "box", 11, nanBytes[3] },
        { "matrix", 27, nanBytes[3] },
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        // A NaN needs all four bytes: the lowest exponent bit lies in the byte below the top one.
        // Offsets 11 and 27 are the last bytes of box.left (8 to 11) and m11 (24 to 27), hence the
        // step back by 3.
        if (c.at == 11 || c.at == 27)
            std::memcpy(&bad[c.at - 3], nanBytes, 4);
        else
            bad[c.at] = c.value;
        EXPECT_FALSE(CGraphlibSeg::CreateFromRecord(bad.data(), bad.size())) << c.what;
    }
    // The bytes are intact here, but the size given is one less than the 71 the record states.
    EXPECT_FALSE(CGraphlibSeg::CreateFromRecord(good.data(), 70));
}

// The outline is the source's symbol under the block matrix, then under the extra matrix; the
// box follows the block matrix only.
TEST_F(GraphlibSegTest, OutlineIsTheSymbolUnderTheBlockMatrix)
{
    CGraphlibSeg seg(3, 1, 6); // a triangle of size 110
    seg.m_matrix = CMatrix(0.5f, 0, 0, 2, 10, 20);
    const CMatrix extra(2, 0, 0, 2, 1, 1);
    CFloatRect out;
    std::unique_ptr<COutlinePath> path = seg.GetOutline(&extra, &out);
    ASSERT_TRUE(path);
    const float want[4][2] = { { 0, 0 }, { 110, 0 }, { 0, 55 }, { 0, 0 } };
    for (int i = 0; i < 4; ++i) {
        // The block matrix comes first: for the second corner x is 110 * 0.5 + 10 = 65, then 65 *
        // 2 + 1 = 131. The other order would give another number.
        EXPECT_FLOAT_EQ(path->Points()[i].x, (want[i][0] * 0.5f + 10) * 2 + 1) << i;
        EXPECT_FLOAT_EQ(path->Points()[i].y, (want[i][1] * 2 + 20) * 2 + 1) << i;
    }
    // Without the extra matrix, x runs from 10 to 65 and y from 20 to 55 * 2 + 20 = 130.
    EXPECT_FLOAT_EQ(seg.m_box.left, 10);
    EXPECT_FLOAT_EQ(seg.m_box.right, 65);
    EXPECT_FLOAT_EQ(seg.m_box.top, 20);
    EXPECT_FLOAT_EQ(seg.m_box.bottom, 130);
    EXPECT_EQ(out.left, seg.m_box.left);
    EXPECT_EQ(out.bottom, seg.m_box.bottom);

    std::unique_ptr<CSeg> glyph = seg.ConvertToGlyph(-1);
    EXPECT_TRUE(glyph);
}

// A symbol its source lacks: no outline, nothing converted, the box and the record unchanged.
TEST_F(GraphlibSegTest, MissingSymbolKeepsBoxAndRecord)
{
    CGraphlibSeg seg(9, 4, 5);
    seg.m_box = CFloatRect(1, 2, 30, 40);
    const Bytes before = RecordOf(seg);
    // Sevens mark the rectangle, so a write to it on failure would show.
    CFloatRect out(7, 7, 7, 7);
    EXPECT_FALSE(seg.GetOutline(nullptr, &out));
    EXPECT_EQ(out.left, 7);
    EXPECT_FALSE(seg.ConvertToGlyph(-1));
    EXPECT_EQ(RecordOf(seg), before);

    // Having no source at all must act like a source without the symbol. TearDown still restores
    // the one saved in SetUp.
    SetGraphlibSymbolSource(nullptr);
    EXPECT_FALSE(seg.GetOutline(nullptr, nullptr));
    EXPECT_EQ(RecordOf(seg), before);
}

// Moving changes the box and the matrix's translation and nothing else of the record.
TEST_F(GraphlibSegTest, OffsetMovesOnlyBoxAndTranslation)
{
    CGraphlibSeg seg(2, 1, 3);
    seg.m_matrix = CMatrix(2, 0, 0, 2, 5, 6);
    // Fills the box from the symbol first, so that the moved box can be compared with a recomputed
    // one at the end.
    seg.GetOutline(nullptr, nullptr);
    Bytes before = RecordOf(seg);
    seg.Offset(3, -4);
    Bytes after = RecordOf(seg);
    EXPECT_FLOAT_EQ(F32(after, 8), F32(before, 8) + 3);
    EXPECT_FLOAT_EQ(F32(after, 12), F32(before, 12) - 4);
    EXPECT_FLOAT_EQ(F32(after, 24 + 24), 8);
    EXPECT_FLOAT_EQ(F32(after, 24 + 28), 2);
    // Blanks the four box floats and m31 and m32 (48 and 52) in both copies; whatever remains must
    // be equal.
    for (size_t at : { 8, 12, 16, 20, 48, 52 })
        std::memset(&before[at], 0, 4), std::memset(&after[at], 0, 4);
    EXPECT_EQ(after, before);
    // The outline follows the move.
    CFloatRect box = seg.m_box;
    // Recomputes the box from the symbol and the moved matrix: left is 0 * 2 + 8 = 8, the same
    // value Offset gave by adding 3 to 5.
    seg.GetOutline(nullptr, nullptr);
    EXPECT_FLOAT_EQ(seg.m_box.left, box.left);
    EXPECT_FLOAT_EQ(seg.m_box.top, box.top);
}

} // namespace
