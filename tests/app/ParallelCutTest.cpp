#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "ParallelCutFixture.h"
#include "app/QUORVINXApp.h"
#include "model/GlyphSeg.h"

using namespace cutfiguretest;
using kestreltest::Polygons;
using kestreltest::Square;

namespace {

CFloatRect Box(float l, float t, float r, float b)
{
    return CFloatRect(l, t, r, b);
}

// A w x h rectangle at (x, y).
CSeg* NewRectangle(float x, float y, float w, float h)
{
    return Polygons({ { { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } } }).release();
}

} // namespace

// The two strip figures of a run tile the band: each strip is 2h long (1.025 times the box's
// extent along the lines) and the band is the box's extent across them, so together they
// cover W x 2h once, and they hold the strips of the cases worked by hand.
TEST(ParallelCutLines, TwoPassesTileTheBand)
{
    const CFloatRect box = Box(0, 0, 100, 40);
    struct Case {
        double angle;
        int n;
        float ox, oy; // the origin
        const char* list; // null: equal division
        double band, length;
        double firstStrip; // the area of pass 0 (strips laid by hand)
    } cases[] = {
        // Four strips from the top edge: pass 0 the first and third.
        { 0, 4, 0, 0, nullptr, 40.0001, 102.5, 2 * 10.000025 * 102.5 },
        // From the bottom edge upward, the same widths.
        { 0, 4, 100, 40, nullptr, 40.0001, 102.5, 2 * 10.000025 * 102.5 },
        // Vertical strips across the 100-wide box; 200 and -160 act as 20.
        { 90, 4, 0, 0, nullptr, 100.0001, 41, 2 * 25.000025 * 41 },
        { 200, 3, 0, 0, nullptr, 0, 0, 0 },
        { -160, 3, 0, 0, nullptr, 0, 0, 0 },
        // The origin in the band's middle: a pass-0 strip centred on it.
        { 0, 5, 0, 20, nullptr, 40.0001, 102.5, 3 * 8.00002 * 102.5 },
        // Widths 10, 15, 20 from the top: pass 0 the first and the third (cut at the edge).
        { 0, 0, 0, 0, "10,+5", 45, 102.5, (10 + 20) * 102.5 },
    };
    Geos geos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        std::unique_ptr<CGlyphSeg> pass[2];
        for (int p = 0; p < 2; ++p)
            pass[p] = c.list
                ? MakeParallelCutLinesFromList(box, c.angle, c.ox, c.oy, c.list, p ? CUT_FIGURE_GAPS : 0)
                : MakeParallelCutLines(box, c.angle, c.n, c.ox, c.oy, p ? CUT_FIGURE_GAPS : 0);
        ASSERT_TRUE(pass[0] && pass[1]);
        GEOSGeometry* a = geos.Of(pass[0].get());
        GEOSGeometry* b = geos.Of(pass[1].get());
        EXPECT_LT(geos.Area(geos.Keep(GEOSIntersection_r(*geos, a, b))), 1e-3);
        GEOSGeometry* both = geos.Keep(GEOSUnion_r(*geos, a, b));
        // The box lies inside the strips.
        GEOSGeometry* rect = geos.Polygon({ { 0, 0 }, { 100, 0 }, { 100, 40 }, { 0, 40 } });
        EXPECT_LT(geos.Area(geos.Keep(GEOSDifference_r(*geos, rect, both))), 1e-3);
        if (c.band > 0) {
            EXPECT_NEAR(geos.Area(both), c.band * c.length, 0.01);
            EXPECT_NEAR(geos.Area(a), c.firstStrip, 0.01);
        }
    }
    // 200 and -160 give the same figure.
    const auto twenty = MakeParallelCutLines(box, 20, 3, 0, 0, 0);
    const auto below = MakeParallelCutLines(box, -160, 3, 0, 0, 0);
    EXPECT_LT(geos.Mismatch(geos.Of(twenty.get()), geos.Of(below.get())), 1e-3);
}

// A list whose widths stop growing (zeros, or no entry at all) never reaches the band's edge:
// the list form ends instead of laying strips for ever.
TEST(ParallelCutLines, ListsThatNeverReachTheEdgeEnd)
{
    const CFloatRect box = Box(0, 0, 100, 40);
    for (const char* list : { "0", "", "5,0", "0,,0", "x" }) {
        SCOPED_TRACE(list);
        for (int flags : { 0, CUT_FIGURE_GAPS }) {
            const auto figure = MakeParallelCutLinesFromList(box, 0, 0, 20, list, flags);
            if (figure) {
                EXPECT_LT(figure->Count(), 100);
            }
        }
    }
}

using ParallelCut = CutFigureProgram;

