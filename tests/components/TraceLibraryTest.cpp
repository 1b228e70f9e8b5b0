// The tracing libraries called directly: what they refuse, and where the outline lands (the
// mask's first row is the picture's bottom row; the record's y = 0 is the top).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/GlyphSeg.h"
#include "platform/DllLoader.h"
#include "platform/HandleTable.h"
#include "plugin/TraceApi.h"

namespace {

class TraceLibraryTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_library.Load(GetParam()));
        m_entry = reinterpret_cast<ImageVectorFn>(m_library.GetProc("ImageVector"));
        ASSERT_NE(m_entry, nullptr);
    }
    // The glyph of the handle the library returned (the handle is freed), or none.
    static std::unique_ptr<CSeg> Glyph(uint32_t handle)
    {
        MemoryHandle block = GlobalMemoryHandles().Take(handle);
        if (!block)
            return nullptr;
        const uint8_t* bytes = block->Lock();
        std::unique_ptr<CSeg> seg = CGlyphSeg::CreateFromRecord(bytes, block->Size());
        block->Unlock();
        return seg;
    }
    static ImageVectorParams Params(int32_t width, int32_t height, const uint8_t* mask)
    {
        ImageVectorParams p {};
        p.width = width;
        p.height = height;
        p.mask = mask;
        p.CornerThreshold = 100;
        p.ErrorThreshold = 0.5f;
        p.FilterIterationCount = 3;
        return p;
    }

    CDllLoader m_library;
    ImageVectorFn m_entry = nullptr;
};

TEST_P(TraceLibraryTest, RefusesWhatItCannotTrace)
{
    const std::vector<uint8_t> ink(64 * 64, 1);
    const std::vector<uint8_t> blank(64, 0);
    struct Case {
        const char* what;
        int32_t width, height;
        const uint8_t* mask;
    };
    const Case cases[] = {
        { "no mask", 10, 10, nullptr },
        { "2 wide", 2, 100, ink.data() },
        { "2 high", 100, 2, ink.data() },
        { "negative", -10, 10, ink.data() },
        { "too wide", QVX_TRACE_MAX_SIDE + 1, 3, ink.data() },
        { "blank", 8, 8, blank.data() },
    };
    EXPECT_EQ(m_entry(nullptr), 0u);
    const size_t before = GlobalMemoryHandles().Count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageVectorParams p = Params(c.width, c.height, c.mask);
        EXPECT_EQ(m_entry(&p), 0u);
    }
    EXPECT_EQ(GlobalMemoryHandles().Count(), before);
}

TEST_P(TraceLibraryTest, FirstMaskRowIsTheBottom)
{
    // 10 x 8 mask: ink in stored rows 0 to 2, columns 2 to 6: the picture's bottom three rows.
    std::vector<uint8_t> mask(10 * 8, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 2; x < 7; ++x)
            mask[static_cast<size_t>(y * 10 + x)] = 1;
    ImageVectorParams p = Params(10, 8, mask.data());
    // Every turn a corner: the outline is the pixels' own edge.
    p.CornerThreshold = 0;
    std::unique_ptr<CSeg> seg = Glyph(m_entry(&p));
    ASSERT_TRUE(seg);
    EXPECT_FLOAT_EQ(seg->m_box.left, 2);
    EXPECT_FLOAT_EQ(seg->m_box.right, 7);
    EXPECT_FLOAT_EQ(seg->m_box.top, 5);
    EXPECT_FLOAT_EQ(seg->m_box.bottom, 8);
    // One closed contour.
    auto* glyph = static_cast<CGlyphSeg*>(seg.get());
    int starts = 0, closes = 0;
    for (int i = 0; i < glyph->Count(); ++i) {
        starts += IsGeometry(glyph->Points()[i].flag) && (glyph->Points()[i].flag & OF_START);
        closes += IsGeometry(glyph->Points()[i].flag) && (glyph->Points()[i].flag & OF_CLOSE);
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(closes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, TraceLibraryTest, ::testing::Values(QVX_VECTOR_LIBRARY, QVX_TRACE_LIBRARY));

} // namespace
