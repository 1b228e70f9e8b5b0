/*
 * Checks that undo records put a document's block list back exactly and that removed blocks stay
 * alive as long as a record needs them. The fixture fills a document with four blocks and
 * registers a view whose undo stack the tests drive. A change runs between BeginUndoStep and
 * EndUndoStep while its records are appended, and UndoLastStep then works through those records
 * from last to first. Restoration is judged mainly by serializing the list before the change and
 * after the undo, so order, nesting and content are compared together.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/UndoRecords.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/LineSeg.h"
#include "model/SegArray.h"
#include "platform/Bitmap.h"

namespace {

// The end points are written straight into the fields, so the box has to be recalculated by hand
// before the line is used. The caller owns the result until it hands it to a document, group or
// list.
CLineSeg* NewLine(float x1, float y1, float x2, float y2)
{
    auto* line = new CLineSeg;
    line->m_start = { x1, y1 };
    line->m_end = { x2, y2 };
    line->RecalcBox();
    return line;
}

// Takes a corner and a side length, while AddRectangle wants two corners: (10, 10, 20) becomes the
// rectangle from (10, 10) to (30, 30).
CGlyphSeg* NewSquare(float x, float y, float side)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(x, y, x + side, y + side);
    glyph->AddEnd();
    return glyph;
}

// A block that answers the empty query as told and reports its deletion.
class EmptySeg : public CSeg {
public:
    // A null flag pointer means that the deletion is not reported, which suits a block living on
    // the stack.
    EmptySeg(bool empty, bool* deleted)
        : m_empty(empty)
        , m_deleted(deleted)
    {
    }
    ~EmptySeg() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    bool IsEmpty() override { return m_empty; }

private:
    bool m_empty;
    bool* m_deleted;
};

class TestView : public CDesignViewServices {
public:
    // The selection test compares pixels, so the view needs a real buffer. The fixture's
    // coordinates run from 0 to 90.
    TestView() { ResizeBackBuffer(120, 120); }
    void Invalidate(bool) override { ++invalidations; }
    int invalidations = 0;
};

// Serializes the list so that two states can be compared with one equality check. A list that
// yields no memory gives an empty vector instead of a null access.
std::vector<uint8_t> BufferOf(const CSegArray& list)
{
    MemoryHandle memory;
    const uint32_t total = list.WriteToMemory(memory);
    return memory ? std::vector<uint8_t>(memory->Data(), memory->Data() + total) : std::vector<uint8_t> {};
}

class DocUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback stores a copy of each update, so a test can check hints and their order
        // after the call that sent them.
        document.AddView(
            &view, [this](CDesignViewServices*, const DocUpdate& update) { updates.push_back(update); });
        SetActiveDesignViewServices(&view);
        document.AddSeg(NewSquare(10, 10, 20));
        document.AddSeg(NewLine(0, 0, 50, 25));
        // The resulting order is glyph at 0, line at 1, group at 2 and line at 3. The tests below
        // rely on these indices.
        auto* group = new CGroupSeg;
        group->AddChild(NewLine(60, 60, 80, 70));
        group->AddChild(NewSquare(70, 80, 10));
        document.AddSeg(group);
        document.AddSeg(NewLine(5, 90, 40, 90));
        // Building the fixture has itself sent updates and marked the document modified. Both are
        // reset so that a test sees only its own effects.
        updates.clear();
        document.SetModifiedFlag(false);
    }
    void TearDown() override
    {
        // The view is a member of the fixture, so the global pointer to it must not outlive the
        // test. The undo records are dropped while the document still exists, and the view is
        // unregistered before it is destroyed.
        SetActiveDesignViewServices(nullptr);
        view.GetUndoStack().RemoveAll();
        document.RemoveView(&view);
    }

    // Runs a change as one undo step, undoes it and compares the block list's bytes.
    void ExpectUndoRestores(const std::function<void(CUndoStack&)>& change)
    {
        const std::vector<uint8_t> before = BufferOf(document.GetSegArray());
        CUndoStack& stack = view.GetUndoStack();
        // The snapshot is taken before the step opens, so anything a test sets up earlier counts
        // as part of the state to restore.
        stack.BeginUndoStep(false);
        change(stack);
        stack.EndUndoStep();
        // The stack must be empty on entry, or the size would not be 1 here. Since a successful
        // undo leaves it empty again, one test can call this helper several times in a row.
        ASSERT_EQ(stack.GetSize(), 1);
        // Guards against a change that does nothing, for which the comparison after the undo would
        // pass without proving anything.
        EXPECT_NE(BufferOf(document.GetSegArray()), before);
        EXPECT_TRUE(stack.UndoLastStep(&view));
        EXPECT_EQ(BufferOf(document.GetSegArray()), before);
        EXPECT_EQ(stack.GetSize(), 0);
    }

    CSegArray& Segs() { return document.GetSegArray(); }

    // Declared before the view and therefore destroyed after it, as members go in reverse order.
    CQUORVINXDoc document;
    TestView view;
    std::vector<DocUpdate> updates;
};

} // namespace

TEST_F(DocUndoTest, AddingMarksModifiedAndTellsTheViews)
{
    CLineSeg* line = NewLine(1, 1, 2, 2);
    document.AddSeg(line);
    EXPECT_TRUE(document.IsModified());
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].hint, kHintSegAdded);
    EXPECT_EQ(updates[0].seg, line);
    EXPECT_EQ(document.GetSegAt(4), line);
    EXPECT_EQ(CQUORVINXDoc::FromView(&view), &document);
    TestView stranger;
    EXPECT_EQ(CQUORVINXDoc::FromView(&stranger), nullptr);

    CSegArray imported;
    imported.Add(NewLine(3, 3, 4, 4));
    // The return value is the index of the first appended block: four from the fixture plus the
    // line added above make 5.
    EXPECT_EQ(document.AppendSegs(imported), 5);
    // The document now holds the same pointer, so the local list lets go of it before it goes out
    // of scope.
    imported.RemoveAll();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].hint, kHintSegsAppended);
    EXPECT_EQ(updates[1].value, 5);
}

TEST_F(DocUndoTest, RemovingNeverDeletesUnlessEmpty)
{
    EmptySeg outsider(false, nullptr);
    const std::vector<uint8_t> before = BufferOf(Segs());
    EXPECT_EQ(document.RemoveSeg(&outsider), -1);
    EXPECT_EQ(BufferOf(Segs()), before);
    EXPECT_FALSE(document.IsModified());

    CSeg* line = document.GetSegAt(1);
    EXPECT_EQ(document.RemoveSeg(line), 1);
    EXPECT_EQ(document.GetSegAt(1)->m_kind, SEG_GROUP);
    // RemoveSeg only takes the block out of the list, and with no undo record to hold it the
    // caller has to delete it.
    delete line;

    bool deleted = false;
    auto* full = new EmptySeg(false, &deleted);
    document.AddSeg(full);
    EXPECT_FALSE(document.RemoveEmptySegs(full));
    EXPECT_EQ(document.IndexOfSeg(full), 3);

    auto* empty = new EmptySeg(true, &deleted);
    document.AddSeg(empty);
    EXPECT_TRUE(document.RemoveEmptySegs(empty));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(document.IndexOfSeg(empty), -1);
}

// Older records may name a block that empties itself: while recording, a delete record keeps it.
TEST_F(DocUndoTest, AnEmptyBlockRemovedWhileRecordingComesBackOnUndo)
{
    bool deleted = false;
    auto* empty = new EmptySeg(true, &deleted);
    // Inserted before the step opens, so the step covers the removal alone and its undo must bring
    // the block back to index 1.
    document.InsertSegAt(empty, 1);
    CUndoStack& stack = view.GetUndoStack();
    stack.BeginUndoStep(false);
    EXPECT_TRUE(document.RemoveEmptySegs(empty));
    stack.EndUndoStep();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(document.IndexOfSeg(empty), -1);
    EXPECT_TRUE(stack.UndoLastStep(&view));
    EXPECT_EQ(document.IndexOfSeg(empty), 1);
    EXPECT_EQ(empty->m_selected, 1u);
}

// An older add record names a block that empties itself after its step: the block must live
// on for that record, whether the removal comes between steps or while another step is undone.
TEST_F(DocUndoTest, AnEmptyBlockRemovedOutsideAStepStaysAliveForOlderRecords)
{
    // A record that empties the block's document place while its own step is undone.
    struct RemoveWhenUndone : CUndoItem {
        RemoveWhenUndone(CQUORVINXDoc& document, CSeg* seg)
            : document(document)
            , seg(seg)
        {
        }
        // Runs while the stack is undoing, when no step is being recorded, so the removal cannot
        // rely on a new record to keep the block.
        int Undo(CDesignViewServices*) override { return document.RemoveEmptySegs(seg) ? 1 : 0; }
        CQUORVINXDoc& document;
        CSeg* seg;
    };
    for (const bool duringUndo : { false, true }) {
        SCOPED_TRACE(duringUndo ? "removed while a later step is undone" : "removed between steps");
        const std::vector<uint8_t> before = BufferOf(Segs());
        bool deleted = false;
        auto* block = new EmptySeg(true, &deleted);
        CUndoStack& stack = view.GetUndoStack();
        stack.BeginUndoStep(false);
        document.AddSeg(block);
        stack.AppendUndoItem(new CUndoAddSeg(block));
        stack.EndUndoStep();
        if (duringUndo) {
            stack.BeginUndoStep(false);
            stack.AppendUndoItem(new RemoveWhenUndone(document, block));
            stack.EndUndoStep();
            EXPECT_TRUE(stack.UndoLastStep(&view));
        } else {
            EXPECT_TRUE(document.RemoveEmptySegs(block));
        }
        EXPECT_FALSE(deleted);
        EXPECT_EQ(document.IndexOfSeg(block), -1);
        // Only the add record's step is left in both rounds: removing the block between steps adds
        // none, and the later step is already used up.
        ASSERT_EQ(stack.GetSize(), 1);
        EXPECT_TRUE(stack.UndoLastStep(&view));
        // The add record was the last to name the block, so undoing it is the moment the block is
        // finally freed.
        EXPECT_TRUE(deleted);
        EXPECT_EQ(BufferOf(Segs()), before);
        EXPECT_EQ(stack.GetSize(), 0);
    }
}

// A matrix that flattens the blocks has no inverse; undo still gives every block, and each
// child of the group, its matrix and box back.
TEST_F(DocUndoTest, UndoOfAFlatteningTransformRestoresMatricesAndBoxes)
{
    struct State {
        CSeg* seg;
        CMatrix matrix;
        CFloatRect box;
    };
    std::vector<State> before;
    // Held in a std::function so that the lambda can call itself for the children of a group.
    std::function<void(CSeg*)> keep = [&](CSeg* seg) {
        before.push_back({ seg, seg->m_matrix, seg->m_box });
        if (seg->m_kind == SEG_GROUP)
            for (CSeg* child : static_cast<CGroupSeg*>(seg)->m_children)
                keep(child);
    };
    for (CSeg* seg : Segs())
        keep(seg);
    // Four blocks in the document plus the two children of the group.
    ASSERT_EQ(before.size(), 6u);

    ExpectUndoRestores([&](CUndoStack& stack) {
        // Each point (x, y) lands on (5, y), for example (50, 25) on (5, 25). The old x cannot be
        // computed back, so each record is made before ApplyMatrix, while the block still has its
        // old state.
        const CMatrix flat(0, 0, 0, 1, 5, 0); // scaled to zero width
        for (CSeg* seg : Segs()) {
            stack.AppendUndoItem(new CUndoTransformSeg(seg, flat));
            seg->ApplyMatrix(flat);
        }
    });
    for (const State& state : before) {
        EXPECT_EQ(state.seg->m_matrix, state.matrix);
        EXPECT_EQ(state.seg->m_box.left, state.box.left);
        EXPECT_EQ(state.seg->m_box.top, state.box.top);
        EXPECT_EQ(state.seg->m_box.right, state.box.right);
        EXPECT_EQ(state.seg->m_box.bottom, state.box.bottom);
    }
}

TEST_F(DocUndoTest, UndoOfAddDeleteMoveTransformAndOrderRestoresTheBytes)
{
    ExpectUndoRestores([&](CUndoStack& stack) {
        CLineSeg* line = NewLine(7, 7, 9, 9);
        document.AddSeg(line);
        stack.AppendUndoItem(new CUndoAddSeg(line));
    });
    ExpectUndoRestores([&](CUndoStack& stack) {
        // The removed group now belongs to no list. The delete record takes it together with index
        // 2, the place it must return to.
        CSeg* seg = document.RemoveSegAt(2);
        stack.AppendUndoItem(new CUndoDeleteSeg(seg, 2));
    });
    ExpectUndoRestores([&](CUndoStack& stack) {
        for (CSeg* seg : Segs()) {
            stack.AppendUndoItem(new CUndoMoveSeg(seg, 3, -4));
            seg->Offset(3, -4);
        }
    });
    ExpectUndoRestores([&](CUndoStack& stack) {
        // The point (10, 10) goes to (28, -11). The scales are powers of two, so these values can
        // be reversed in float without rounding, and a byte comparison is fair.
        const CMatrix m(2, 0, 0, 0.5f, 8, -16);
        for (CSeg* seg : Segs()) {
            stack.AppendUndoItem(new CUndoTransformSeg(seg, m));
            seg->ApplyMatrix(m);
        }
    });
    // Order to back: the front block goes to the end.
    ExpectUndoRestores([&](CUndoStack& stack) {
        CSeg* seg = document.GetSegAt(0);
        stack.AppendUndoItem(new CUndoSegOrder(seg, 0));
        document.RemoveSegAt(0);
        Segs().Add(seg);
    });
    // Adding and deleting in one step: the deleted block comes back first.
    ExpectUndoRestores([&](CUndoStack& stack) {
        // After the step the list holds the old blocks 1, 2, 3 and the new line. Undo inserts
        // block 0 at the front and then takes the line out.
        CLineSeg* line = NewLine(7, 7, 9, 9);
        document.AddSeg(line);
        stack.AppendUndoItem(new CUndoAddSeg(line));
        CSeg* seg = document.RemoveSegAt(0);
        stack.AppendUndoItem(new CUndoDeleteSeg(seg, 0));
    });
}

TEST_F(DocUndoTest, UndoOfGroupAndUngroupRestoresTheBytes)
{
    // Group the blocks at 0 and 3, as the Group command does.
    ExpectUndoRestores([&](CUndoStack& stack) {
        CSegArray taken;
        // Runs from the back so that removing block 3 does not shift block 0. Undo reverses this,
        // inserting at 0 first, which makes the list long enough again for index 3.
        for (int i = Segs().GetSize() - 1; i >= 0; --i) {
            if (i != 0 && i != 3)
                continue;
            CSeg* seg = document.GetSegAt(i);
            stack.AppendUndoItem(new CUndoGroup(seg, i));
            document.RemoveSegAt(i);
            seg->m_selected = 0;
            // Inserting at the front turns the backward walk into document order, so the group's
            // children keep their stacking.
            taken.InsertAt(0, seg);
        }
        auto* group = new CGroupSeg;
        group->AddChildren(taken);
        taken.RemoveAll();
        group->m_selected = 1;
        document.AddSeg(group);
        // The index -1 marks a block that the step put in, as opposed to one taken from a known
        // place. Being last, this record is undone first.
        stack.AppendUndoItem(new CUndoGroup(group, -1));
    });

    // Ungroup the group at 2, whose matrix moves its children, as the Ungroup command does.
    auto* group = static_cast<CGroupSeg*>(document.GetSegAt(2));
    // Set before the helper takes its snapshot, so undo must keep it. The shift by (8, 4) carries
    // a child's corner at (60, 60) to (68, 64).
    group->m_matrix = CMatrix(1, 0, 0, 1, 8, 4);
    ExpectUndoRestores([&](CUndoStack& stack) {
        CSegArray children;
        // The index advances only past blocks that are not groups. After a removal the next block
        // has moved into the same place: with the group at 2 gone, the former block 3 is at 2.
        for (int i = 0; i < Segs().GetSize();) {
            CSeg* seg = document.GetSegAt(i);
            if (seg->m_kind != SEG_GROUP) {
                ++i;
                continue;
            }
            auto* g = static_cast<CGroupSeg*>(seg);
            document.RemoveSegAt(i);
            stack.AppendUndoItem(new CUndoUngroup(g, i));
            for (CSeg* child : g->m_children) {
                if (!g->m_matrix.IsIdentity()) {
                    // Recorded after the group's own record and before those of the added
                    // children. Undo thus takes the children out of the document, reverses their
                    // matrices and only then puts the group back.
                    stack.AppendUndoItem(new CUndoTransformSeg(child, g->m_matrix));
                    child->ApplyMatrix(g->m_matrix);
                }
                child->m_selected = 1;
                children.Add(child);
            }
        }
        for (int k = children.GetSize() - 1; k >= 0; --k)
            stack.AppendUndoItem(new CUndoUngroup(children.GetAt(k), -1));
        document.AppendSegs(children);
        children.RemoveAll();
    });
    EXPECT_EQ(document.GetSegAt(2), group);
    EXPECT_EQ(group->m_selected, 1u);
}

// Dropped without being undone, a step's records keep the document whole: the ungrouped
// group is freed alone, deleted blocks are freed, added ones stay (the sanitizers watch).
TEST_F(DocUndoTest, DroppedStepsFreeOnlyWhatTheirRecordsHold)
{
    CUndoStack& stack = view.GetUndoStack();
    stack.BeginUndoStep(false);
    auto* g = static_cast<CGroupSeg*>(document.RemoveSegAt(2));
    stack.AppendUndoItem(new CUndoUngroup(g, 2));
    CSegArray children;
    // Copies the pointers only. The group still lists its children while the document holds them
    // too, so whoever frees the group must not free them with it.
    children.Append(g->m_children);
    for (CSeg* child : children)
        stack.AppendUndoItem(new CUndoUngroup(child, -1));
    document.AppendSegs(children);
    children.RemoveAll();
    CSeg* deleted = document.RemoveSegAt(0);
    stack.AppendUndoItem(new CUndoDeleteSeg(deleted, 0));
    auto* imported = new CSegArray;
    imported->Add(NewLine(1, 1, 2, 2));
    document.AppendSegs(*imported);
    // The record takes over the list object, while the block in it stays in the document. Dropping
    // the record must free the list without the block.
    stack.AppendUndoItem(new CUndoAddSegs(imported));
    stack.EndUndoStep();
    const std::vector<uint8_t> after = BufferOf(Segs());
    stack.RemoveAll();
    EXPECT_EQ(BufferOf(Segs()), after);
    // Four blocks, less the group, plus its two children, less the deleted glyph, plus the
    // imported line.
    EXPECT_EQ(Segs().GetSize(), 5);
}

TEST_F(DocUndoTest, UndoOfImportTakesTheBlocksOut)
{
    ExpectUndoRestores([&](CUndoStack& stack) {
        auto* imported = new CSegArray;
        imported->Add(NewLine(1, 1, 2, 2));
        imported->Add(NewSquare(3, 3, 4));
        document.AppendSegs(*imported);
        stack.AppendUndoItem(new CUndoAddSegs(imported));
    });
    EXPECT_GT(view.invalidations, 0);
}

TEST_F(DocUndoTest, SelectionRecordsRestoreTheStateAndTheMarks)
{
    CSeg* line = document.GetSegAt(1);
    // A copy of the pixels, not a reference, so later drawing leaves it unchanged.
    const Bitmap clean = view.BackBuffer();
    CUndoStack& stack = view.GetUndoStack();

    stack.BeginUndoStep(false);
    stack.AppendUndoItem(new CUndoSelectSeg(line));
    line->m_selected = 1;
    {
        // The test sets the selection field directly, so it draws the marks itself. The inner
        // scope releases the device context before the buffer is compared.
        std::unique_ptr<DeviceContext> dc = view.GetDC();
        line->DrawSelectionMarks(*dc, view.GetViewMatrix());
    }
    stack.EndUndoStep();
    EXPECT_FALSE(view.BackBuffer().SamePixels(clean));
    EXPECT_TRUE(stack.UndoLastStep(&view));
    EXPECT_EQ(line->m_selected, 0u);
    EXPECT_TRUE(view.BackBuffer().SamePixels(clean)); // the marks were erased, not inverted

    line->m_selected = 2;
    stack.BeginUndoStep(false);
    stack.AppendUndoItem(new CUndoDeselectSeg(line));
    line->m_selected = 0;
    stack.EndUndoStep();
    EXPECT_TRUE(stack.UndoLastStep(&view));
    // The deselect record brings back the plain selected value 1, not the 2 the block had before
    // the step.
    EXPECT_EQ(line->m_selected, 1u);
}
