#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/SegArray.h"
#include "platform/CommandRouter.h"
#include "resources/CommandIds.h"

namespace {

// Node editing driven by real mouse and key events on the started program's design view. Each
// action is one undo step; Undo gives the block's record bytes back.
class NodeEditing : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        view = Frame()->GetActiveView();
        ASSERT_NE(view, nullptr);
        // Every step of a test stays countable.
        view->GetUndoStack().SetStepLimit(100);
        QApplication::processEvents();
    }

    // A block added to the document, with points and flags as given (page millimetres).
    CGlyphSeg* AddGlyph(const std::vector<OutlinePoint>& points)
    {
        auto* glyph = new CGlyphSeg;
        for (const OutlinePoint& p : points)
            glyph->AddPoint(p);
        glyph->AddEnd();
        view->GetDocument()->AddSeg(glyph);
        view->Invalidate(false);
        QApplication::processEvents();
        return glyph;
    }
    QPoint Pixel(float x, float y)
    {
        FloatPoint p { x, y };
        DevicePoint d;
        view->GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }
    float Scale() const { return static_cast<float>(view->GetScale()); }
    void Move(QPoint to, Qt::MouseButtons held, Qt::KeyboardModifiers keys = {})
    {
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, held, keys);
        QApplication::sendEvent(view, &move);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(view, Qt::LeftButton, keys, from);
        Move((from + to) / 2, Qt::LeftButton, keys);
        Move(to, Qt::LeftButton, keys);
        QTest::mouseRelease(view, Qt::LeftButton, keys, to);
    }
    void Click(QPoint at, Qt::KeyboardModifiers keys = {}) { Drag(at, at, keys); }
    void RunPosted()
    {
        QApplication::processEvents();
        CommandRouter::Instance().RunPosted();
    }
    // Double click inside the block with the Select tool: node editing starts.
    void EnterNodeEditing(CGlyphSeg* glyph, QPoint at)
    {
        ASSERT_TRUE(Execute(ID_TOOL_SELECT));
        RunPosted();
        QTest::mouseDClick(view, Qt::LeftButton, {}, at);
        RunPosted();
        ASSERT_EQ(view->m_editSeg, glyph);
        ASSERT_EQ(view->m_currentTool, ID_TOOL_NODE);
    }
    static std::vector<uint8_t> RecordOf(CGlyphSeg* glyph)
    {
        std::vector<uint8_t> bytes;
        glyph->AppendRecord(bytes);
        return bytes;
    }
    // Runs the action; it must make exactly one undo step, and Undo must give the bytes back.
    void ExpectOneStepUndone(CGlyphSeg* glyph, const std::function<void()>& action)
    {
        const std::vector<uint8_t> before = RecordOf(glyph);
        const int steps = view->GetUndoStack().GetSize();
        action();
        EXPECT_NE(RecordOf(glyph), before);
        EXPECT_EQ(view->GetUndoStack().GetSize(), steps + 1);
        ASSERT_TRUE(Execute(ID_EDIT_UNDO));
        EXPECT_EQ(RecordOf(glyph), before);
    }

    // A double click as X delivers it: press, release, double click, release.
    void RealDoubleClick(QPoint at)
    {
        auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
            QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        };
        Move(at, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }

    CQUORVINXView* view = nullptr;
};

const std::vector<OutlinePoint> kSquare
    = { { 120, 120, 17 }, { 160, 120, 1 }, { 160, 160, 1 }, { 120, 160, 1 }, { 120, 120, 65 } };

TEST_F(NodeEditing, DraggingANodeASegmentAndAContourIsOneStepEach)
{
    CGlyphSeg* glyph = AddGlyph(kSquare);
    const int d = 20;
    const float moved = d * Scale();

    // A corner node, picked and dragged in one go.
    EnterNodeEditing(glyph, Pixel(140, 130));
    ExpectOneStepUndone(glyph, [&] {
        Drag(Pixel(160, 160), Pixel(160, 160) + QPoint(d, 0));
        EXPECT_NEAR(glyph->Points()[2].x, 160 + moved, Scale());
        EXPECT_EQ(glyph->Points()[1].x, 160);
    });

    // A line segment: both its ends follow.
    EnterNodeEditing(glyph, Pixel(140, 130));
    ExpectOneStepUndone(glyph, [&] {
        Drag(Pixel(140, 160), Pixel(140, 160) + QPoint(0, d));
        EXPECT_NEAR(glyph->Points()[2].y, 160 + moved, Scale());
        EXPECT_NEAR(glyph->Points()[3].y, 160 + moved, Scale());
        EXPECT_EQ(glyph->Points()[1].y, 120);
    });

    // Ctrl on a segment carries the whole contour.
    EnterNodeEditing(glyph, Pixel(140, 130));
    ExpectOneStepUndone(glyph, [&] {
        Drag(Pixel(120, 140), Pixel(120, 140) + QPoint(d, d), Qt::ControlModifier);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(glyph->Points()[i].x, kSquare[static_cast<size_t>(i)].x + moved, Scale()) << i;
    });
}

