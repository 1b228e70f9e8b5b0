// Undo records of the Transform block: making one and untransforming are undone to the block
// list they started from; a record dropped without Undo frees what it holds and no more.

#include <gtest/gtest.h>

#include <memory>

#include "app/QUORVINXDoc.h"
#include "app/TransformUndoRecords.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/LineSeg.h"
#include "model/TransformSeg.h"
#include "platform/SettingsFixture.h"

namespace {

class TransformUndoRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_doc.AddView(&m_view);
        SetActiveDesignViewServices(&m_view);
        m_glyph = new CGlyphSeg;
        m_glyph->AddRectangle(10, 10, 40, 30);
        m_doc.AddSeg(m_glyph);
        auto* line = new CLineSeg;
        line->m_end = { 5, 5 };
        line->RecalcBox();
        m_doc.AddSeg(line);
    }
    void TearDown() override
    {
        m_view.GetUndoStack().RemoveAll();
        SetActiveDesignViewServices(nullptr);
        m_doc.RemoveView(&m_view);
    }

    // The glyph at its index is wrapped in a new Transform block that takes its place and is
    // being edited, as the Transform dialog leaves it.
    CTransformSeg* Wrap()
    {
        const int index = m_doc.IndexOfSeg(m_glyph);
        m_doc.RemoveSeg(m_glyph);
        auto* seg = new CTransformSeg(1, std::unique_ptr<CSeg>(m_glyph));
        m_doc.InsertSegAt(seg, index);
        m_view.m_editSeg = seg;
        return seg;
    }
    // Untransform: the child takes the Transform block's place; the block still names it.
    void Unwrap(CTransformSeg* seg)
    {
        const int index = m_doc.RemoveSeg(seg);
        m_doc.InsertSegAt(seg->Child(), index);
    }
    void Record(CUndoItem* record)
    {
        CUndoStack& stack = m_view.GetUndoStack();
        stack.BeginUndoStep(false);
        ASSERT_EQ(stack.AppendUndoItem(record), 0);
        stack.EndUndoStep();
    }

    SettingsFolders m_folders;
    CQUORVINXDoc m_doc;
    CDesignViewServices m_view;
    CGlyphSeg* m_glyph = nullptr;
};

} // namespace

TEST_F(TransformUndoRecordsTest, MakeTransformUndonePutsTheChildBack)
{
    CTransformSeg* seg = Wrap();
    Record(new CUndoMakeTransform(seg, 0));
    ASSERT_EQ(m_doc.GetSegArray().GetAt(0), seg);
    ASSERT_TRUE(m_view.GetUndoStack().UndoLastStep(&m_view));
    EXPECT_EQ(m_doc.GetSegArray().GetSize(), 2);
    EXPECT_EQ(m_doc.GetSegArray().GetAt(0), m_glyph);
    EXPECT_EQ(m_glyph->m_selected, 1u);
    EXPECT_EQ(m_view.m_editSeg, nullptr);
}

TEST_F(TransformUndoRecordsTest, UntransformUndonePutsTheTransformBack)
{
    CTransformSeg* seg = Wrap();
    m_view.m_editSeg = nullptr;
    Unwrap(seg);
    Record(new CUndoUntransform(seg, 0));
    ASSERT_EQ(m_doc.GetSegArray().GetAt(0), m_glyph);
    ASSERT_TRUE(m_view.GetUndoStack().UndoLastStep(&m_view));
    EXPECT_EQ(m_doc.GetSegArray().GetSize(), 2);
    EXPECT_EQ(m_doc.GetSegArray().GetAt(0), seg);
    EXPECT_EQ(m_doc.IndexOfSeg(m_glyph), -1);
    EXPECT_EQ(seg->Child(), m_glyph);
    EXPECT_EQ(seg->m_selected, 1u);
}

TEST_F(TransformUndoRecordsTest, DroppedUntransformKeepsTheChildInTheDocument)
{
    CTransformSeg* seg = Wrap();
    m_view.m_editSeg = nullptr;
    Unwrap(seg);
    Record(new CUndoUntransform(seg, 0));
    // The Transform block goes with the record; the child stays (the sanitizers see the rest).
    m_view.GetUndoStack().RemoveAll();
    ASSERT_EQ(m_doc.GetSegArray().GetAt(0), m_glyph);
    EXPECT_EQ(m_glyph->Count() > 0, true);
}
