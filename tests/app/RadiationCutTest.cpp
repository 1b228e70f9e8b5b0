#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <cmath>

#include "ParallelCutFixture.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "resources/Resource.h"

using namespace cutfiguretest;

namespace {

constexpr double kPi = 3.14159265358979;

// The even-odd area of a figure's quarter: the part of it in the square from the centre
// towards (sx, sy).
double QuarterArea(Geos& geos, GEOSGeometry* g, float cx, float cy, float sx, float sy, float r)
{
    GEOSGeometry* quarter = geos.Polygon(
        { { cx, cy }, { cx + sx * r, cy }, { cx + sx * r, cy + sy * r }, { cx, cy + sy * r } });
    return geos.Area(geos.Keep(GEOSIntersection_r(*geos, g, quarter)));
}

} // namespace

// The two figures of a run do not overlap and together cover the disc about the centre out to
// the box's farthest corner; they hold the pieces worked by hand.
TEST(RadiationCutFigures, TwoPassesTileTheDisc)
{
    Geos geos;
    // Rings about the centre of a 60 x 80 box, 5 of them: Rmax 50, width 10.
    const CFloatRect box(0, 0, 60, 80);
    const auto r0 = MakeCircleCutRings(box, 30, 40, 5, 0);
    const auto r1 = MakeCircleCutRings(box, 30, 40, 5, CUT_FIGURE_GAPS);
    ASSERT_TRUE(r0 && r1);
    GEOSGeometry* a = geos.Of(r0.get());
    GEOSGeometry* b = geos.Of(r1.get());
    EXPECT_NEAR(geos.Area(a), kPi * (100 + (900 - 400) + (2500 - 1600)), 5);
    EXPECT_NEAR(geos.Area(b), kPi * ((400 - 100) + (1600 - 900)), 5);
    EXPECT_LT(geos.Area(geos.Keep(GEOSIntersection_r(*geos, a, b))), 1);
    // The list 5,+5: rings 0-5, 5-15, 15-30 ...: pass 0 the disc of 5 and the ring 15 to 30.
    const auto l0 = MakeCircleCutRingsFromList(CFloatRect(-20, -20, 20, 20), 0, 0, "5,+5", 0);
    ASSERT_TRUE(l0);
    EXPECT_NEAR(geos.Area(geos.Of(l0.get())), kPi * (25 + 900 - 225), 3);
    // Zeros and empty lists give narrow rings, and end.
    for (const char* list : { "0", "", "x" })
        EXPECT_NE(MakeCircleCutRingsFromList(CFloatRect(0, 0, 1, 1), 0, 0, list, 0), nullptr) << list;

    // Wedges from the centre of a square, 4 of them, counted from the start angle: pass 0 holds
    // 0 to 90 (up and to the right on the page) and 180 to 270.
    const CFloatRect square(0, 0, 40, 40);
    const float radius = 1.02f * std::hypot(20.0f, 20.0f);
    const auto w0 = MakeRadiationWedges(square, 20, 20, 0, 360, 4, CUT_FIGURE_FROM_START);
    const auto w1 = MakeRadiationWedges(square, 20, 20, 0, 360, 4, CUT_FIGURE_FROM_START | CUT_FIGURE_GAPS);
    ASSERT_TRUE(w0 && w1);
    GEOSGeometry* p = geos.Of(w0.get());
    GEOSGeometry* q = geos.Of(w1.get());
    const double quarter = kPi * radius * radius / 4;
    EXPECT_NEAR(QuarterArea(geos, p, 20, 20, 1, -1, radius), quarter, quarter * 0.01);
    EXPECT_NEAR(QuarterArea(geos, p, 20, 20, -1, 1, radius), quarter, quarter * 0.01);
    EXPECT_NEAR(QuarterArea(geos, q, 20, 20, 1, 1, radius), quarter, quarter * 0.01);
    EXPECT_LT(geos.Area(geos.Keep(GEOSIntersection_r(*geos, p, q))), 1);
    // Counted from the end angle, pass 0 holds 270 to 360 (down and to the right).
    const auto back = MakeRadiationWedges(square, 20, 20, 0, 360, 4, 0);
    EXPECT_NEAR(QuarterArea(geos, geos.Of(back.get()), 20, 20, 1, 1, radius), quarter, quarter * 0.01);
}

// A wedge list whose angles stop growing never reaches the end of the range: the list form
// ends instead of counting wedges for ever.
TEST(RadiationCutFigures, ListsThatNeverReachTheEndEnd)
{
    const CFloatRect box(0, 0, 40, 40);
    for (const char* list : { "0", "", "30,0", "x" })
        for (int flags : { 0, CUT_FIGURE_FROM_START, CUT_FIGURE_GAPS }) {
            const auto figure = MakeRadiationWedgesFromList(box, 20, 20, 0, 360, list, flags);
            if (figure)
                EXPECT_LT(figure->Count(), 200) << list;
        }
}

using RadiationCut = CutFigureProgram;

