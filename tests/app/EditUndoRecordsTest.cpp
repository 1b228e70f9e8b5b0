// Undo records of edit modes and of Glyph block outlines: each change undone gives back the
// block list's record bytes exactly; records dropped without Undo free what they hold. Also the
// step limit that a new view reads from the settings.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/UndoRecords.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/LineSeg.h"
#include "platform/SettingsFixture.h"

namespace {

std::vector<uint8_t> SegBytes(const CSegArray& segs)
{
    MemoryHandle buffer;
    const uint32_t total = segs.WriteToMemory(buffer);
    return total ? std::vector<uint8_t>(buffer->Data(), buffer->Data() + total) : std::vector<uint8_t> {};
}

class EditUndoRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_doc.AddView(&m_view);
        SetActiveDesignViewServices(&m_view);
        m_glyph = new CGlyphSeg;
        m_glyph->AddRectangle(10, 10, 40, 30);
        m_glyph->AddPoint(50, 50, OF_MOVE);
        m_glyph->AddPoint(60, 40, OF_CONTROL);
        m_glyph->AddPoint(70, 40, OF_CONTROL);
        m_glyph->AddPoint(80, 50, OF_OPEN_POINT);
        m_glyph->AddEnd();
        m_glyph->m_color = 0x00336699;
        m_doc.AddSeg(m_glyph);
        auto* line = new CLineSeg;
        line->m_end = { 5, 5 };
        line->RecalcBox();
        m_doc.AddSeg(line);
        m_before = SegBytes(m_doc.GetSegArray());
    }
    void TearDown() override
    {
        SetActiveDesignViewServices(nullptr);
        m_doc.RemoveView(&m_view);
    }

    // Runs the change inside one step with the record made just before it, then undoes it.
    void RecordChangeAndUndo(CUndoItem* record, const std::function<void()>& change)
    {
        CUndoStack& stack = m_view.GetUndoStack();
        stack.BeginUndoStep(false);
        ASSERT_EQ(stack.AppendUndoItem(record), 0);
        change();
        stack.EndUndoStep();
        ASSERT_NE(SegBytes(m_doc.GetSegArray()), m_before);
        ASSERT_TRUE(stack.UndoLastStep(&m_view));
        EXPECT_EQ(stack.GetSize(), 0);
    }

    SettingsFolders m_folders;
    CQUORVINXDoc m_doc;
    CDesignViewServices m_view;
    CGlyphSeg* m_glyph = nullptr;
    std::vector<uint8_t> m_before;
};

} // namespace

TEST_F(EditUndoRecordsTest, NodePointWritesTheOldRecordBack)
{
    RecordChangeAndUndo(new CUndoNodePoint(m_glyph, 2), [this] {
        m_glyph->MutablePoints()[2] = OutlinePoint { -3, 99, OF_ONCURVE };
    });
    EXPECT_EQ(SegBytes(m_doc.GetSegArray()), m_before);
}

TEST_F(EditUndoRecordsTest, OutlineGivesBackPointsCountAndBox)
{
    const CFloatRect box = m_glyph->m_box;
    RecordChangeAndUndo(new CUndoOutline(m_glyph), [this] {
        // A node command: points rewritten, the buffer grown past its capacity, the box widened.
        m_glyph->DropTrailingEnds();
        for (int i = 0; i < 150; ++i)
            m_glyph->AddPoint(100.0f + i, 200.0f, i == 0 ? OF_MOVE : OF_ONCURVE);
        m_glyph->AddEnd();
        m_glyph->MutablePoints()[0].x = -40;
        m_glyph->m_selectedNodes = 3;
    });
    EXPECT_EQ(SegBytes(m_doc.GetSegArray()), m_before);
    EXPECT_EQ(m_glyph->m_box, box);
    EXPECT_EQ(m_glyph->m_selectedNodes, 0);
    // The block goes on working with the buffer it got back.
    m_glyph->AddPoint(1, 1, OF_MOVE);
    m_glyph->AddEnd();
    EXPECT_NE(SegBytes(m_doc.GetSegArray()), m_before);
}

TEST_F(EditUndoRecordsTest, OutlineOfABlockWithoutPointsTakesThemAwayAgain)
{
    auto* empty = new CGlyphSeg;
    m_doc.AddSeg(empty);
    m_before = SegBytes(m_doc.GetSegArray());
    RecordChangeAndUndo(new CUndoOutline(empty), [empty] {
        empty->AddRectangle(0, 0, 1, 1);
        empty->AddEnd();
    });
    EXPECT_EQ(SegBytes(m_doc.GetSegArray()), m_before);
    EXPECT_EQ(empty->Handle(), nullptr);
    EXPECT_EQ(empty->Count(), 0);
}

TEST_F(EditUndoRecordsTest, DroppedOutlineRecordsFreeTheirCopies)
{
    CUndoStack& stack = m_view.GetUndoStack();
    stack.SetStepLimit(0);
    for (int i = 0; i < 3; ++i) {
        stack.BeginUndoStep(false);
        stack.AppendUndoItem(new CUndoOutline(m_glyph));
        m_glyph->MutablePoints()[1].y += 1;
        stack.EndUndoStep();
    }
    // One step is kept; the copies of the dropped ones are gone (the leak checker watches).
    EXPECT_EQ(stack.GetSize(), 1);
}