// The dialog on a selected 100 x 40 rectangle: two new blocks, the strips' parts of it, which
// together are the rectangle and do not overlap; the rectangle is gone. One undo step: Undo
// gives the document's bytes back; the document is modified.
TEST_F(ParallelCut, DialogCutsTheSelectionIntoTwoSetsOfBands)
{
    for (const char* angle : { "0", "90", "30" }) {
        SCOPED_TRACE(angle);
        Segs().DeleteAll();
        m_view->m_segTracker.Recalc(nullptr);
        CSeg* rect = AddSelected(NewRectangle(0, 0, 100, 40));
        GEOSGeometry* whole = m_geos.Keep(GEOSGeom_clone_r(*m_geos, m_geos.Of(rect)));
        Settle();
        const std::vector<uint8_t> before = Bytes();
        ASSERT_TRUE(CommandRouter::Instance().Update(ID_TOOL_PARALLEL_CUT).m_bEnabled);
        ASSERT_TRUE(RunDialog(ID_TOOL_PARALLEL_CUT, [&](QDialog& dialog) {
            SetCheck(dialog, IDC_CUT_BISECTRIX, true);
            SetText(dialog, IDC_CUT_COPIES, "4");
            SetText(dialog, IDC_CUT_ANGLE, angle);
        }));
        ASSERT_EQ(Segs().GetSize(), 2);
        ExpectTiling({ m_geos.Of(Segs().GetAt(0)), m_geos.Of(Segs().GetAt(1)) }, whole, 4000);
        EXPECT_TRUE(Document()->IsModified());
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
        EXPECT_EQ(Bytes(), before);
        EXPECT_FALSE(CommandRouter::Instance().Update(ID_EDIT_UNDO).m_bEnabled);
    }
    EXPECT_EQ(g_Profile.GetString("ParallelCut", "CutAngle", ""), "30");
    EXPECT_EQ(g_Profile.GetInt("ParallelCut", "CutLines", 0), 4);
}

// Without the library, or when no strip gives a piece, the selection stays as it was: the
// loader's message once, no step, nothing removed.
TEST_F(ParallelCut, NothingChangesWithoutPieces)
{
    AddSelected(NewRectangle(0, 0, 100, 40));
    Settle();
    const std::vector<uint8_t> before = Bytes();
    {
        CQUORVINXView::s_weldLibraryFile = "/nonexistent/libkestrel.so";
        MessageBoxCapture capture;
        ASSERT_TRUE(RunDialog(ID_TOOL_PARALLEL_CUT, [](QDialog&) {}));
        EXPECT_EQ(capture.Shown().size(), 1u);
        EXPECT_EQ(Bytes(), before);
        EXPECT_FALSE(CommandRouter::Instance().Update(ID_EDIT_UNDO).m_bEnabled);
        CQUORVINXView::s_weldLibraryFile = QVX_KESTREL_LIBRARY;
    }
    // An outline without area: the strips keep nothing of it, and it is not removed.
    Segs().DeleteAll();
    auto* open = new CGlyphSeg;
    open->AddPoint(0, 0, OF_MOVE);
    open->AddPoint(100, 40, OF_OPEN_POINT);
    open->AddEnd();
    AddSelected(open);
    Settle();
    const std::vector<uint8_t> line = Bytes();
    ASSERT_TRUE(RunDialog(ID_TOOL_PARALLEL_CUT, [](QDialog&) {}));
    EXPECT_EQ(Bytes(), line);
}

// Fewer than two strips: "Part < 2", the dialog stays open and nothing is written.
TEST_F(ParallelCut, FewerThanTwoStripsAreRefused)
{
    AddSelected(NewRectangle(0, 0, 100, 40));
    Settle();
    const std::vector<uint8_t> before = Bytes();
    MessageBoxCapture capture;
    bool stayed = false;
    DialogScriptScope script([&](QDialog& dialog) {
        SetCheck(dialog, IDC_CUT_BISECTRIX, true);
        SetText(dialog, IDC_CUT_COPIES, "1");
        dialog.findChild<QPushButton*>("1")->click();
        stayed = dialog.result() == 0 && !capture.Shown().empty();
        return dialog.result();
    });
    CommandRouter::Instance().Execute(ID_TOOL_PARALLEL_CUT);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(capture.Shown().size(), 1u);
    EXPECT_EQ(capture.Shown()[0].text, "Part < 2");
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(g_Profile.GetInt("ParallelCut", "CutLines", -7), -7);
}

// The total length across the band as the dialog shows it.
TEST_F(ParallelCut, DialogShowsTheBand)
{
    AddSelected(NewRectangle(0, 0, 100, 40));
    for (auto [angle, total] : { std::pair { "0", "40.0000" }, std::pair { "90", "100.0000" } }) {
        CParallelCutDlg dialog(m_view);
        dialog.findChild<QLineEdit*>(QString::number(IDC_CUT_ANGLE))->setText(angle);
        EXPECT_EQ(
            dialog.findChild<QLabel*>(QString::number(IDC_CUT_TOTAL_LENGTH))->text().toStdString(), total);
        EXPECT_EQ(
            dialog.findChild<QLabel*>(QString::number(IDC_CUT_BOX_WIDTH))->text().toStdString(), "100.00");
    }
}
