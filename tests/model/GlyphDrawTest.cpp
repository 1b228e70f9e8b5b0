#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/GlyphSeg.h"
#include "model/OutlinePath.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"

namespace {

// A block with what stroking treats apart: a pen colour entry, lines and curves, a curve too
// small to be one on screen, a line of no length, a run far beyond the int range, a second pen
// colour, and a scatter of points whose pixels a rounding step in the mapping would move.
std::unique_ptr<CGlyphSeg> Sampler()
{
    auto glyph = std::make_unique<CGlyphSeg>();
    glyph->m_color = 0x2040A0;
    glyph->AddPoint(MakePenColorPoint(0xC01010));
    glyph->AddPoint(3.3f, 2.7f, OF_MOVE);
    for (int k = 1; k <= 6; ++k) {
        const float a = 1.0471976f * static_cast<float>(k);
        const float x = 10 + 7.1f * std::cos(a), y = 9 + 6.3f * std::sin(a);
        if (k % 2) {
            glyph->AddPoint(x + 2.5f, y - 1.5f, OF_CONTROL);
            glyph->AddPoint(x - 1.25f, y + 3.5f, OF_CONTROL);
        }
        glyph->AddPoint(x, y, k == 6 ? OF_CLOSE_POINT : OF_ONCURVE);
    }
    glyph->AddPoint(MakePenColorPoint(0x10A040));
    glyph->AddPoint(18.2f, 17.9f, OF_MOVE);
    glyph->AddPoint(18.3f, 18.0f, OF_CONTROL);
    glyph->AddPoint(18.35f, 18.1f, OF_CONTROL);
    glyph->AddPoint(18.4f, 18.05f, OF_ONCURVE);
    glyph->AddPoint(18.4f, 18.05f, OF_ONCURVE);
    glyph->AddPoint(2.5f, 19.5f, OF_ONCURVE);
    glyph->AddPoint(1e12f, -3e11f, OF_ONCURVE);
    glyph->AddPoint(-2e11f, 5.5f, OF_OPEN_POINT);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) % 30000) / 1000.0f;
    };
    glyph->AddPoint(next(), next(), OF_MOVE);
    for (int k = 0; k < 400; ++k)
        glyph->AddPoint(next(), next(), OF_ONCURVE);
    glyph->AddPoint(next(), next(), OF_OPEN_POINT);
    return glyph;
}

// Adds a run of points whose pixels differ when the block's and the view's matrices are
// multiplied into one before mapping: drawing must map by one and then the other, as the
// copied outline does.
void AddRoundingWitnesses(CGlyphSeg& glyph, const CMatrix& own, const CMatrix& view)
{
    CMatrix both = own;
    both *= view;
    int found = 0;
    for (int i = 0; i < 4000000 && found < 30; ++i) {
        const OutlinePoint p { 1.0f + static_cast<float>(i % 2000) * 0.01237f,
            2.0f + static_cast<float>(i / 2000) * 0.00913f, OF_ONCURVE };
        OutlinePoint stepwise = p, once = p;
        own.TransformOutlinePoint(stepwise);
        view.TransformOutlinePoint(stepwise);
        both.TransformOutlinePoint(once);
        if (TruncateToInt(stepwise.x) == TruncateToInt(once.x)
            && TruncateToInt(stepwise.y) == TruncateToInt(once.y))
            continue;
        glyph.AddPoint(p.x, p.y, found == 0 ? OF_MOVE : OF_ONCURVE);
        ++found;
    }
    ASSERT_GT(found, 3);
    glyph.AddPoint(1, 1, OF_OPEN_POINT);
}

// The block stroked the way it used to be: its outline copied, mapped by the view, stroked.
void StrokeCopiedOutline(CGlyphSeg& glyph, DeviceContext& dc, const CMatrix* view)
{
    std::unique_ptr<COutlinePath> path = glyph.GetOutline(view, nullptr);
    ASSERT_TRUE(path);
    const Pen old = dc.SelectPen(CreatePenFromColor(glyph.m_color, PS_SOLID, 1));
    path->Stroke(dc, nullptr);
    dc.SelectPen(old);
}

} // namespace

TEST(GlyphDraw, StrokesTheSamePixelsAsItsCopiedOutline)
{
    struct Case {
        CMatrix own;
        bool hasView;
        CMatrix view;
        int rop;
        DevicePoint origin;
    };
    const CMatrix none;
    const Case cases[] = {
        { none, false, none, R2_COPYPEN, { 0, 0 } },
        { none, true, CMatrix(5, 0, 0, 5, 0, 0), R2_COPYPEN, { 0, 0 } },
        // Rotated, sheared and moved by the block, scaled and moved by the view: every point
        // goes through two float mappings before it is truncated.
        { CMatrix(0.866f, 0.5f, -0.43f, 0.9f, 7.3f, -2.1f), true, CMatrix(3.7f, 0, 0, 3.7f, 11.6f, 4.2f),
            R2_COPYPEN, { -4, 9 } },
        { CMatrix(1.3f, 0, 0, -1.1f, 0, 30), true, CMatrix(4.1f, 0.2f, -0.3f, 3.9f, 0, 0), R2_NOTXORPEN,
            { 6, -3 } },
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(c);
        const Case& k = cases[c];
        std::unique_ptr<CGlyphSeg> glyph = Sampler();
        glyph->m_matrix = k.own;
        if (k.hasView && !k.own.IsIdentity())
            AddRoundingWitnesses(*glyph, k.own, k.view);
        glyph->AddEnd();
        const CMatrix* view = k.hasView ? &k.view : nullptr;
        Bitmap drawn(160, 140, 0xF0E0D0);
        Bitmap copied(160, 140, 0xF0E0D0);
        {
            DeviceContext dc(drawn);
            dc.SetROP2(k.rop);
            dc.SetViewportOrg(k.origin.x, k.origin.y);
            glyph->Draw(dc, view, nullptr);
        }
        {
            DeviceContext dc(copied);
            dc.SetROP2(k.rop);
            dc.SetViewportOrg(k.origin.x, k.origin.y);
            StrokeCopiedOutline(*glyph, dc, view);
        }
        EXPECT_GT(drawn.CountPixelsNot(0xF0E0D0), 20);
        EXPECT_TRUE(drawn.SamePixels(copied));
    }
}
