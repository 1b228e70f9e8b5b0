/*
 * Checks how the cut view turns a document into a job, places that job on the paper and lets the
 * mouse move the paper's edges. The path is the same throughout: shapes and areas go into the
 * document, the view gets it by SetSourceDocument, and BuildJob, RebuildFromAreas or
 * OnInitialUpdate fills m_job, whose boxes are compared with values worked out by hand. Options
 * and paper live in the global g_CutInfo, which the view reads and also writes, so the fixture
 * resets it around each test. The last tests cover the frame that holds the view.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "model/AuxObjArray.h"
#include "model/AuxObject.h"
#include "model/GlyphSeg.h"
#include "model/PolygonBuilders.h"
#include "model/Seg.h"
#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutView.h"
#include "platform/InputState.h"

namespace {

struct Box {
    float left, top, right, bottom;
};

// The four sides are checked separately without stopping, so a failure shows which of them are
// off. The tolerance takes up float rounding from the moves and scalings.
void ExpectBox(const CFloatRect& actual, const Box& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.left, expected.left, tolerance);
    EXPECT_NEAR(actual.top, expected.top, tolerance);
    EXPECT_NEAR(actual.right, expected.right, tolerance);
    EXPECT_NEAR(actual.bottom, expected.bottom, tolerance);
}

// A page of 400 by 900 and the paper of the cutting options, and a shown cut view of that
// document.
class CutViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Key states are shared between tests like the options, and a key left down by one test
        // could change what a drag does in the next. They are reset both before and after.
        ResetKeyStates();
        g_CutInfo = CCutInfo();
        g_CutInfo.PaperRect = CFloatRect(0, 0, 300, 500);
        g_CutInfo.ZoomCut = 1.0f;
        document.OnNewDocument();
        document.GetPageInfo().m_width = 400;
        document.GetPageInfo().m_height = 900;
    }
    void TearDown() override
    {
        g_CutInfo = CCutInfo();
        ResetKeyStates();
    }

    void AddRect(const Box& b)
    {
        // release() gives up ownership, so from here on the shape belongs to the document.
        document.AddSeg(MakeRectangleGlyph(b.left, b.top, b.right, b.bottom).release());
    }
    void AddArea(const Box& b, bool filled)
    {
        auto area = std::make_unique<COutArea>(b.left, b.top, b.right, b.bottom);
        // A new area starts out filled, so the flag has to be cleared for an unfilled one.
        if (!filled)
            area->m_flags &= static_cast<uint16_t>(~AUX_FLAG_FILLED);
        document.GetOutAreaList().Add(std::move(area));
    }
    void Open()
    {
        view.SetSourceDocument(&document);
        view.show();
        // The sizes of the scroll bars are added, so that the room left for drawing does not
        // depend on how wide the style makes them. OnInitialUpdate comes last, when document and
        // window size are settled; it builds the job that the tests look at right after Open.
        view.resize(415 + view.VerticalScrollBar()->sizeHint().width(),
            515 + view.HorizontalScrollBar()->sizeHint().height());
        view.OnInitialUpdate();
    }
    // The boxes come in job order, which the tests compare with the order in which the shapes were
    // added.
    std::vector<CFloatRect> JobBoxes()
    {
        std::vector<CFloatRect> boxes;
        for (CSeg* seg : view.m_job)
            boxes.push_back(seg->m_box);
        return boxes;
    }
    CFloatRect JobBox()
    {
        CFloatRect box;
        EXPECT_TRUE(view.GetJobBox(&box));
        return box;
    }

    CQUORVINXDoc document;
    CCUTView view;
};

// ---- Building the job ----

struct BuildCase {
    const char* name;
    std::vector<Box> shapes;
    std::vector<std::pair<Box, bool>> areas; // rectangle, filled
    int savePaper;
    int mirror;
    float zoom;
    std::vector<Box> job;
};

TEST_F(CutViewTest, BuildsTheJobFromTheDocument)
{
    const std::vector<BuildCase> cases = {
        // Cut by the page: inside stays, across the right edge is clipped, outside goes.
        { "page", { { 10, 20, 50, 60 }, { 380, 100, 420, 150 }, { 500, 500, 550, 550 } }, {}, 0, 0, 1.0f,
            { { 10, 20, 50, 60 }, { 380, 100, 400, 150 } } },
        // Only filled areas cut; a shape in an unfilled one is left out.
        { "filled areas", { { 10, 20, 50, 60 }, { 80, 80, 120, 120 }, { 320, 100, 360, 150 } },
            { { { 0, 0, 100, 100 }, true }, { { 300, 0, 400, 400 }, false } }, 0, 0, 1.0f,
            { { 10, 20, 50, 60 }, { 80, 80, 100, 100 } } },
        { "no area filled", { { 10, 20, 50, 60 } }, { { { 0, 0, 100, 100 }, false } }, 0, 0, 1.0f, {} },
        // Paper saving puts the job's top-left corner at (0.1, 0.1).
        { "paper saving", { { 120, 40, 200, 100 } }, {}, 1, 0, 1.0f, { { 0.1f, 0.1f, 80.1f, 60.1f } } },
        // Mirrored about the wider of the job and the page: x' = 400 - x.
        { "mirror", { { 10, 20, 50, 60 } }, {}, 0, 1, 1.0f, { { 350, 20, 390, 60 } } },
        // Scaled about the origin after placement.
        { "zoom 2", { { 10, 20, 50, 60 } }, {}, 0, 0, 2.0f, { { 20, 40, 100, 120 } } },
        { "paper saving and zoom 2", { { 120, 40, 200, 100 } }, {}, 1, 0, 2.0f,
            { { 0.2f, 0.2f, 160.2f, 120.2f } } },
    };
    // The cases share one document and one view. Shapes, areas and the three options are therefore
    // set anew each time, and BuildJob has to replace the job of the case before, or the count
    // below would be too high.
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        document.GetSegArray().DeleteAll();
        document.GetOutAreaList().DeleteAll();
        for (const Box& b : c.shapes)
            AddRect(b);
        for (const auto& [b, filled] : c.areas)
            AddArea(b, filled);
        // Placement comes before scaling. With paper saving the shape at (120, 40) moves to (0.1,
        // 0.1), and a zoom of 2 then doubles that margin as well, so the job starts at (0.2, 0.2)
        // and ends at (160.2, 120.2).
        g_CutInfo.SavePaper = c.savePaper;
        g_CutInfo.Mirror = c.mirror;
        g_CutInfo.ZoomCut = c.zoom;
        view.SetSourceDocument(&document);
        view.BuildJob();
        const std::vector<CFloatRect> boxes = JobBoxes();
        // Stops this test on a wrong count, because the loop below uses one index for both lists.
        ASSERT_EQ(boxes.size(), c.job.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            ExpectBox(boxes[i], c.job[i]);
    }
}

TEST_F(CutViewTest, AColourNoBlockHasGivesAnEmptyJob)
{
    AddRect({ 10, 20, 50, 60 });
    // The colour counts while the switch is on. Further down the switch goes off with FilterColor
    // unchanged, and the next rebuild brings the block back from the document.
    g_CutInfo.ColorFilterOn = 1;
    g_CutInfo.FilterColor = 12345678;
    view.SetSourceDocument(&document);
    view.RebuildFromAreas();
    EXPECT_EQ(view.m_job.GetSize(), 0);
    g_CutInfo.ColorFilterOn = 0;
    view.RebuildFromAreas();
    EXPECT_EQ(view.m_job.GetSize(), 1);
}

// A shape crossing the page reaches the job as its part on the page (closed along the edge:
// CutPiecesTest).
TEST_F(CutViewTest, AShapeAcrossThePageIsClippedNotLost)
{
    // This shape crosses two edges at once: its right side goes from 450 to 400 and its bottom
    // from 950 to 900.
    AddRect({ 350, 850, 450, 950 });
    Open();
    ASSERT_EQ(view.m_job.GetSize(), 1);
    ExpectBox(view.m_job.GetAt(0)->m_box, { 350, 850, 400, 900 });
    // Clipping is an ordinary result, so no message is left.
    EXPECT_TRUE(view.m_buildMessage.empty());
}

TEST_F(CutViewTest, UnfilledAreasSayWhyTheJobIsEmpty)
{
    AddRect({ 10, 20, 50, 60 });
    // One unfilled area is enough to empty the job. The page serves as the cutting area when the
    // document has no areas, not when none of them is filled.
    AddArea({ 0, 0, 100, 100 }, false);
    Open();
    EXPECT_EQ(view.m_job.GetSize(), 0);
    EXPECT_FALSE(view.m_buildMessage.empty());
}

// The paper white on the grey ground, the job's block drawn on it.
TEST_F(CutViewTest, PaintsThePaperAndTheJob)
{
    // The paper has to be set before Open, which lays out the view and builds the job from the
    // current options.
    g_CutInfo.PaperRect = CFloatRect(100, 100, 300, 500);
    AddRect({ 150, 150, 250, 250 });
    Open();
    // The two calls make the view paint now, so the back buffer read below holds the present
    // state.
    view.Invalidate(false);
    view.UpdateWindow();
    const QImage& image = view.BackBuffer().Image();
    // Document coordinates go through the view's own matrix, so the samples hold at whatever scale
    // the view chose. The mask drops the alpha byte, leaving the plain colour to compare.
    auto at = [&](float x, float y) {
        FloatPoint p { x, y };
        DevicePoint d;
        view.GetViewMatrix()->TransformToIntPoint(p, &d);
        return image.pixel(d.x, d.y) & 0xFFFFFFu;
    };
    // The first point is on the paper but below the block, the second is left of the paper, and
    // the third is on the block's left side, where something other than white must be drawn.
    EXPECT_EQ(at(200, 400), 0xFFFFFFu);
    EXPECT_EQ(at(50, 300), 0xC0C0C0u);
    EXPECT_NE(at(150, 200), 0xFFFFFFu);
}

TEST_F(CutViewTest, RebuildFromAreasTakesEveryAreaAndMovesTheJobOffTheEdge)
{
    AddRect({ 0, 0, 50, 60 });
    AddRect({ 200, 10, 260, 40 });
    // Both areas are unfilled, which would leave BuildJob with nothing; RebuildFromAreas takes
    // them all the same. The second one ends at x = 250 and cuts the shape that reaches 260.
    AddArea({ 0, 0, 100, 100 }, false);
    AddArea({ 190, 0, 250, 100 }, false);
    view.SetSourceDocument(&document);
    view.RebuildFromAreas();
    ASSERT_EQ(view.m_job.GetSize(), 2);
    // The job moves as a whole by 0.1 both ways, so the distance between the blocks stays: the
    // second goes from (200, 10, 250, 40) to (200.1, 10.1, 250.1, 40.1).
    ExpectBox(view.m_job.GetAt(0)->m_box, { 0.1f, 0.1f, 50.1f, 60.1f });
    ExpectBox(view.m_job.GetAt(1)->m_box, { 200.1f, 10.1f, 250.1f, 40.1f });
}

// ---- Placement operations ----

struct PlacementCase {
    const char* name;
    int savePaper;
    // Runs once on a freshly built job. The two boxes after it are the job and the page frame as
    // they must stand afterwards; both are checked because an operation has to move them together.
    std::function<void(CCUTView&)> operation;
    Box job;
    Box pageFrame;
    float zoomAfter;
};

TEST_F(CutViewTest, PlacementOperationsAgainstHandComputedBoxes)
{
    // The job is one rectangle (120, 40, 200, 100) on the page (0, 0, 400, 900).
    const std::vector<PlacementCase> cases = {
        { "save paper on", 0, [](CCUTView& v) { v.OnSavePaper(true); }, { 0, 0, 80, 60 },
            { -120, -40, 280, 860 }, 1 },
        { "save paper off", 0, [](CCUTView& v) { v.OnSavePaper(false); }, { 120, 40, 200, 100 },
            { 0, 0, 400, 900 }, 1 },
        // x' = 320 - x about the job's centre, then the page frame back to x = 0: x' = 400 - x.
        { "mirror", 0, [](CCUTView& v) { v.OnMirror(); }, { 200, 40, 280, 100 }, { 0, 0, 400, 900 }, 1 },
        { "mirror twice", 0,
            [](CCUTView& v) {
                // The second mirroring undoes the first: 120 to 200 becomes 200 to 280, and 400 -
                // x brings that back to 120 to 200.
                v.OnMirror();
                v.OnMirror();
            },
            { 120, 40, 200, 100 }, { 0, 0, 400, 900 }, 1 },
        { "mirror saving paper", 1, [](CCUTView& v) { v.OnMirror(); }, { 0, 0, 80, 60 },
            { -200, -40, 200, 860 }, 1 },
        // A quarter turn about (120, 100): x' = 220 - y, y' = x - 20; then the page frame's
        // turned box (-680, -20, 220, 380) back to the origin.
        { "quarter turn", 0, [](CCUTView& v) { v.OnRotate90(); }, { 800, 120, 860, 200 }, { 0, 0, 900, 400 },
            1 },
        { "quarter turn saving paper", 1, [](CCUTView& v) { v.OnRotate90(); }, { 0, 0, 60, 80 },
            { -800, -120, 100, 280 }, 1 },
        // Twice the size, then the page frame's corner to (1, 1).
        { "zoom 2", 0, [](CCUTView& v) { EXPECT_TRUE(v.OnZoomChanged(2)); }, { 241, 81, 401, 201 },
            { 1, 1, 801, 1801 }, 2 },
        { "zoom 0 counts as 1", 0, [](CCUTView& v) { EXPECT_TRUE(v.OnZoomChanged(0)); },
            { 121, 41, 201, 101 }, { 1, 1, 401, 901 }, 1 },
        // A negative factor is refused: nothing moves and the stored factor stays.
        { "negative zoom", 0, [](CCUTView& v) { EXPECT_FALSE(v.OnZoomChanged(-2)); }, { 120, 40, 200, 100 },
            { 0, 0, 400, 900 }, 1 },
    };
    AddRect({ 120, 40, 200, 100 });
    view.SetSourceDocument(&document);
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The job is built without paper saving or zoom, so each case starts from the rectangle at
        // (120, 40). The case's own setting is switched on after the build and so affects the
        // operation alone.
        g_CutInfo.SavePaper = 0;
        g_CutInfo.ZoomCut = 1;
        // The operations move the page frame, so it is put back before each case.
        view.m_pageFrame = CFloatRect(0, 0, 400, 900);
        view.BuildJob();
        g_CutInfo.SavePaper = c.savePaper;
        // For the quarter turn, the job first lies at (120, 100, 180, 180); moving the frame by
        // (680, 20) takes it to (800, 120, 860, 200). When paper is saved the job goes to (0, 0)
        // instead, and the frame ends up at (-800, -120). For zoom 2 the left side is 2 * 120 + 1
        // = 241.
        c.operation(view);
        ASSERT_EQ(view.m_job.GetSize(), 1);
        ExpectBox(JobBox(), c.job);
        ExpectBox(view.m_pageFrame, c.pageFrame);
        // The factor is stored as it was used: 0 becomes 1, and the refused -2 leaves the 1 set
        // above.
        EXPECT_FLOAT_EQ(g_CutInfo.ZoomCut, c.zoomAfter);
    }
}

// ---- Paper edges with the mouse ----

class CutViewMouseTest : public CutViewTest {
protected:
    void SetUp() override
    {
        CutViewTest::SetUp();
        // The block lies wholly left of and above this paper, so a press on a paper edge cannot
        // hit it. The paper is set between the base SetUp, which resets the options, and Open.
        g_CutInfo.PaperRect = CFloatRect(100, 100, 300, 500);
        AddRect({ 10, 20, 50, 60 });
        Open();
        // Stands in for the size fields of the bar. Each call replaces the text, so the last one
        // of a drag remains.
        view.m_showPaperSize
            = [this](bool width, const QString& text) { (width ? shownWidth : shownHeight) = text; };
    }
    QPoint Pixel(float x, float y)
    {
        FloatPoint p { x, y };
        DevicePoint d;
        view.GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }
    // The way back from Pixel. Pixels are whole numbers, so the result can differ a little from
    // the point that went in.
    FloatPoint Doc(QPoint pixel)
    {
        float p[2];
        view.DeviceToDoc(pixel.x(), pixel.y(), p);
        return FloatPoint { p[0], p[1] };
    }
    // The move goes through a halfway point, so the view follows the drag in more than one step
    // before the release.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        QTest::mouseMove(&view, (from + to) / 2);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }

    QString shownWidth;
    QString shownHeight;
};

struct EdgeCase {
    const char* name;
    FloatPoint press; // on an edge of the paper (100, 100, 300, 500)
    FloatPoint release;
    // The paper after the release, from the release point r.
    std::function<Box(FloatPoint r)> paper;
    // The size field the drag shows: 'w' width, 'h' height, 0 none.
    char field;
    // Empty when field is 0, so it may be called only for the other cases.
    std::function<float(FloatPoint r)> shown;
};

TEST_F(CutViewMouseTest, DraggingThePaperEdges)
{
    const std::vector<EdgeCase> cases = {
        { "right edge 50 wider", { 300, 300 }, { 350, 300 },
            [](FloatPoint r) {
                return Box { 100, 100, r.x, 500 };
            },
            'w', [](FloatPoint r) { return r.x - 100; } },
        { "left edge moves the paper", { 100, 300 }, { 140, 300 },
            [](FloatPoint r) {
                return Box { r.x, 100, r.x + 200, 500 };
            },
            0, nullptr },
        { "top edge moves the paper", { 200, 100 }, { 200, 160 },
            [](FloatPoint r) {
                return Box { 100, r.y, 300, r.y + 400 };
            },
            0, nullptr },
        { "bottom edge 80 shorter", { 200, 500 }, { 200, 420 },
            [](FloatPoint r) {
                return Box { 100, 100, 300, r.y };
            },
            'h', [](FloatPoint r) { return r.y - 100; } },
        // Across the opposite edge the paper lies between the two, never of negative size.
        { "right edge across the left", { 300, 300 }, { 40, 300 },
            [](FloatPoint r) {
                return Box { r.x, 100, 100, 500 };
            },
            'w', [](FloatPoint r) { return 100 - r.x; } },
        { "bottom edge across the top", { 200, 500 }, { 200, 40 },
            [](FloatPoint r) {
                return Box { 100, r.y, 300, 100 };
            },
            'h', [](FloatPoint r) { return 100 - r.y; } },
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A drag writes its result into g_CutInfo, so the paper is put back and the shown texts
        // are cleared before the next case.
        g_CutInfo.PaperRect = CFloatRect(100, 100, 300, 500);
        shownWidth.clear();
        shownHeight.clear();
        const QPoint to = Pixel(c.release.x, c.release.y);
        // The expected paper is worked out from the point that the release pixel really stands
        // for, not from the round numbers in the table, which fall between pixels.
        const FloatPoint r = Doc(to);
        Drag(Pixel(c.press.x, c.press.y), to);
        const CFloatRect& paper = g_CutInfo.PaperRect;
        EXPECT_EQ(view.m_currentTool, static_cast<int>(SEG_MODE_SELECT));
        ExpectBox(paper, c.paper(r));
        // Dragging the right edge to about x = 40 passes the left edge at 100. The sides must
        // swap, giving a paper from 40 to 100 and a shown width of about 60.
        EXPECT_LE(paper.left, paper.right);
        EXPECT_LE(paper.top, paper.bottom);
        // The check on field also guards the call: an empty std::function throws when called.
        if (c.field)
            EXPECT_EQ(c.field == 'w' ? shownWidth : shownHeight, QString::asprintf("%.1f", c.shown(r)));
    }
}

TEST_F(CutViewMouseTest, AClickOnAnEdgeChangesNothingAndTheNextDragSelects)
{
    const QPoint edge = Pixel(300, 300);
    QTest::mousePress(&view, Qt::LeftButton, {}, edge);
    // The press alone picks the edge tool. The release must hand back the select tool even though
    // the mouse did not move, or the drag below would pull the edge.
    EXPECT_EQ(view.m_currentTool, kToolPaperRight);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, edge);
    ExpectBox(g_CutInfo.PaperRect, { 100, 100, 300, 500 });
    EXPECT_EQ(view.m_currentTool, static_cast<int>(SEG_MODE_SELECT));
    // A rubber band around the job's block selects it.
    Drag(Pixel(5, 15), Pixel(70, 80));
    // The band from (5, 15) to (70, 80) encloses the block and stays clear of the paper, which
    // starts at 100. A selection together with an unchanged paper shows that the edge tool is
    // gone.
    EXPECT_EQ(view.m_tracker.m_selectedCount, 1);
    ExpectBox(g_CutInfo.PaperRect, { 100, 100, 300, 500 });
}

// ---- The frame ----

TEST(CutViewFrame, TheViewRegistersOnlyWithACutWindow)
{
    CCutFrame frame;
    CCUTView* inFrame = frame.CreateClient();
    // The link is checked from both ends, since each side finds the other through it.
    EXPECT_EQ(inFrame->GetCutFrame(), &frame);
    EXPECT_EQ(frame.GetCutView(), inFrame);

    // Placed in another window (a preview pane) it has no frame to register with.
    QWidget pane;
    // The view is declared after its parent and so is destroyed first. In the other order the pane
    // would delete a child that lives on the stack.
    CCUTView inPane(&pane);
    EXPECT_EQ(inPane.GetCutFrame(), nullptr);
    CCUTView alone;
    EXPECT_EQ(alone.GetCutFrame(), nullptr);
}

TEST_F(CutViewTest, TheCutWindowShowsTheViewAndRebuildsItsJob)
{
    AddRect({ 10, 20, 50, 60 });
    CCutFrame frame;
    CCUTView* client = frame.CreateClient();
    // The window has a view of its own; the fixture's view plays no part here. The frame is local
    // and goes before the document, so its view does not outlive what it points to.
    client->SetSourceDocument(&document);
    frame.resize(600, 500);
    frame.show();
    client->OnInitialUpdate();
    ASSERT_EQ(client->m_job.GetSize(), 1);
    EXPECT_TRUE(client->isVisible());
    // A block added to the document reaches the job when the frame rebuilds it.
    AddRect({ 100, 100, 150, 150 });
    // The job is built from the document at a given moment, so the new block is missing from it
    // until this call. The rebuild also leaves nothing selected.
    frame.OnGetRedraw();
    EXPECT_EQ(client->m_job.GetSize(), 2);
    EXPECT_EQ(client->m_tracker.m_selectedCount, 0);
}

TEST(CutViewFrame, TheMainWindowIsHiddenWhileTheCutWindowIsOpen)
{
    QWidget mainWindow;
    mainWindow.show();
    CCutFrame frame;
    frame.CreateClient();
    // Open is given the window to hide, and closing the frame shows it again. The main window is
    // declared first, so it is still there when the frame is destroyed.
    frame.Open(&mainWindow);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(mainWindow.isVisible());
    frame.close();
    EXPECT_TRUE(mainWindow.isVisible());
}

} // namespace
