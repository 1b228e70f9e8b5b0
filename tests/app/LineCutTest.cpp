#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <memory>

#include "WeldFixture.h"
#include "model/DesignView.h"
#include "model/GuideLine.h"

using namespace weldtest;

namespace {

class LineCut : public WeldViewTest {
protected:
    QPoint Pixel(float x, float y)
    {
        FloatPoint p { x, y };
        DevicePoint d;
        view.GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }
    // A left-button drag with the button held through the moves.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        for (QPoint at : { (from + to) / 2, to }) {
            QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(&view, &move);
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }
    // A square ring: 40 x 40 about a 20 x 20 hole.
    CGlyphSeg* NewRing()
    {
        return kestreltest::Polygons({ kestreltest::Square(0, 0, 40), kestreltest::Square(10, 10, 20) })
            .release();
    }
    CGuideLine* AddGuide(float x, float y, double angle)
    {
        document.GetGuideList().Add(std::make_unique<CGuideLine>(x, y, angle));
        auto* guide
            = dynamic_cast<CGuideLine*>(document.GetGuideList().GetAt(document.GetGuideList().GetSize() - 1));
        guide->m_selection = 1;
        return guide;
    }
};

} // namespace

// The line-cut tool dragged across a selected ring: one block of two pieces, which GEOS finds on
// the two sides of the dragged line and which together are the ring; one undo step.
TEST_F(LineCut, ToolCutsARingAlongTheDraggedLine)
{
    CSeg* ring = Add(NewRing(), true);
    Settle();
    const std::vector<uint8_t> before = Records(document);
    Geos geos;
    GEOSGeometry* whole = geos.Keep(GEOSGeom_clone_r(*geos, geos.Of(ring)));
    ASSERT_TRUE(Enabled(ID_TOOL_LINE_CUT));
    ASSERT_TRUE(Run(ID_TOOL_LINE_CUT));
    Settle();
    Drag(Pixel(-20, 17), Pixel(60, 23));
    const CFloatRect line = g_DragState.band;
    ASSERT_EQ(document.GetSegArray().GetSize(), 1);
    CSeg* result = Last();
    ASSERT_NE(result, ring);
    EXPECT_TRUE(result->m_selected);
    EXPECT_EQ(Pieces(result), 2);
    EXPECT_LT(geos.Mismatch(geos.Of(result), whole), 1e-6);
    // The piece above the line: the ring and the half plane above it.
    GEOSGeometry* above = geos.Polygon({ { line.left, line.top }, { line.right, line.bottom },
        { line.right, -1000 }, { line.left, -1000 } });
    GEOSGeometry* expectedAbove = geos.Keep(GEOSIntersection_r(*geos, whole, above));
    double best = 1e9;
    for (const CGlyphSeg* piece : kestreltest::GlyphsOf(result))
        best = std::min(best, geos.Mismatch(geos.EvenOdd(kestreltest::Contours(*piece)), expectedAbove));
    // The library places the slanted cut on its coordinate grid.
    EXPECT_LT(best, 1e-3);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(Records(document), before);
}

// A click of the tool (a line of no length) gets no pieces back from the library, and the
// library missing gets its message: either way the block stays as it was.
TEST_F(LineCut, NoPiecesOrNoLibraryKeepTheBlock)
{
    Add(NewRing(), true);
    ASSERT_TRUE(Run(ID_TOOL_LINE_CUT));
    Settle();
    const std::vector<uint8_t> before = Records(document);
    Drag(Pixel(-20, 17), Pixel(-20, 17));
    EXPECT_EQ(Records(document), before);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 0);

    CQUORVINXView::s_weldLibraryFile = "/nonexistent/folder/libkestrel.so";
    const MessageBoxCapture capture;
    Drag(Pixel(-20, 17), Pixel(60, 23));
    EXPECT_EQ(capture.Shown().size(), 1u);
    EXPECT_EQ(Records(document), before);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 0);
    EXPECT_FALSE(document.IsModified());
}

