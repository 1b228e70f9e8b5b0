/*
 * Runs a design view on a document through routed commands, simulated keys and direct calls, then
 * checks tool, zoom, selection, undo stack and painted pixels. The fixture makes its view the only
 * command target, so Execute and Update reach it without a main window; commands that the view
 * posts run when a test calls RunPosted. Painting tests read the back buffer at pixels worked out
 * with the view's own matrix. The key states, the ScrollLock switch and the command route are
 * shared by the whole program, so TearDown puts them back. The last test stands apart and builds a
 * main frame to see which view counts as active.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "app/MainFrame.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "app/UndoRecords.h"
#include "model/AuxObject.h"
#include "model/GlyphSeg.h"
#include "model/LineSeg.h"
#include "model/SegArray.h"
#include "platform/Bitmap.h"
#include "platform/CommandRouter.h"
#include "platform/DialogRunner.h"
#include "platform/InputState.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "text/TextAttr.h"

namespace {

// A block that counts its drawings and reports its deletion.
class ProbeSeg : public CSeg {
public:
    // The box alone decides whether the view draws the probe, as Draw ignores its arguments. The
    // empty flag is what IsEmpty reports, and a null deleted pointer means that nobody asks about
    // the deletion.
    explicit ProbeSeg(const CFloatRect& box, bool empty = false, bool* deleted = nullptr)
        : m_empty(empty)
        , m_deleted(deleted)
    {
        m_box = box;
    }
    ~ProbeSeg() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    void Draw(DeviceContext&, const CMatrix*, const CFloatRect*) override { ++draws; }
    bool IsEmpty() override { return m_empty; }
    int draws = 0;

private:
    bool m_empty;
    bool* m_deleted;
};

// The block belongs to nobody until a test adds it to a document. AddEnd finishes the outline that
// AddRectangle began.
CGlyphSeg* NewSquare(float x, float y, float side, uint32_t color = 0)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(x, y, x + side, y + side);
    glyph->AddEnd();
    glyph->m_color = color;
    return glyph;
}

// A shown design view of a new 400 by 900 document with a grid of 50; its client area is
// 315 by 565 pixels, and the commands go to it.
class DesignViewTest : public ::testing::Test {
protected:
    // Without the 15-pixel rulers the area is 300 by 550. The normal zoom takes in 410 by 910
    // units, the page plus a margin of 10, so its scale is the larger of 410 / 300 = 1.37 and 910
    // / 550 = 1.65 units per pixel.
    static constexpr int kClientWidth = 315;
    static constexpr int kClientHeight = 565;

    void SetUp() override
    {
        ResetKeyStates();
        document.OnNewDocument();
        CPageInfo& page = document.GetPageInfo();
        page.m_width = 400;
        page.m_height = 900;
        page.m_gridSize = 50;
        page.m_gridColor = 0x808080;
        page.m_backColor = 0xFFFFFF;
        view.show();
        // The normal zoom depends on the page and on the client size, so both are settled before
        // OnInitialUpdate.
        Resize(kClientWidth, kClientHeight);
        view.OnInitialUpdate();
        // The route comes before RunPosted, as the posted commands need a target. The provider
        // captures the fixture, so it must not stay installed after the test.
        m_previousRoute = CommandRouter::Instance().SetRouteProvider(
            [this] { return std::vector<CCmdTarget*> { &view }; });
        // The commands the view posts itself once it runs.
        CommandRouter::Instance().RunPosted();
    }
    void TearDown() override
    {
        CommandRouter::Instance().SetRouteProvider(m_previousRoute);
        ResetKeyStates();
        SetScrollLockOn(false);
    }

    void Resize(int cw, int ch)
    {
        // The widget's size includes its scroll bars; their size hints are added so that the
        // client area comes out at exactly cw by ch.
        view.resize(cw + view.VerticalScrollBar()->sizeHint().width(),
            ch + view.HorizontalScrollBar()->sizeHint().height());
    }
    // Paints the whole view into its back buffer now.
    const Bitmap& Repaint()
    {
        // Invalidating everything first makes the update cover the whole view, not just areas
        // already waiting. The result refers to the view's own buffer, so a later paint changes
        // what an earlier result shows.
        view.Invalidate(false);
        view.UpdateWindow();
        return view.BackBuffer();
    }
    DevicePoint Pixel(float x, float y)
    {
        FloatPoint p { x, y };
        DevicePoint d;
        view.GetViewMatrix()->TransformToIntPoint(p, &d);
        return d;
    }
    bool Enabled(int id) { return CommandRouter::Instance().Update(id).m_bEnabled; }

    CQUORVINXDoc document;
    // Declared after the document and therefore destroyed before it, so the view's document
    // pointer holds for the view's whole life.
    CQUORVINXView view { &document };
    CommandRouter::RouteProvider m_previousRoute;
};

TEST_F(DesignViewTest, GridLinesLieInsideThePageOnly)
{
    // A margin all round, so that the page's edges and shadow are in the picture.
    CFloatRect shown(-20, -20, 420, 920);
    view.ZoomToRect(&shown);
    const Bitmap& picture = Repaint();
    const float s = static_cast<float>(view.GetScale());
    const DevicePoint topLeft = Pixel(0, 0);
    const DevicePoint bottomRight = Pixel(400, 900);
    ASSERT_LT(bottomRight.x + 5, kClientWidth);
    ASSERT_LT(bottomRight.y + 5, kClientHeight);

    // Across a row and down a column away from the lines of the other direction.
    std::set<int> columns;
    // The lines are expected where MapX and MapY land after truncation. The loops stop one step
    // short of the page size, since no line belongs on the right and bottom edges.
    for (int x = 50; x <= 350; x += 50)
        columns.insert(TruncateToInt(view.GetViewMatrix()->MapX(static_cast<float>(x), s)));
    std::set<int> rows;
    for (int y = 50; y <= 850; y += 50)
        rows.insert(TruncateToInt(view.GetViewMatrix()->MapY(s, static_cast<float>(y))));
    // 50 to 350 in steps of 50 gives 7 columns and 50 to 850 gives 17 rows. A smaller set would
    // mean that two lines share a pixel.
    EXPECT_EQ(columns.size(), 7u);
    EXPECT_EQ(rows.size(), 17u);
    // 475 lies midway between the lines at 450 and 500, and 175 below midway between 150 and 200,
    // so each scan crosses only the lines of one direction.
    const int row = Pixel(0, 475).y;
    // The scan leaves out the border, which takes the pixel at topLeft and the one just before
    // bottomRight.
    for (int x = topLeft.x + 1; x < bottomRight.x - 1; ++x)
        EXPECT_EQ(picture.Pixel(x, row), columns.count(x) ? 0x808080u : 0xFFFFFFu) << x;
    const int column = Pixel(175, 0).x;
    for (int y = topLeft.y + 1; y < bottomRight.y - 1; ++y)
        EXPECT_EQ(picture.Pixel(column, y), rows.count(y) ? 0x808080u : 0xFFFFFFu) << y;
    // No line on the page's right and bottom edges: the border stays black and the shadow
    // beyond it grey.
    EXPECT_EQ(picture.Pixel(bottomRight.x - 1, row), 0x000000u);
    EXPECT_EQ(picture.Pixel(bottomRight.x, row), 0x808080u);
    EXPECT_EQ(picture.Pixel(column, bottomRight.y), 0x808080u);
    // The shadow starts 5 pixels below the page's top-right corner.
    EXPECT_EQ(picture.Pixel(bottomRight.x + 2, topLeft.y + 2), 0xFFFFFFu);
    EXPECT_EQ(picture.Pixel(bottomRight.x + 2, topLeft.y + 6), 0x808080u);

    // No grid at size 0.
    document.GetPageInfo().m_gridSize = 0;
    // Checks the former line columns, the pixels where a leftover grid would show.
    const Bitmap& plain = Repaint();
    for (int x : columns)
        EXPECT_EQ(plain.Pixel(x, row), 0xFFFFFFu);
}

TEST_F(DesignViewTest, OutsideOfThePageByTool)
{
    struct Case {
        int tool;
        bool withArea;
        uint32_t outside;
        uint32_t page;
    };
    // The grey surroundings depend on the tool, not on whether an output area exists: Select stays
    // white with one. Only the last case also tints the page.
    const Case cases[] = {
        { ID_TOOL_SELECT, false, 0xFFFFFF, 0xFFFFFF },
        { ID_TOOL_SELECT, true, 0xFFFFFF, 0xFFFFFF },
        { ID_TOOL_SELECT_OUTAREA, false, 0xC0C0C0, 0xFFFFFF },
        { ID_TOOL_SET_OUTAREA, true, 0xC0C0C0, 0xF0F0F0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << (c.withArea ? " with an output area" : ""));
        document.GetOutAreaList().DeleteAll();
        // The area is far from the page point (100, 100) read below, so its own drawing cannot
        // change that pixel.
        if (c.withArea)
            document.GetOutAreaList().Add(std::make_unique<COutArea>(300, 800, 350, 850));
        view.m_currentTool = c.tool;
        const Bitmap& picture = Repaint();
        const DevicePoint page = Pixel(100, 100);
        // Column 3 is left of the page, whose edge is moved in by the ruler and the margin.
        EXPECT_EQ(picture.Pixel(3, 300), c.outside);
        EXPECT_EQ(picture.Pixel(page.x, page.y), c.page);
        // The tint exists only in the painting; the document's page colour must not take it over.
        EXPECT_EQ(document.GetPageInfo().m_backColor, 0xFFFFFFu);
    }
    document.GetOutAreaList().DeleteAll();
}

TEST_F(DesignViewTest, BlocksTouchingThePaintedAreaAreDrawn)
{
    const DeviceRect painted { 100, 120, 160, 200 };
    CFloatRect v;
    // The boxes are built from the view's own conversion of the painted pixels, so they meet the
    // area's edges exactly.
    view.DeviceToDocRect(painted.left, painted.top, painted.right, painted.bottom, &v);
    // nextafter gives the nearest float beyond the edge. A box ending at v.left counts as
    // touching, while one ending a single float step before it does not.
    const float below = std::nextafter(v.left, -1000.0f);
    const float above = std::nextafter(v.right, 1000.0f);
    struct Case {
        CFloatRect box;
        int draws;
    };
    const Case cases[] = {
        { CFloatRect(v.left - 20, v.top, v.left, v.bottom), 1 }, // right edge on the left edge
        { CFloatRect(v.left - 20, v.top, below, v.bottom), 0 }, // just short of it
        { CFloatRect(v.right, v.top, v.right + 20, v.bottom), 1 }, // left edge on the right edge
        { CFloatRect(above, v.top, v.right + 20, v.bottom), 0 },
        { CFloatRect(v.left, v.bottom, v.right, v.bottom + 9), 1 },
        { CFloatRect(v.left, std::nextafter(v.bottom, 1000.0f), v.right, v.bottom + 9), 0 },
    };
    std::vector<ProbeSeg*> probes;
    for (const Case& c : cases) {
        probes.push_back(new ProbeSeg(c.box));
        document.AddSeg(probes.back());
    }
    auto* moving = new ProbeSeg(v);
    // This block covers the whole painted area, yet a selection state of 2 keeps it out of the
    // painting.
    moving->m_selected = 2;
    document.AddSeg(moving);
    // Adding blocks causes drawing of its own. That is finished and the counts cleared first, so
    // that what follows counts a single paint of the given area.
    view.UpdateWindow();
    for (ProbeSeg* probe : probes)
        probe->draws = 0;
    moving->draws = 0;
    view.InvalidateRect(painted, false);
    view.UpdateWindow();
    for (size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(probes[i]->draws, cases[i].draws) << i;
    EXPECT_EQ(moving->draws, 0);
}

TEST_F(DesignViewTest, AnAddedBlockIsDrawnAtOnce)
{
    view.UpdateWindow();
    auto* line = new CLineSeg;
    line->m_start = { 100, 300 };
    line->m_end = { 300, 300 };
    line->RecalcBox();
    const DevicePoint middle = Pixel(200, 300);
    EXPECT_EQ(view.BackBuffer().Pixel(middle.x, middle.y), 0xFFFFFFu);
    document.AddSeg(line);
    // There is no UpdateWindow between AddSeg and this check: AddSeg itself has to bring the line
    // into the back buffer.
    EXPECT_EQ(view.BackBuffer().Pixel(middle.x, middle.y), 0x000000u);

    // Appended blocks are painted with the next update of the window.
    CSegArray appended;
    auto* second = new CLineSeg;
    second->m_start = { 100, 500 };
    second->m_end = { 300, 500 };
    second->RecalcBox();
    appended.Add(second);
    document.AppendSegs(appended);
    // The document holds the block now. RemoveAll empties the local array without deleting, so the
    // array's end does not take the block with it.
    appended.RemoveAll();
    const DevicePoint other = Pixel(200, 500);
    // Still white: unlike AddSeg, AppendSegs leaves the painting to the next update.
    EXPECT_EQ(view.BackBuffer().Pixel(other.x, other.y), 0xFFFFFFu);
    view.UpdateWindow();
    EXPECT_EQ(view.BackBuffer().Pixel(other.x, other.y), 0x000000u);
}

TEST_F(DesignViewTest, ResizingAnEmptyDocumentReturnsToTheNormalZoom)
{
    // The empty case has to come first, because the block added in the second pass stays in the
    // document.
    for (bool withBlock : { false, true }) {
        SCOPED_TRACE(withBlock ? "with a block" : "empty");
        if (withBlock)
            document.AddSeg(NewSquare(10, 10, 20));
        CFloatRect small(100, 100, 150, 150);
        view.ZoomToRect(&small);
        const double zoomed = view.GetScale();
        Resize(265, 615);
        // The return to the normal zoom is a posted command, so the scale changes only once the
        // queue has run.
        CommandRouter::Instance().RunPosted();
        // 265 by 615 less the rulers is 250 by 600. 410 / 250 = 1.64 is larger than 910 / 600 =
        // 1.52, so the width decides.
        const double normal = std::max(410.0 / 250, 910.0 / 600);
        if (withBlock)
            EXPECT_NEAR(view.GetScale(), zoomed, 1e-9);
        else
            EXPECT_NEAR(view.GetScale(), normal, 1e-6);
        // Back to the usual size, so that the second pass resizes from the same start as the
        // first.
        Resize(kClientWidth, kClientHeight);
        CommandRouter::Instance().RunPosted();
    }
}

TEST_F(DesignViewTest, ZoomAtTheCursorInThenOutReturns)
{
    QCursor::setPos(view.mapToGlobal(QPoint(120, 200)));
    const QPoint cursor = view.mapFromGlobal(QCursor::pos());
    // The command reads the real cursor, so the test can go on only if the platform did move it
    // there.
    ASSERT_EQ(cursor, QPoint(120, 200));
    float before[2];
    view.DeviceToDoc(120, 200, before);
    const double scale = view.GetScale();
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_ZOOM_IN_AT_CURSOR));
    EXPECT_NEAR(view.GetScale(), scale / 2, 1e-6);
    // The point under the cursor is now in the middle of the area right of and below the rulers.
    float middle[2];
    // Works out to pixel (165, 290): 15 + 300 / 2 and 15 + 550 / 2.
    view.DeviceToDoc(15 + (kClientWidth - 15) / 2, 15 + (kClientHeight - 15) / 2, middle);
    // The old scale as tolerance is two pixels at the new zoom, which leaves room for rounding to
    // whole pixels.
    EXPECT_NEAR(middle[0], before[0], scale);
    EXPECT_NEAR(middle[1], before[1], scale);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_ZOOM_OUT_AT_CURSOR));
    // Only the scale is compared; zooming in has moved the picture, and the test asks nothing
    // about its position.
    EXPECT_NEAR(view.GetScale(), scale, 1e-6);
}

TEST_F(DesignViewTest, FitInWindowTakesInThePageAndTheBlocks)
{
    // Nothing to fit: nothing happens.
    const double normal = view.GetScale();
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_FIT_IN_WINDOW));
    // Compared exactly, since the command must leave the zoom untouched rather than work out the
    // same one again.
    EXPECT_EQ(view.GetScale(), normal);
    document.AddSeg(NewSquare(600, 100, 100));
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_FIT_IN_WINDOW));
    // The square reaches x = 700, beyond the 400-wide page, while the page still sets the height.
    // With the margin that is 710 by 910, and 710 / 300 = 2.37 wins over 910 / 550 = 1.65.
    EXPECT_NEAR(view.GetScale(), std::max(710.0 / (kClientWidth - 15), 910.0 / (kClientHeight - 15)), 1e-5);
}

// Only a change to node editing or back to Select is an undo step; picking any other tool
// spends none.
TEST_F(DesignViewTest, ToolCommandsSetTheToolAndTheRadioMark)
{
    const int tools[] = { ID_TOOL_TEXT, ID_TOOL_LINE, ID_TOOL_RECTANGLE, ID_TOOL_CIRCLE,
        ID_TOOL_POLYLINE, ID_TOOL_POLYGON, ID_TOOL_BEZIER, ID_TOOL_REGULAR_POLYGON, ID_TOOL_NODE,
        ID_TOOL_SET_OUTAREA, ID_TOOL_SELECT_OUTAREA, ID_TOOL_ZOOM_IN, ID_TOOL_ZOOM_OUT, ID_TOOL_MEASURE };
    // These tools are set like the others, but their commands never show a radio mark.
    const std::set<int> withoutRadio { ID_TOOL_ZOOM_IN, ID_TOOL_ZOOM_OUT, ID_TOOL_MEASURE };
    for (int tool : tools) {
        SCOPED_TRACE(tool);
        view.GetUndoStack().RemoveAll();
        // SetTool records no undo step, unlike the commands, so the counts below start from zero.
        view.SetTool(ID_TOOL_SELECT);
        ASSERT_TRUE(CommandRouter::Instance().Execute(tool));
        EXPECT_EQ(view.m_currentTool, tool);
        const CCmdUI ui = CommandRouter::Instance().Update(tool);
        EXPECT_TRUE(ui.m_bEnabled);
        EXPECT_EQ(ui.m_nCheck, withoutRadio.count(tool) ? 0 : 1);
        EXPECT_EQ(CommandRouter::Instance().Update(ID_TOOL_SELECT).m_nCheck, 0);
        if (tool == ID_TOOL_NODE) {
            // The change is one step; Undo returns to Select.
            EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
            ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
            EXPECT_EQ(view.m_currentTool, ID_TOOL_SELECT);
            // The Undo has already returned to Select, so the way back that the other tools go
            // through has nothing left to show.
            continue;
        }
        EXPECT_EQ(view.GetUndoStack().GetSize(), 0);
        // Select again is one step; Undo returns to the tool.
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOOL_SELECT));
        EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
        EXPECT_EQ(view.m_currentTool, tool);
    }
    // A separate command that ends in the same tool as ID_TOOL_SELECT_OUTAREA.
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_ENTER_CUT_MODE));
    EXPECT_EQ(view.m_currentTool, ID_TOOL_SELECT_OUTAREA);
}

TEST_F(DesignViewTest, CommandsWithoutWorkAreDisabled)
{
    // These need a selection, a block in node editing or something else that a new, empty document
    // lacks.
    for (int id : { ID_EDIT_CLEAR, ID_EDIT_COPY, ID_EDIT_CUT, ID_WELD, ID_CUTOUT,
             ID_NODE_INSERT, 60001, ID_TOOL_GRAPHLIB })
        EXPECT_FALSE(Enabled(id)) << id;
    for (int id : { ID_REDRAW, ID_ZOOM_NORMAL, ID_FIT_IN_WINDOW, ID_ZOOM_IN_AT_CURSOR, ID_ZOOM_OUT_AT_CURSOR,
             ID_AUTO_FILL, ID_FILL_MODE, ID_OUTLINE_MODE, ID_CHARSET_GB2312, ID_CHARSET_CYRILLIC,
             ID_GRID_CAPTURE, ID_CAPTURE_GUIDE, ID_CAPTURE_PAGE_BORDER, ID_SHOW_PALETTE_BAR, ID_SHOW_TEXT_BAR,
             ID_ENTER_CUT_MODE, ID_PROPERTY_REFRESH, ID_EDIT_SELECT_ALL, ID_REGULAR_POLYGON_SETTING,
             ID_TABLE,
             // The Transform and Expand dialogs.
             ID_TRANSFORM, ID_EXPAND })
        EXPECT_TRUE(Enabled(id)) << id;
    // Undo needs a step and no block under construction.
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    // Choosing the node tool is the cheapest way to get one undo step.
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOOL_NODE));
    EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
    ProbeSeg pending(CFloatRect(0, 0, 1, 1));
    // The step is still on the stack here; the pending block alone switches Undo off.
    view.m_pendingSeg = &pending;
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    // The probe lives on the stack, so the view has to let go of it before the test returns.
    view.m_pendingSeg = nullptr;
}

TEST_F(DesignViewTest, SettingsCommands)
{
    CommandRouter& router = CommandRouter::Instance();
    // The default text character sets, each with its radio mark.
    ASSERT_TRUE(router.Execute(ID_CHARSET_BIG5));
    EXPECT_EQ(g_DefaultTextAttr.m_Charset, 136);
    EXPECT_EQ(router.Update(ID_CHARSET_BIG5).m_nCheck, 1);
    EXPECT_EQ(router.Update(ID_CHARSET_GB2312).m_nCheck, 0);
    ASSERT_TRUE(router.Execute(ID_CHARSET_CYRILLIC));
    EXPECT_EQ(g_DefaultTextAttr.m_Charset2, 204);
    EXPECT_EQ(router.Update(ID_CHARSET_CYRILLIC).m_nCheck, 1);
    // The two choices are kept in separate fields, m_Charset and m_Charset2, so choosing the
    // Cyrillic set leaves the Big5 mark on.
    EXPECT_EQ(router.Update(ID_CHARSET_BIG5).m_nCheck, 1);

    // Automatic line filling twice leaves the setting and the check as they were.
    const uint32_t autoFill = g_AutoFill;
    ASSERT_TRUE(router.Execute(ID_AUTO_FILL));
    EXPECT_NE(g_AutoFill, autoFill);
    // The default of -1 is neither setting, so a command that failed to write the profile would
    // show here.
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "AutoFill", -1), static_cast<int>(g_AutoFill));
    EXPECT_EQ(router.Update(ID_AUTO_FILL).m_nCheck, g_AutoFill ? 1 : 0);
    // The second run checks the way back and also restores the global setting for the tests that
    // follow.
    ASSERT_TRUE(router.Execute(ID_AUTO_FILL));
    EXPECT_EQ(g_AutoFill, autoFill);
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "AutoFill", -1), static_cast<int>(autoFill));

    // Grid capture toggles the ScrollLock switch and shows it.
    SetScrollLockOn(false);
    ASSERT_TRUE(router.Execute(ID_GRID_CAPTURE));
    EXPECT_TRUE(IsScrollLockOn());
    EXPECT_EQ(router.Update(ID_GRID_CAPTURE).m_nCheck, 1);
    ASSERT_TRUE(router.Execute(ID_GRID_CAPTURE));
    EXPECT_FALSE(IsScrollLockOn());
    EXPECT_EQ(router.Update(ID_GRID_CAPTURE).m_nCheck, 0);
    // So does the ScrollLock key in the view.
    QTest::keyClick(&view, Qt::Key_ScrollLock);
    EXPECT_TRUE(IsScrollLockOn());
    EXPECT_EQ(router.Update(ID_GRID_CAPTURE).m_nCheck, 1);
    // The snapping keys are held only while down.
    QTest::keyPress(&view, Qt::Key_Z);
    EXPECT_TRUE(IsKeyDown(StateKey::Z));
    QTest::keyRelease(&view, Qt::Key_Z);
    EXPECT_FALSE(IsKeyDown(StateKey::Z));
}

TEST_F(DesignViewTest, FillAndOutlineChangeTheSelectedBlocksInOneStep)
{
    CGlyphSeg* a = NewSquare(10, 10, 20);
    CGlyphSeg* b = NewSquare(50, 10, 20);
    CGlyphSeg* c = NewSquare(90, 10, 20);
    a->m_selected = 1;
    b->m_selected = 1;
    // The casts give the list a single element type, as the loop works on CSeg pointers.
    for (CSeg* seg : { static_cast<CSeg*>(a), static_cast<CSeg*>(b), static_cast<CSeg*>(c) })
        document.AddSeg(seg);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_FILL_MODE));
    EXPECT_TRUE(a->m_stateFlags & SEG_FLAG_FILLED);
    EXPECT_TRUE(b->m_stateFlags & SEG_FLAG_FILLED);
    EXPECT_FALSE(c->m_stateFlags & SEG_FLAG_FILLED);
    // Two blocks change but one step is recorded, so a single Undo has to restore both.
    EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    EXPECT_FALSE(a->m_stateFlags & SEG_FLAG_FILLED);
    EXPECT_FALSE(b->m_stateFlags & SEG_FLAG_FILLED);
}

TEST_F(DesignViewTest, PaletteColourIsRecordedAndMarksOnlyAChange)
{
    struct Case {
        uint32_t first;
        uint32_t second;
        bool selected;
        bool changes;
    };
    // The command sets 0xFF0000. In the second case only one of the two blocks differs from it,
    // which is enough for a change and a step; in the last two no selected block would get a new
    // colour.
    const Case cases[] = {
        { 0x000000, 0x00FF00, true, true }, { 0xFF0000, 0x000000, true, true },
        { 0xFF0000, 0xFF0000, true, false }, // already that colour
        { 0x000000, 0x000000, false, false }, // nothing selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " " << c.second);
        // Undo records point to blocks, so they go before the blocks of the previous case are
        // deleted.
        view.GetUndoStack().RemoveAll();
        document.GetSegArray().DeleteAll();
        CGlyphSeg* first = NewSquare(10, 10, 20, c.first);
        CGlyphSeg* second = NewSquare(50, 10, 20, c.second);
        first->m_selected = second->m_selected = c.selected ? 1 : 0;
        document.AddSeg(first);
        document.AddSeg(second);
        // Adding the blocks may have marked the document, so the flag is cleared to show the
        // colour command's effect alone.
        document.SetModifiedFlag(false);
        view.OnCommandWithParam(49003, 0xFF0000);
        EXPECT_EQ(document.IsModified(), c.changes);
        EXPECT_EQ(view.GetUndoStack().GetSize(), c.changes ? 1 : 0);
        EXPECT_EQ(first->m_color, c.selected ? 0xFF0000u : c.first);
        // Without a change there is no step and Undo may refuse, so its result counts only when a
        // step was expected.
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO) || !c.changes);
        // After a change, Undo brings back the first colours. Without one, the selected blocks
        // were 0xFF0000 from the start, so both branches name the colour that was there before.
        EXPECT_EQ(first->m_color, c.changes ? c.first : (c.selected ? 0xFF0000u : c.first));
        EXPECT_EQ(second->m_color, c.changes ? c.second : (c.selected ? 0xFF0000u : c.second));
    }
}

TEST_F(DesignViewTest, UndoEndsEditingFirst)
{
    // The edited block is the one the step added.
    CGlyphSeg* added = NewSquare(10, 10, 40);
    // The step is put together by hand, in the order a tool would use: open it, record the block,
    // add the block, close it.
    view.GetUndoStack().BeginUndoStep();
    view.GetUndoStack().AppendUndoItem(new CUndoAddSeg(added));
    document.AddSeg(added);
    view.GetUndoStack().EndUndoStep();
    ASSERT_TRUE(added->EnterMode(SEG_MODE_NODE, &view));
    view.m_editSeg = added;
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    // Undo takes the edited block out of the document, so the view must drop its pointer before
    // anything else uses it. The Repaint below then paints with the block gone.
    EXPECT_EQ(view.m_editSeg, nullptr);
    EXPECT_EQ(document.GetSegArray().GetSize(), 0);
    Repaint();

    // The edited block is another one: it leaves its mode.
    CGlyphSeg* edited = NewSquare(10, 10, 40);
    // Added without an undo record, so the Undo below takes away only the other block and leaves
    // one in the document.
    document.AddSeg(edited);
    CGlyphSeg* other = NewSquare(100, 10, 40);
    view.GetUndoStack().BeginUndoStep();
    view.GetUndoStack().AppendUndoItem(new CUndoAddSeg(other));
    document.AddSeg(other);
    view.GetUndoStack().EndUndoStep();
    ASSERT_TRUE(edited->EnterMode(SEG_MODE_NODE, &view));
    view.m_editSeg = edited;
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    EXPECT_EQ(view.m_editSeg, nullptr);
    EXPECT_EQ(edited->m_editMode, 0u);
    EXPECT_EQ(document.GetSegArray().GetSize(), 1);
}

TEST_F(DesignViewTest, LeavingTheTextToolKeepsAnEmptyBlockForOlderRecords)
{
    bool deleted = false;
    // Reports itself as empty, which is what makes leaving the text tool take it out of the
    // document.
    auto* empty = new ProbeSeg(CFloatRect(10, 10, 50, 50), true, &deleted);
    document.AddSeg(empty);
    // An older step names the block.
    view.GetUndoStack().BeginUndoStep();
    // This record keeps a pointer to the block. If leaving the tool deleted the block, undoing
    // this step would reach freed memory.
    view.GetUndoStack().AppendUndoItem(new CUndoMoveSeg(empty, 5, 5));
    view.GetUndoStack().EndUndoStep();
    view.m_currentTool = ID_TOOL_TEXT;
    view.m_editSeg = empty;

    // Outside any step.
    ASSERT_TRUE(view.LeaveTool(ID_TOOL_SELECT));
    EXPECT_EQ(view.m_editSeg, nullptr);
    EXPECT_EQ(document.IndexOfSeg(empty), -1);
    // Out of the document but still alive: the undo stack can put it back.
    EXPECT_FALSE(deleted);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    EXPECT_EQ(document.IndexOfSeg(empty), 0);
    EXPECT_FALSE(deleted);

    // Through the Select command: one step with the tool change.
    view.m_currentTool = ID_TOOL_TEXT;
    view.m_editSeg = empty;
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOOL_SELECT));
    EXPECT_EQ(document.IndexOfSeg(empty), -1);
    // The removal and the tool change share this step, so the Undo below brings back the block and
    // the text tool together.
    EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    EXPECT_EQ(view.m_currentTool, ID_TOOL_TEXT);
    EXPECT_EQ(document.IndexOfSeg(empty), 0);
    EXPECT_FALSE(deleted);
}

TEST_F(DesignViewTest, LeavingTheNodeToolForASubToolKeepsEditing)
{
    CGlyphSeg* glyph = NewSquare(10, 10, 40);
    document.AddSeg(glyph);
    view.SetTool(ID_TOOL_NODE);
    ASSERT_TRUE(glyph->EnterMode(SEG_MODE_NODE, &view));
    view.m_editSeg = glyph;
    // Cleared here so that the check at the end shows that leaving node editing marks the
    // document.
    document.SetModifiedFlag(false);
    // Inserting nodes works on the block being edited, so this change must leave it in its mode;
    // the change to Select afterwards ends the editing.
    EXPECT_TRUE(view.LeaveTool(ID_NODE_INSERT));
    EXPECT_EQ(view.m_editSeg, glyph);
    view.SetTool(ID_TOOL_SELECT);
    EXPECT_EQ(view.m_editSeg, nullptr);
    EXPECT_EQ(glyph->m_editMode, 0u);
    EXPECT_TRUE(document.IsModified());
}

TEST_F(DesignViewTest, ContourSubToolsKeepNodeEditing)
{
    CGlyphSeg* glyph = NewSquare(10, 10, 40);
    document.AddSeg(glyph);
    view.SetTool(ID_TOOL_NODE);
    ASSERT_TRUE(glyph->EnterMode(SEG_MODE_NODE, &view));
    view.m_editSeg = glyph;
    // The second command starts from the first one's tool, so moving from one sub-tool to another
    // is covered as well.
    for (int id : { ID_NODE_MOVE_CONTOUR, ID_NODE_APPEND_CONTOUR }) {
        ASSERT_TRUE(CommandRouter::Instance().Execute(id));
        EXPECT_EQ(view.m_currentTool, id);
        EXPECT_EQ(CommandRouter::Instance().Update(id).m_nCheck, 1);
        EXPECT_EQ(view.m_editSeg, glyph);
        EXPECT_EQ(glyph->m_editMode, SEG_MODE_NODE);
    }
    // The cursor belongs to the last command of the loop, ID_NODE_APPEND_CONTOUR.
    EXPECT_EQ(view.GetCursor(), 272);
}

TEST_F(DesignViewTest, ScrollingThenPaintingMatchesAFullPaint)
{
    // A fixed clock rules out differences between the two paints that come from the time alone.
    SetTickCountSource([] { return 5000000u; });
    document.AddSeg(NewSquare(50, 50, 100));
    Repaint();
    view.OnVScroll(3);
    view.OnHScroll(1);
    // Held by value, because the Repaint that follows paints over the view's buffer. Comparing the
    // two shows whether scrolling moved the old pixels and filled the uncovered strips correctly.
    const Bitmap scrolled = view.BackBuffer();
    const Bitmap& full = Repaint();
    // The strips under the rulers are the rulers' to show.
    int differences = 0;
    for (int y = 15; y < kClientHeight; ++y)
        for (int x = 15; x < kClientWidth; ++x)
            differences += scrolled.Pixel(x, y) != full.Pixel(x, y);
    EXPECT_EQ(differences, 0);
    // No ASSERT comes before this line, so the clock source is cleared even when the comparison
    // fails.
    SetTickCountSource(nullptr);
}

TEST_F(DesignViewTest, PageDialogsRunModally)
{
    // One script answers both dialogs by rejecting them, so neither changes a setting. The count
    // of 2 shows that each command really opened one.
    DialogScriptScope script([](QDialog&) { return int(QDialog::Rejected); });
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_PAGE_LAYOUT));
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_PATH_SETTING));
    EXPECT_EQ(script.Runs(), 2);
}

TEST(ActiveDesignView, OnlyALiveDesignViewCounts)
{
    // Asked before a main frame exists: the answer is null, not a failure.
    EXPECT_EQ(GetActiveDesignView(), nullptr);
    // Declared before the frame, so the document is still there when the frame takes its views
    // down.
    CQUORVINXDoc document;
    CMDIMainFrame frame;
    ASSERT_TRUE(frame.OnCreate()); // its bars follow the view that becomes active
    EXPECT_EQ(GetActiveDesignView(), nullptr);
    auto* view = new CQUORVINXView(&document);
    // The sub-window takes over the view, which is why the test deletes neither view.
    QMdiSubWindow* designWindow = frame.MdiArea()->addSubWindow(view);
    // Another kind of view, as print preview makes active.
    auto* other = new CDURVENView;
    QMdiSubWindow* otherWindow = frame.MdiArea()->addSubWindow(other);
    frame.show();
    designWindow->show();
    otherWindow->show();
    frame.MdiArea()->setActiveSubWindow(designWindow);
    EXPECT_EQ(GetActiveDesignView(), view);
    // Called directly, so the check on GetActiveDesignViewServices does not depend on the window
    // system delivering the activation.
    view->OnActivateView(true);
    EXPECT_EQ(GetActiveDesignViewServices(), view);
    frame.MdiArea()->setActiveSubWindow(otherWindow);
    ASSERT_EQ(frame.MdiArea()->currentSubWindow(), otherWindow);
    // The design view still exists in its window, but a view of another kind is active, so there
    // is no active design view.
    EXPECT_EQ(GetActiveDesignView(), nullptr);
}

} // namespace