// The radiation and circle dialogs on a selected disc from its centre: two new blocks which
// together are the disc (pi R^2) and do not overlap; one undo step that Undo takes back to the
// document's bytes; the count kept under the key the figure tools read.
TEST_F(RadiationCut, DialogsCutADiscIntoTwoSets)
{
    const float r = 20;
    for (int command : { ID_TOOL_RADIATION_CUT, ID_TOOL_CIRCLE_CUT }) {
        SCOPED_TRACE(command);
        Segs().DeleteAll();
        m_view->m_segTracker.Recalc(nullptr);
        CSeg* disc = AddSelected(kestreltest::Circle(50, 50, r).release());
        GEOSGeometry* whole = m_geos.Keep(GEOSGeom_clone_r(*m_geos, m_geos.Of(disc)));
        const double area = m_geos.Area(whole);
        ASSERT_NEAR(area, kPi * r * r, kPi * r * r * 0.01);
        Settle();
        const std::vector<uint8_t> before = Bytes();
        ASSERT_TRUE(CommandRouter::Instance().Update(command).m_bEnabled);
        ASSERT_TRUE(RunDialog(command, [](QDialog& dialog) {
            SetCheck(dialog, IDC_CUT_BISECTRIX, true);
            SetText(dialog, IDC_CUT_PARTS, "6");
            dialog.findChild<QComboBox*>(QString::number(IDC_CUT_ORIGIN))->setCurrentIndex(4);
        }));
        ASSERT_EQ(Segs().GetSize(), 2);
        ExpectTiling({ m_geos.Of(Segs().GetAt(0)), m_geos.Of(Segs().GetAt(1)) }, whole, area);
        EXPECT_TRUE(Document()->IsModified());
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
        EXPECT_EQ(Bytes(), before);
        EXPECT_FALSE(CommandRouter::Instance().Update(ID_EDIT_UNDO).m_bEnabled);
        const char* section = command == ID_TOOL_RADIATION_CUT ? "RadiationCut" : "CircleCut";
        EXPECT_EQ(g_Profile.GetInt(section, "CutParts", 0), 6);
    }
}

// Without the library: the loader's message once and the disc stays as it was.
TEST_F(RadiationCut, NothingChangesWithoutTheLibrary)
{
    AddSelected(kestreltest::Circle(50, 50, 20).release());
    Settle();
    const std::vector<uint8_t> before = Bytes();
    CQUORVINXView::s_weldLibraryFile = "/nonexistent/libkestrel.so";
    for (int command : { ID_TOOL_RADIATION_CUT, ID_TOOL_CIRCLE_CUT }) {
        MessageBoxCapture capture;
        ASSERT_TRUE(RunDialog(command, [](QDialog& dialog) {
            dialog.findChild<QComboBox*>(QString::number(IDC_CUT_ORIGIN))->setCurrentIndex(4);
        }));
        EXPECT_EQ(capture.Shown().size(), 1u);
        EXPECT_EQ(Bytes(), before);
        EXPECT_FALSE(CommandRouter::Instance().Update(ID_EDIT_UNDO).m_bEnabled);
    }
}

// "mouse" leaves the document alone and switches to the figure tool; a click of the tool then
// cuts about the clicked point and returns to Select.
TEST_F(RadiationCut, MouseCentreCutsAtTheClick)
{
    CSeg* disc = AddSelected(kestreltest::Circle(50, 50, 20).release());
    GEOSGeometry* whole = m_geos.Keep(GEOSGeom_clone_r(*m_geos, m_geos.Of(disc)));
    const double area = m_geos.Area(whole);
    Settle();
    const std::vector<uint8_t> before = Bytes();
    ASSERT_TRUE(RunDialog(ID_TOOL_CIRCLE_CUT, [](QDialog& dialog) {
        SetCheck(dialog, IDC_CUT_BISECTRIX, true);
        SetText(dialog, IDC_CUT_PARTS, "4");
        dialog.findChild<QComboBox*>(QString::number(IDC_CUT_ORIGIN))->setCurrentIndex(9);
    }));
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(m_view->m_currentTool, ID_TOOL_CIRCLE_CUT);

    FloatPoint centre { 50, 50 };
    DevicePoint d;
    m_view->GetViewMatrix()->TransformToIntPoint(centre, &d);
    QTest::mouseClick(m_view, Qt::LeftButton, {}, QPoint(d.x, d.y));
    EXPECT_EQ(m_view->m_currentTool, ID_TOOL_SELECT);
    ASSERT_EQ(Segs().GetSize(), 2);
    ExpectTiling({ m_geos.Of(Segs().GetAt(0)), m_geos.Of(Segs().GetAt(1)) }, whole, area);
}

// The figure tools take their box from the first selected block: with none selected there is no
// figure; a long list setting is read whole.
TEST_F(RadiationCut, FigureToolsNeedASelectedBlock)
{
    CSeg* disc = kestreltest::Circle(50, 50, 20).release();
    Document()->AddSeg(disc);
    m_view->m_segTracker.Recalc(nullptr);
    for (int tool : { ID_TOOL_RADIATION_CUT, ID_TOOL_CIRCLE_CUT })
        EXPECT_EQ(m_view->BuildCutPreview(tool, 50, 50, 0), nullptr) << tool;
    m_view->m_segTracker.SelectSeg(disc);
    std::string list = "5";
    while (list.size() < 300)
        list += ",+1";
    g_Profile.WriteInt("RadiationCut", "BisectrixCut", 0);
    g_Profile.WriteString("RadiationCut", "CutAngle", list);
    g_Profile.WriteInt("CircleCut", "BisectrixCut", 0);
    g_Profile.WriteString("CircleCut", "CutDistance", list);
    for (int tool : { ID_TOOL_RADIATION_CUT, ID_TOOL_CIRCLE_CUT }) {
        std::unique_ptr<CSeg> figure(m_view->BuildCutPreview(tool, 50, 50, 0));
        EXPECT_NE(figure, nullptr) << tool;
    }
    EXPECT_EQ(m_view->BuildCutPreview(ID_TOOL_LINE_CUT, 50, 50, 0), nullptr);
}