// The cut line of a guide across a block's box grown by 10.
TEST(ReferenceCutLine, AngleCases)
{
    struct Case {
        const char* name;
        CFloatRect box;
        float gx, gy;
        double angle;
        float line[4];
    } const cases[] = {
        { "flat", CFloatRect(20, 0, 80, 100), 0, 50, 0, { 10, 50, 90, 50 } },
        { "upright", CFloatRect(0, 5, 100, 25), 40, 0, 90, { 40, -5, 40, 35 } },
        // 225 is taken as 45, which is steep: the line runs from the top to the bottom.
        { "225 as 45", CFloatRect(0, 0, 20, 20), 10, 10, 225, { 30, -10, -10, 30 } },
        { "45", CFloatRect(0, 0, 20, 20), 10, 10, 45, { 30, -10, -10, 30 } },
        { "135", CFloatRect(0, 0, 20, 20), 10, 10, 135, { -10, -10, 30, 30 } },
        { "-150 as 30, rising to the right", CFloatRect(0, 0, 20, 20), 10, 10, -150,
            { -10, 10 + 20 * 0.57735027f, 30, 10 - 20 * 0.57735027f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float line[4];
        CQUORVINXView::ReferenceCutLine(c.box, c.gx, c.gy, c.angle, line);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(line[i], c.line[i], 1e-4) << i;
    }
}

// The cut along a horizontal guide through two selected squares: four pieces, each a block of
// its own at the end of the list, none selected; a block the guide misses keeps its one piece.
// Undo gives the bytes back.
TEST_F(LineCut, GuideCutGivesEachPieceAsABlock)
{
    CSeg* a = Add(NewSquare(0, 0, 10), true);
    Add(NewSquare(50, 50, 5), false);
    CSeg* b = Add(NewSquare(20, 0, 10), true);
    AddGuide(0, 4, 0);
    Settle();
    const std::vector<uint8_t> before = Records(document);
    Geos geos;
    const double areas[] = { geos.Area(geos.Of(a)), geos.Area(geos.Of(b)) };
    ASSERT_TRUE(Enabled(ID_CUT_BY_GUIDE));
    ASSERT_TRUE(Run(ID_CUT_BY_GUIDE));
    ASSERT_EQ(document.GetSegArray().GetSize(), 5);
    EXPECT_EQ(SelectedCount(), 0);
    double total = 0;
    for (int i = 1; i < 5; ++i) {
        const CSeg* piece = document.GetSegAt(i);
        EXPECT_EQ(Pieces(piece), 1);
        const double area = geos.Area(geos.Of(piece));
        // 10 x 4 above the guide, 10 x 6 below it.
        EXPECT_TRUE(std::fabs(area - 40) < 1e-6 || std::fabs(area - 60) < 1e-6) << area;
        total += area;
    }
    EXPECT_NEAR(total, areas[0] + areas[1], 1e-6);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(Records(document), before);
}

// The figure cut keeps the parts of the selected blocks inside the figure's closed contours,
// as GEOS finds them, and changes neither the document nor the figure; a figure of open
// contours cuts nothing.
TEST_F(LineCut, FigureCutKeepsWhatLiesInsideTheClosedContours)
{
    CSeg* a = Add(NewSquare(5, 5, 10), true);
    Add(NewSquare(50, 50, 5), false);
    Settle();
    const std::vector<uint8_t> before = Records(document);
    std::unique_ptr<CGlyphSeg> figure(NewSquare(0, 0, 10));
    const auto bytesOf = [](CSeg* seg) {
        CSegArray one;
        one.Add(seg);
        std::vector<uint8_t> bytes;
        one.AppendToBuffer(bytes);
        one.RemoveAll();
        return bytes;
    };
    const std::vector<uint8_t> figureBefore = bytesOf(figure.get());
    Geos geos;
    GEOSGeometry* expected = geos.Keep(GEOSIntersection_r(*geos, geos.Of(a), geos.Of(figure.get())));
    std::unique_ptr<CSeg> inside(view.ApplyCutFigure(figure.get()));
    ASSERT_NE(inside, nullptr);
    EXPECT_NEAR(geos.Area(geos.Of(inside.get())), 25, 1e-6);
    EXPECT_LT(geos.Mismatch(geos.Of(inside.get()), expected), 1e-6);
    EXPECT_EQ(Records(document), before);
    EXPECT_EQ(bytesOf(figure.get()), figureBefore);

    CGlyphSeg open;
    open.AddPoint(0, 0, OF_MOVE);
    open.AddPoint(10, 0, OF_ONCURVE);
    open.AddPoint(10, 10, OF_OPEN_POINT);
    open.AddEnd();
    EXPECT_EQ(view.ApplyCutFigure(&open), nullptr);
}
