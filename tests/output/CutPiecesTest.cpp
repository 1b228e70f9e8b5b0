#include <gtest/gtest.h>

#include <geos_c.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "components/KestrelFixture.h"
#include "model/AuxObjArray.h"
#include "model/AuxObject.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/PolygonBuilders.h"
#include "output/CutBar.h"
#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutView.h"
#include "output/CutterDevice.h"
#include "output/PlotInk.h"
#include "output/Port.h"
#include "platform/MessageBox.h"
#include "platform/SettingsFixture.h"

// Shapes crossing the edge of an output area or of the paper: the piece inside comes out
// closed along the edge, so that it can be weeded. GEOS and hp2xx judge the pieces.

namespace {

using kestreltest::Geos;

// Every cut in these tests loads the transform library the build made, as the program loads
// the one beside it.
class TransformLibraryFile : public ::testing::Environment {
public:
    void SetUp() override { CQUORVINXView::s_weldLibraryFile = QVX_KESTREL_LIBRARY; }
};
::testing::Environment* const g_transformLibrary
    = ::testing::AddGlobalTestEnvironment(new TransformLibraryFile);

struct Subpaths {
    int count = 0;
    int closed = 0;
    int open = 0;
};

// How the glyph's subpaths end.
Subpaths SubpathsOf(const CGlyphSeg& glyph)
{
    Subpaths s;
    const OutlinePoint* p = glyph.Points();
    for (int32_t i = 0; p && i < glyph.Count() && p[i].flag != OF_END; ++i) {
        if (!IsOnCurve(p[i].flag))
            continue;
        if (p[i].flag & OF_START)
            ++s.count;
        if (p[i].flag & OF_CLOSE)
            ++s.closed;
        if (p[i].flag & OF_OPEN_END)
            ++s.open;
    }
    return s;
}

// A polyline of two points that ends open, as lines and text strokes do.
std::unique_ptr<CGlyphSeg> OpenLine(float x1, float y1, float x2, float y2)
{
    auto line = std::make_unique<CGlyphSeg>();
    line->AddPoint(x1, y1, OF_MOVE);
    line->AddPoint(x2, y2, OF_OPEN_POINT);
    line->AddEnd();
    return line;
}

class CutPieces : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_CutInfo = CCutInfo();
        g_CutInfo.PaperRect = CFloatRect(0, 0, 300, 500);
        g_CutInfo.ZoomCut = 1.0f;
        document.OnNewDocument();
        document.GetPageInfo().m_width = 400;
        document.GetPageInfo().m_height = 900;
    }
    void TearDown() override { g_CutInfo = CCutInfo(); }

    // A filled red square from (80, 20) to (120, 60), across the right edge x = 100 of a
    // filled output area (0, 0, 100, 100).
    CGlyphSeg* AddSquareAcrossArea()
    {
        auto square = MakeRectangleGlyph(80, 20, 120, 60);
        square->m_color = 0xFF;
        square->m_stateFlags |= SEG_FLAG_FILLED;
        CGlyphSeg* added = square.get();
        document.AddSeg(square.release());
        document.GetOutAreaList().Add(std::make_unique<COutArea>(0.0f, 0.0f, 100.0f, 100.0f));
        return added;
    }

    CQUORVINXDoc document;
};

// The piece's outline on the vertical line x.
double LengthOnVertical(Geos& geos, GEOSGeometry* shape, double x)
{
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(*geos, 2, 2);
    GEOSCoordSeq_setXY_r(*geos, seq, 0, x, -1000);
    GEOSCoordSeq_setXY_r(*geos, seq, 1, x, 2000);
    GEOSGeometry* line = geos.Keep(GEOSGeom_createLineString_r(*geos, seq));
    GEOSGeometry* boundary = geos.Keep(GEOSBoundary_r(*geos, shape));
    GEOSGeometry* along = geos.Keep(GEOSIntersection_r(*geos, boundary, line));
    double length = 0;
    GEOSLength_r(*geos, along, &length);
    return length;
}

} // namespace

TEST_F(CutPieces, ASquareAcrossAFilledAreaIsOneClosedContourAlongTheAreaEdge)
{
    AddSquareAcrossArea();
    // A line across the same edge stays a line: its part inside, open.
    document.AddSeg(OpenLine(50, 80, 150, 80).release());
    CCUTView view;
    view.SetSourceDocument(&document);
    MessageBoxCapture boxes;
    view.BuildJob();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(view.m_buildMessage.empty()) << view.m_buildMessage;
    ASSERT_EQ(view.m_job.GetSize(), 2);

    ASSERT_EQ(view.m_job.GetAt(0)->m_kind, SEG_GLYPH);
    const auto* piece = static_cast<const CGlyphSeg*>(view.m_job.GetAt(0));
    const Subpaths s = SubpathsOf(*piece);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.closed, 1);
    EXPECT_EQ(s.open, 0);
    EXPECT_EQ(piece->m_color, 0xFFu);
    EXPECT_TRUE(piece->m_stateFlags & SEG_FLAG_FILLED);

    Geos geos;
    GEOSGeometry* ours = geos.Of(piece);
    GEOSGeometry* expected = geos.Keep(GEOSIntersection_r(
        *geos, geos.Polygon(kestreltest::Square(80, 20, 40)), geos.Polygon(kestreltest::Square(0, 0, 100))));
    EXPECT_NEAR(geos.Area(ours), 20 * 40, 1e-3);
    EXPECT_LT(geos.Mismatch(ours, expected), 1e-3);
    // Its outline runs the whole way along the area's edge, from y 20 to 60.
    EXPECT_NEAR(LengthOnVertical(geos, ours, 100), 40, 1e-3);

    ASSERT_EQ(view.m_job.GetAt(1)->m_kind, SEG_GLYPH);
    const auto* line = static_cast<const CGlyphSeg*>(view.m_job.GetAt(1));
    const Subpaths l = SubpathsOf(*line);
    EXPECT_EQ(l.count, 1);
    EXPECT_EQ(l.open, 1);
    EXPECT_NEAR(line->m_box.left, 50, 1e-3);
    EXPECT_NEAR(line->m_box.right, 100, 1e-3);
}