TEST_F(EditUndoRecordsTest, NodeSelectionWritesTheEditingStateBack)
{
    m_glyph->MutableNodeEdit().currentNode = 2;
    m_glyph->MutableNodeEdit().pickedPoint = { 1, 2 };
    CUndoStack& stack = m_view.GetUndoStack();
    stack.BeginUndoStep(false);
    stack.AppendUndoItem(new CUndoNodeSelection(m_glyph));
    m_glyph->m_selectedNodes = 2;
    m_glyph->MutableNodeEdit().currentNode = 5;
    m_glyph->MutableNodeEdit().pickedPoint = { 9, 9 };
    m_glyph->MutableNodeEdit().pickedParameter = 0.5f;
    m_glyph->MutableNodeEdit().pickedKind = PICKED_CURVE;
    m_glyph->m_pickedSubpath = 1;
    stack.EndUndoStep();
    ASSERT_TRUE(stack.UndoLastStep(&m_view));
    EXPECT_EQ(m_glyph->m_selectedNodes, 0);
    EXPECT_EQ(m_glyph->NodeEdit().currentNode, 2);
    EXPECT_EQ(m_glyph->NodeEdit().pickedPoint.x, 1.0f);
    EXPECT_EQ(m_glyph->NodeEdit().pickedPoint.y, 2.0f);
    EXPECT_EQ(m_glyph->NodeEdit().pickedParameter, -1.0f);
    EXPECT_EQ(m_glyph->NodeEdit().pickedKind, PICKED_NONE);
    EXPECT_EQ(m_glyph->m_pickedSubpath, 0);
    EXPECT_EQ(SegBytes(m_doc.GetSegArray()), m_before);
}

TEST_F(EditUndoRecordsTest, NodeSelectionLeavesACountTheBufferNoLongerHolds)
{
    const int32_t count = m_glyph->Count();
    CUndoStack& stack = m_view.GetUndoStack();
    stack.BeginUndoStep(false);
    stack.AppendUndoItem(new CUndoNodeSelection(m_glyph));
    // The buffer was replaced behind the record's back by a smaller one.
    m_glyph->m_points = MovableMemory::Allocate(4 * sizeof(OutlinePoint), true);
    m_glyph->m_capacity = 2;
    m_glyph->m_count = 1;
    stack.EndUndoStep();
    ASSERT_TRUE(stack.UndoLastStep(&m_view));
    EXPECT_GT(count, 2);
    EXPECT_EQ(m_glyph->m_count, 1);
    EXPECT_EQ(m_glyph->m_capacity, 2);
}

TEST_F(EditUndoRecordsTest, BeginAndEndEditSwitchTheEditedBlock)
{
    CUndoStack& stack = m_view.GetUndoStack();
    // Entering node editing, undone: the block leaves the mode and the view edits nothing.
    stack.BeginUndoStep(false);
    ASSERT_TRUE(m_glyph->EnterMode(SEG_MODE_NODE, &m_view));
    m_view.m_editSeg = m_glyph;
    stack.AppendUndoItem(new CUndoBeginEdit(m_glyph));
    stack.EndUndoStep();
    ASSERT_TRUE(stack.UndoLastStep(&m_view));
    EXPECT_EQ(m_glyph->m_editMode, 0u);
    EXPECT_EQ(m_view.m_editSeg, nullptr);

    // Leaving it, undone: the block is in node editing again and the view's edited block.
    m_glyph->EnterMode(SEG_MODE_NODE, &m_view);
    m_view.m_editSeg = m_glyph;
    stack.BeginUndoStep(false);
    stack.AppendUndoItem(new CUndoEndEdit(m_glyph));
    m_glyph->LeaveEditMode(&m_view);
    m_view.m_editSeg = nullptr;
    stack.EndUndoStep();
    ASSERT_TRUE(stack.UndoLastStep(&m_view));
    EXPECT_EQ(m_glyph->m_editMode, SEG_MODE_NODE);
    EXPECT_EQ(m_view.m_editSeg, m_glyph);
    EXPECT_EQ(SegBytes(m_doc.GetSegArray()), m_before);

    // A block that cannot take the mode (a Line is not node-edited) does not become the edited
    // block.
    CSeg* line = m_doc.GetSegAt(1);
    line->m_editMode = SEG_MODE_NODE;
    m_view.m_editSeg = nullptr;
    stack.BeginUndoStep(false);
    stack.AppendUndoItem(new CUndoEndEdit(line));
    line->m_editMode = 0;
    stack.EndUndoStep();
    ASSERT_TRUE(stack.UndoLastStep(&m_view));
    EXPECT_EQ(m_view.m_editSeg, nullptr);
}

TEST(UndoStepSettingTest, ANewViewReadsItsStepLimitFromTheProgramIni)
{
    SettingsFolders folders;
    {
        CDesignViewServices view;
        EXPECT_EQ(view.GetUndoStack().GetStepLimit(), 10);
    }
    SettingsFolders::WriteText(folders.Home() + "QUORVINX.INI", "[SYSTEMPARAM]\nundostep=3\n");
    {
        CDesignViewServices view;
        EXPECT_EQ(view.GetUndoStack().GetStepLimit(), 3);
    }
    SettingsFolders::WriteText(folders.Home() + "QUORVINX.INI", "[SystemParam]\nUndoStep=-4\n");
    CDesignViewServices negative;
    EXPECT_EQ(negative.GetUndoStack().GetStepLimit(), 10);
}