TEST_F(NodeEditing, DraggingAHandleWithShiftIsUndoneWithItsOppositeHandle)
{
    // A node between two cubics.
    CGlyphSeg* glyph = AddGlyph({ { 120, 140, 17 }, { 120, 120, 0 }, { 130, 120, 0 }, { 140, 120, 1 },
        { 150, 120, 0 }, { 160, 120, 0 }, { 160, 140, 33 } });
    EnterNodeEditing(glyph, Pixel(140, 130));
    Click(Pixel(140, 120));
    ASSERT_EQ(glyph->m_selectedNodes, 1);
    ASSERT_EQ(glyph->NodeEdit().currentNode, 3);
    ExpectOneStepUndone(glyph, [&] {
        Drag(Pixel(150, 120), Pixel(150, 130), Qt::ShiftModifier);
        EXPECT_GT(glyph->Points()[4].y, 120);
        // The incoming handle turned to stay opposite.
        EXPECT_LT(glyph->Points()[2].y, 120);
    });
}

TEST_F(NodeEditing, CommandsAndCharactersAreOneStepEach)
{
    CGlyphSeg* glyph = AddGlyph(kSquare);
    // Insert by its command after picking a segment.
    EnterNodeEditing(glyph, Pixel(140, 130));
    ExpectOneStepUndone(glyph, [&] {
        Click(Pixel(140, 120));
        ASSERT_GT(glyph->NodeEdit().pickedParameter, 0);
        ASSERT_TRUE(Execute(ID_NODE_INSERT));
        EXPECT_EQ(glyph->Count(), 7);
    });
    // Delete by its character.
    EnterNodeEditing(glyph, Pixel(140, 130));
    Click(Pixel(160, 160));
    ExpectOneStepUndone(glyph, [&] {
        QTest::keyClick(view, Qt::Key_Minus);
        RunPosted();
        EXPECT_EQ(glyph->Count(), 5);
    });
    // A circle by its character, through the command it posts.
    EnterNodeEditing(glyph, Pixel(140, 130));
    Click(Pixel(160, 160));
    ExpectOneStepUndone(glyph, [&] {
        QTest::keyClick(view, Qt::Key_C);
        RunPosted();
        EXPECT_EQ(glyph->Count(), 14);
    });
    // A Ctrl right click deletes the node under the pointer.
    EnterNodeEditing(glyph, Pixel(140, 130));
    ExpectOneStepUndone(glyph, [&] {
        QTest::mousePress(view, Qt::RightButton, Qt::ControlModifier, Pixel(160, 120));
        QTest::mouseRelease(view, Qt::RightButton, Qt::ControlModifier, Pixel(160, 120));
        EXPECT_EQ(glyph->Count(), 5);
        EXPECT_EQ(glyph->Points()[1].y, 160);
    });
    // Break with a double click on the selected node.
    EnterNodeEditing(glyph, Pixel(140, 130));
    Click(Pixel(160, 160));
    ExpectOneStepUndone(glyph, [&] {
        QTest::mouseDClick(view, Qt::LeftButton, {}, Pixel(160, 160));
        EXPECT_EQ(glyph->Points()[0].flag & 0x77, 17);
        EXPECT_EQ(glyph->Points()[0].y, 160);
    });
}