// A job larger than the paper is cut page by page: a shape across the paper's edge is cut
// closed along it too.
TEST_F(CutPieces, AShapeAcrossThePaperIsCutClosedAlongThePaperEdge)
{
    CCUTView view;
    auto square = MakeRectangleGlyph(280, 100, 320, 140);
    view.m_job.Add(square.release());
    MessageBoxCapture boxes;
    std::unique_ptr<CGroupSeg> page = view.CutJobToRect(CFloatRect(0, 0, 300, 500));
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetChildCount(), 1);
    ASSERT_EQ(page->GetChild(0)->m_kind, SEG_GLYPH);
    const auto* piece = static_cast<const CGlyphSeg*>(page->GetChild(0));
    const Subpaths s = SubpathsOf(*piece);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.closed, 1);
    Geos geos;
    GEOSGeometry* ours = geos.Of(piece);
    EXPECT_NEAR(geos.Area(ours), 20 * 40, 1e-3);
    EXPECT_NEAR(LengthOnVertical(geos, ours, 300), 40, 1e-3);
}

// Without the library its loader says so once for the whole job, and the crossing shape is
// still cut, open along the edge, by the program's own clipping.
TEST_F(CutPieces, WithoutTheLibraryTheLoaderSaysSoOnceAndTheShapeIsCutOpen)
{
    AddSquareAcrossArea();
    document.GetOutAreaList().Add(std::make_unique<COutArea>(90.0f, 0.0f, 110.0f, 100.0f));
    const char* library = CQUORVINXView::s_weldLibraryFile;
    CQUORVINXView::s_weldLibraryFile = "/nonexistent/folder/libkestrel.so";
    CCUTView view;
    view.SetSourceDocument(&document);
    MessageBoxCapture boxes;
    view.BuildJob();
    CQUORVINXView::s_weldLibraryFile = library;
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("Open failed!"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_FALSE(view.m_buildMessage.empty());
    ASSERT_EQ(view.m_job.GetSize(), 2);
    ASSERT_EQ(view.m_job.GetAt(0)->m_kind, SEG_GLYPH);
    EXPECT_GE(SubpathsOf(*static_cast<const CGlyphSeg*>(view.m_job.GetAt(0))).open, 1);
}

// The cut bytes of a shape across an output area's edge, drawn by hp2xx: the knife runs along
// the edge too.
TEST_F(CutPieces, TheCutOfAShapeAcrossAnAreaEdgeRunsAlongTheEdge)
{
    if (!HaveHp2xx())
        GTEST_SKIP() << "hp2xx is not installed";
    SettingsFolders folders;
    std::filesystem::copy_file(QVX_SOURCE_DIR "/resources/Cutters.INI", folders.Home() + "Cutters.INI",
        std::filesystem::copy_options::overwrite_existing);
    const std::string plt = folders.Home() + "job.plt";
    CPort::SaveFileAsker previous = CPort::SetSaveFileAsker([&plt](const std::string&, std::string& path) {
        path = plt;
        return true;
    });
    g_CutInfo.Load();
    g_CutInfo.PaperRect = CFloatRect(0, 0, 140, 140);
    g_CutInfo.AutoFeed = 0;
    g_CutInfo.SavePaper = 0;
    g_CutInfo.Mirror = 0;
    g_CutInfo.ZoomCut = 1;
    g_CutInfo.Port = "File";
    AddSquareAcrossArea();
    {
        CCutFrame frame;
        CCUTView* view = frame.CreateClient();
        view->SetSourceDocument(&document);
        auto* bar = new CCutBar(&frame);
        ASSERT_TRUE(bar->Create());
        MessageBoxCapture boxes;
        view->BuildJob();
        bar->OnGoCut();
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
    }
    CPort::SetSaveFileAsker(std::move(previous));
    g_CutterDevice.Load("");

    // hp2xx keeps its file names in short buffers: a short path of its own.
    const std::string shortPlt = ::testing::TempDir() + "qvx-cutpieces.plt";
    std::filesystem::copy_file(plt, shortPlt, std::filesystem::copy_options::overwrite_existing);
    PlotInk ink;
    ink.keepPixels = true;
    std::string report;
    ASSERT_TRUE(RenderPlotInk(shortPlt, ::testing::TempDir() + "qvx-cutpieces.pbm", 6000, ink, report))
        << report;
    // The plotter's X runs down the page, its Y across: page (x, y) is at X = (y + 0.5) / 0.025
    // + 40, Y = (x + 0.5) / 0.025 + 40. The area's edge x = 100 is Y = 4060, from y = 20 (X 860)
    // to y = 60 (X 2460); a pixel is about 10 units. Away from the corners, only a cut along
    // the edge inks it.
    constexpr double kPixel = 25.4 / 100 / 0.025;
    std::vector<bool> inked(41, false);
    for (const auto& [x, y] : ink.pixels) {
        if (std::abs(y - 4060) > 1.5 * kPixel || x < 860 + 100 || x > 2460 - 100)
            continue;
        inked[static_cast<size_t>((x - 960) / 1400 * 40)] = true;
    }
    int covered = 0;
    for (bool b : inked)
        covered += b ? 1 : 0;
    EXPECT_GE(covered, 39) << report;
    // Nothing of the square beyond the edge is cut.
    EXPECT_LT(ink.top, 4060 + 2 * kPixel);
}
