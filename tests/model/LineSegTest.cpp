/*
 * Checks the line segment from its byte record to interactive editing. Record tests build bytes
 * with LineRecord, read them through ReadLine and compare them with what Written gives back, so
 * reading and writing are checked against each other. Geometry tests start from MakeLine and look
 * at mapped end points, the box, pixels in a bitmap, or hits in a ScaledView. The drag test at the
 * end also relies on the global g_SegDragState and on an undo step that must be open before the
 * button goes down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SegListFixtures.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/LineSeg.h"
#include "model/OutlinePath.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "resources/Resource.h"

using namespace seglist;

namespace {

// Yields null both for bytes that Read refuses and for a segment of another kind, so callers
// assert on the result first.
std::unique_ptr<CLineSeg> ReadLine(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<CSeg> seg = Read(bytes);
    if (!seg || seg->m_kind != SEG_LINE)
        return nullptr;
    // The kind check above is what justifies the static cast; release hands ownership over, so the
    // segment is never owned twice.
    return std::unique_ptr<CLineSeg>(static_cast<CLineSeg*>(seg.release()));
}

// The ends are written straight into the fields, so RecalcBox has to follow them or m_box would
// not match the line.
std::unique_ptr<CLineSeg> MakeLine(float x1, float y1, float x2, float y2)
{
    auto line = std::make_unique<CLineSeg>();
    line->m_start = { x1, y1 };
    line->m_end = { x2, y2 };
    line->RecalcBox();
    return line;
}

// A view whose pixels are a given number of page units.
class ScaledView : public CDesignViewServices {
public:
    // Uniform scale without offset: at 2 pixels per unit, page point (35, 10) lies at pixel (70,
    // 20). Tolerances given in pixels shrink in page units as the scale grows.
    explicit ScaledView(float pixelsPerUnit)
    {
        SetViewMatrix(CMatrix(pixelsPerUnit, 0, 0, pixelsPerUnit, 0, 0));
    }
};

} // namespace

TEST(LineSeg, HandMadeRecordReadsWritesBackIdenticalAndClonesEqual)
{
    LineLayout layout;
    layout.flags = 0x0102;
    layout.reserved = 0xA5A5A5A5;
    const std::vector<uint8_t> bytes = LineRecord(layout);
    ASSERT_EQ(bytes.size(), 49u);

    std::unique_ptr<CLineSeg> line = ReadLine(bytes);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_kind, SEG_LINE);
    EXPECT_EQ(line->m_stateFlags, 0x0102);
    EXPECT_EQ(line->m_start.x, 10.0f);
    EXPECT_EQ(line->m_end.y, 50.0f);
    EXPECT_EQ(line->m_box, CFloatRect(10, 20, 70, 50));
    EXPECT_EQ(line->m_color, 0x00112233u);
    EXPECT_EQ(line->m_reserved, 0xA5A5A5A5u);
    EXPECT_TRUE(line->m_matrix.IsIdentity());

    std::vector<uint8_t> after;
    EXPECT_EQ(Written(*line, &after), bytes);
    // The second argument of Written receives what follows the 49 record bytes, here a single
    // 0xF1.
    EXPECT_EQ(after, std::vector<uint8_t> { 0xF1 });

    std::unique_ptr<CSeg> clone = line->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone.get(), line.get());
    EXPECT_EQ(Written(*clone), bytes);
}

TEST(LineSeg, RefusesRecordsThatAreNotLines)
{
    std::vector<uint8_t> bytes = LineRecord();
    EXPECT_EQ(CLineSeg::CreateFromRecord(bytes.data(), 48), nullptr); // shorter than its length
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    // The length field sits at offset 1. Raising it to 50 along with the real size makes the
    // record consistent in itself, so the refusal comes from the wrong length and not from missing
    // data.
    StoreU32(longer.data() + 1, 50);
    EXPECT_EQ(Read(longer), nullptr);
    bytes[0] = '#';
    EXPECT_EQ(CLineSeg::CreateFromRecord(bytes.data(), bytes.size()), nullptr);
}

TEST(LineSeg, DrawsItsOutlineInItsColour)
{
    std::unique_ptr<CLineSeg> line = MakeLine(10, 20, 70, 20);
    line->m_color = 0x00C02040;
    Bitmap page(100, 60);
    DeviceContext dc(page);
    line->Draw(dc, nullptr, nullptr);
    EXPECT_EQ(page.Pixel(40, 20), 0x00C02040u);
    EXPECT_EQ(page.Pixel(11, 20), 0x00C02040u);
    // Four pixels below the line, then 20 past its right end at x = 70: both must keep the white
    // page.
    EXPECT_EQ(page.Pixel(40, 24), 0xFFFFFFu);
    EXPECT_EQ(page.Pixel(90, 20), 0xFFFFFFu);

    // Through a view matrix of two pixels per unit.
    Bitmap zoomed(200, 120);
    DeviceContext zdc(zoomed);
    const CMatrix zoom(2, 0, 0, 2, 0, 0);
    line->Draw(zdc, &zoom, nullptr);
    // Unit point (40, 20) doubled is pixel (80, 40).
    EXPECT_EQ(zoomed.Pixel(80, 40), 0x00C02040u);
    EXPECT_EQ(zoomed.Pixel(80, 20), 0xFFFFFFu);
}

TEST(LineSeg, SelectionMarksDrawnTwiceRestoreThePixels)
{
    std::unique_ptr<CLineSeg> line = MakeLine(10, 10, 50, 30);
    Bitmap page(80, 50);
    DeviceContext dc(page);
    line->Draw(dc, nullptr, nullptr);
    // Copied after the line is drawn, so the comparison covers restoring the line's own pixels as
    // well as the background.
    const Bitmap before = page;
    line->DrawSelectionMarks(dc, nullptr);
    EXPECT_FALSE(page.SamePixels(before));
    EXPECT_EQ(page.Pixel(8, 12), 0xFF0000u); // inside the handle square
    line->DrawSelectionMarks(dc, nullptr);
    EXPECT_TRUE(page.SamePixels(before));
}

// The record has no matrix: a transformed line must come back where it stood.
TEST(LineSeg, TransformedLineReadsBackWhereItStood)
{
    std::unique_ptr<CLineSeg> line = MakeLine(0, 0, 10, 0);
    std::unique_ptr<CMatrix> rotation(MakeRotationAboutPoint(0, 0, 90));
    line->ApplyMatrix(*rotation);
    line->Offset(5, 7); // a non-identity matrix takes the offset
    EXPECT_FALSE(line->m_matrix.IsIdentity());
    // The mapped ends are taken before writing, because the record can only hold positions with
    // the matrix already applied. The line read back has an identity matrix, so its plain m_start
    // and m_end must equal these values.
    const FloatPoint a = line->MappedStart();
    const FloatPoint b = line->MappedEnd();

    std::unique_ptr<CLineSeg> back = ReadLine(Written(*line));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->m_matrix.IsIdentity());
    EXPECT_EQ(back->m_start.x, a.x);
    EXPECT_EQ(back->m_start.y, a.y);
    EXPECT_EQ(back->m_end.x, b.x);
    EXPECT_EQ(back->m_end.y, b.y);
    EXPECT_EQ(back->m_box, line->m_box);
    // And it writes the same record again.
    EXPECT_EQ(Written(*back), Written(*line));
}

TEST(LineSeg, DraggingAHandleOfARotatedLinePutsItUnderThePointer)
{
    std::unique_ptr<CLineSeg> line = MakeLine(0, 0, 10, 0);
    std::unique_ptr<CMatrix> rotation(MakeRotationAboutPoint(0, 0, 90));
    line->ApplyMatrix(*rotation);
    const FloatPoint start = line->MappedStart();
    line->MoveHandle(MK_LBUTTON_DOWN, 1, 20, 30);
    // Compared through the matrix: the pointer position is in page units, while m_end is in the
    // line's own coordinates. The dragged end gets a tolerance for rounding; the untouched start
    // must stay exactly equal.
    EXPECT_NEAR(line->MappedEnd().x, 20, 1e-4);
    EXPECT_NEAR(line->MappedEnd().y, 30, 1e-4);
    EXPECT_EQ(line->MappedStart().x, start.x);
    EXPECT_EQ(line->MappedStart().y, start.y);
    // The start stays at the origin, so a box reaching (20, 30) shows that the drag also
    // recalculated it.
    EXPECT_NEAR(line->m_box.right, 20, 1e-4);
    EXPECT_NEAR(line->m_box.bottom, 30, 1e-4);
    // Another handle index moves neither point.
    line->MoveHandle(MK_LBUTTON_DOWN, 2, 99, 99);
    EXPECT_NEAR(line->MappedEnd().x, 20, 1e-4);
}

TEST(LineSeg, HitTestsAndHandles)
{
    ScaledView view(1); // three pixels are three units
    std::unique_ptr<CLineSeg> line = MakeLine(0, 0, 100, 0);
    EXPECT_TRUE(line->HitTest(&view, 50, 2.5f));
    EXPECT_FALSE(line->HitTest(&view, 50, 3.5f));
    EXPECT_FALSE(line->HitTest(&view, 104, 0));

    // Both ends within three pixels: the start wins.
    std::unique_ptr<CLineSeg> shortLine = MakeLine(0, 0, 2, 0);
    int32_t handle = -1;
    EXPECT_TRUE(shortLine->HitHandle(&view, 1, 1, handle));
    EXPECT_EQ(handle, 0);
    handle = -1;
    // Exactly 3 units off in both x and y from the end at (100, 0), a diagonal distance of about
    // 4.24: the handle area is a square, not a circle.
    EXPECT_TRUE(line->HitHandle(&view, 103, -3, handle)); // edges included
    EXPECT_EQ(handle, 1);
    // A preset of 7 shows that a miss leaves the caller's index alone.
    handle = 7;
    EXPECT_FALSE(line->HitHandle(&view, 50, 0, handle));
    EXPECT_EQ(handle, 7);

    // A line of zero length is hit near its point.
    std::unique_ptr<CLineSeg> dot = MakeLine(5, 5, 5, 5);
    EXPECT_TRUE(dot->HitTest(&view, 6, 6));
    EXPECT_FALSE(dot->HitTest(&view, 20, 20));
}

TEST(LineSeg, OutlineAndConversion)
{
    std::unique_ptr<CLineSeg> line = MakeLine(1, 2, 3, 4);
    line->m_color = 7;
    std::unique_ptr<COutlinePath> path = line->GetOutline(nullptr, nullptr);
    ASSERT_NE(path, nullptr);
    // Two ends give three entries, the last being the one flagged 0xFF, so Count is not the number
    // of end points.
    ASSERT_EQ(path->Count(), 3);
    EXPECT_EQ(path->Points()[0].flag, 0x11);
    EXPECT_EQ(path->Points()[1].flag, 0x21);
    EXPECT_EQ(path->Points()[2].flag, 0xFF);

    EXPECT_EQ(line->ConvertToGlyph(8), nullptr);
    std::unique_ptr<CSeg> glyph = line->ConvertToGlyph(-1);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->m_kind, SEG_GLYPH);
    EXPECT_EQ(static_cast<CGlyphSeg*>(glyph.get())->m_color, 7u);
    EXPECT_EQ(glyph->m_box, CFloatRect(1, 2, 3, 4));
}

TEST(LineSeg, HandleDragFeedbackFollowsTheLineAndErasesItself)
{
    ScaledView view(2);
    view.ResizeBackBuffer(200, 120);
    std::unique_ptr<CLineSeg> line = MakeLine(10, 10, 60, 10);
    const Bitmap clean = view.BackBuffer();
    line->DrawHandleDrag(&view, 1, 0, 0);
    EXPECT_FALSE(view.BackBuffer().SamePixels(clean));
    // A displacement of (0, 0) leaves the line in place, so its middle, unit point (35, 10), shows
    // at pixel (70, 20).
    EXPECT_NE(view.BackBuffer().Pixel(70, 20), 0xFFFFFFu); // on the line, in view pixels
    // Erasing depends on repeating the call with the same arguments.
    line->DrawHandleDrag(&view, 1, 0, 0);
    EXPECT_TRUE(view.BackBuffer().SamePixels(clean));
}

TEST(LineSeg, SelectToolDragOfAnEndPointIsOneUndoStep)
{
    ScaledView view(4); // three pixels are 0.75 units
    view.ResizeBackBuffer(240, 160);
    view.m_currentTool = ID_TOOL_SELECT;
    // The drag state is global, so it is reset to keep an earlier drag from leaking into this one.
    g_SegDragState = SegDragState {};
    std::unique_ptr<CLineSeg> line = MakeLine(10, 10, 40, 20);
    const std::vector<uint8_t> before = Written(*line);
    // Press, moves and release as the view hands them on, inside the step it opens.
    auto drag = [&](FloatPoint from, const std::vector<FloatPoint>& moves) {
        view.GetUndoStack().BeginUndoStep(false);
        EXPECT_TRUE(line->OnLButtonDown(&view, MK_LBUTTON_DOWN, from.x, from.y));
        FloatPoint at = from;
        for (const FloatPoint& p : moves) {
            line->OnMouseMove(&view, MK_LBUTTON_DOWN, p.x, p.y);
            at = p;
        }
        line->OnLButtonUp(&view, 0, at.x, at.y);
        view.GetUndoStack().EndUndoStep();
    };

    // Within three pixels of the press: nothing moves and no step is kept.
    drag({ 40, 20 }, { { 40.5f, 20.5f }, { 39.5f, 19.25f } });
    // At 4 pixels per unit the second move is 2 pixels off in x and exactly 3 in y, so the limit
    // itself still counts as no movement. The empty step is dropped when it ends.
    EXPECT_EQ(Written(*line), before);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 0);

    // Further: the end point follows, one step is kept, and Undo gives the record back.
    drag({ 40, 20 }, { { 42, 21 }, { 50, 30 } });
    EXPECT_EQ(line->m_end.x, 50.0f);
    EXPECT_EQ(line->m_end.y, 30.0f);
    EXPECT_EQ(line->m_box, CFloatRect(10, 10, 50, 30));
    ASSERT_EQ(view.GetUndoStack().GetSize(), 1);
    // Two moves past the limit still leave one entry in the step.
    EXPECT_EQ(view.GetUndoStack().GetStep(-1)->GetSize(), 1);
    ASSERT_TRUE(view.GetUndoStack().UndoLastStep(&view));
    // Read through the same pointer, so Undo has to restore this line in place.
    EXPECT_EQ(Written(*line), before);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 0);
}