TEST_F(NodeEditing, AContourAppendedPointByPointIsUndone)
{
    CGlyphSeg* glyph = AddGlyph(kSquare);
    EnterNodeEditing(glyph, Pixel(140, 130));
    const std::vector<uint8_t> before = RecordOf(glyph);
    ASSERT_TRUE(Execute(ID_NODE_APPEND_CONTOUR));
    RunPosted();
    ASSERT_EQ(view->m_currentTool, ID_NODE_APPEND_CONTOUR);
    // A press starts the contour; a press and a double click at one point end a straight
    // segment there (the double click stands for the second press of the pair).
    Click(Pixel(180, 180));
    Click(Pixel(200, 180));
    QTest::mouseDClick(view, Qt::LeftButton, {}, Pixel(200, 180));
    Click(Pixel(200, 200));
    QTest::mouseDClick(view, Qt::LeftButton, {}, Pixel(200, 200));
    RunPosted();
    const OutlinePoint* p = glyph->Points();
    ASSERT_EQ(glyph->Count(), 9);
    const float expected[3][3] = { { 180, 180, 17 }, { 200, 180, 1 }, { 200, 200, 33 } };
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p[5 + i].x, expected[i][0], Scale()) << i;
        EXPECT_NEAR(p[5 + i].y, expected[i][1], Scale()) << i;
        EXPECT_EQ(p[5 + i].flag & ~0x08, expected[i][2]) << i;
    }
    while (RecordOf(glyph) != before && view->GetUndoStack().GetSize() > 0)
        ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    EXPECT_EQ(RecordOf(glyph), before);
}

// The steps of the smoke test under X, with the double click as X delivers it: a rectangle
// drawn, selected and turned into outlines; a double click starts node editing, and a click and
// a drag on a corner pick and move that node alone.
TEST_F(NodeEditing, ADrawnRectangleTurnedIntoOutlinesHasItsCornerDragged)
{
    ASSERT_TRUE(Execute(ID_TOOL_RECTANGLE));
    RunPosted();
    const QPoint a = Pixel(120, 120), b = Pixel(160, 160);
    Drag(a, b);
    ASSERT_EQ(view->GetDocument()->GetSegArray().GetSize(), 1);
    // A block just drawn is not selected; the conversion works on the selection.
    ASSERT_TRUE(Execute(ID_TOOL_SELECT));
    RunPosted();
    Click((3 * a + b) / 4);
    ASSERT_TRUE(Execute(ID_CONVERT_TO_GLYPH));
    RunPosted();
    auto* glyph = dynamic_cast<CGlyphSeg*>(view->GetDocument()->GetSegAt(0));
    ASSERT_NE(glyph, nullptr);
    RealDoubleClick((a + b) / 2);
    RunPosted();
    ASSERT_EQ(view->m_editSeg, glyph);
    ASSERT_EQ(view->m_currentTool, ID_TOOL_NODE);

    Move(a, Qt::NoButton);
    Click(a);
    EXPECT_EQ(glyph->m_selectedNodes, 1);
    const int32_t corner = glyph->NodeEdit().currentNode;
    const float x = glyph->Points()[corner].x, y = glyph->Points()[corner].y;
    const int d = 20;
    ExpectOneStepUndone(glyph, [&] {
        Drag(a, a - QPoint(d, d));
        EXPECT_NEAR(glyph->Points()[corner].x, x - d * Scale(), Scale());
        EXPECT_NEAR(glyph->Points()[corner].y, y - d * Scale(), Scale());
    });
}

// A double click anywhere in an open outline's box, on a segment or not, edits it.
TEST_F(NodeEditing, APolylineDoubleClickedOnItsSegmentIsEdited)
{
    const QPoint segmentPoints[] = { Pixel(140, 120), Pixel(160, 140), Pixel(120, 140) };
    for (const QPoint& at : segmentPoints) {
        SCOPED_TRACE(at.x());
        ASSERT_TRUE(Execute(ID_TOOL_POLYLINE));
        RunPosted();
        for (const QPoint& vertex : { Pixel(120, 120), Pixel(160, 120), Pixel(160, 160) })
            Click(vertex);
        QTest::mousePress(view, Qt::RightButton, {}, Pixel(160, 160));
        QTest::mouseRelease(view, Qt::RightButton, {}, Pixel(160, 160));
        RunPosted();
        ASSERT_EQ(view->m_currentTool, ID_TOOL_SELECT);
        auto* glyph = dynamic_cast<CGlyphSeg*>(view->GetDocument()->GetSegAt(0));
        ASSERT_NE(glyph, nullptr);
        RealDoubleClick(at);
        RunPosted();
        EXPECT_EQ(view->m_editSeg, glyph);
        ASSERT_TRUE(Execute(ID_TOOL_SELECT));
        RunPosted();
        while (view->GetDocument()->GetSegArray().GetSize() > 0)
            delete view->GetDocument()->RemoveSegAt(0);
    }
}

} // namespace
