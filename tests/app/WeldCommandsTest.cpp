#include <gtest/gtest.h>

#include <memory>

#include "WeldFixture.h"
#include "model/OutlinePath.h"
#include "model/TransformDll.h"
#include "model/TransformSeg.h"
#include "platform/MovableMemory.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"

using namespace weldtest;

namespace {

using WeldCommands = WeldViewTest;

enum class Op { Union, Difference, Intersection, SymDifference, Whole };

GEOSGeometry* Expected(Geos& geos, Op op, const GEOSGeometry* a, const GEOSGeometry* b)
{
    switch (op) {
    case Op::Union: return geos.Keep(GEOSUnion_r(*geos, a, b));
    case Op::Difference: return geos.Keep(GEOSDifference_r(*geos, a, b));
    case Op::Intersection: return geos.Keep(GEOSIntersection_r(*geos, a, b));
    case Op::SymDifference: return geos.Keep(GEOSSymDifference_r(*geos, a, b));
    case Op::Whole: return geos.Keep(GEOSGeom_clone_r(*geos, a));
    }
    return nullptr;
}

} // namespace

// Two 10 x 10 squares overlapping by 5, with an unselected block between them: the result is
// the last block and the only selected one, its area and pieces those GEOS gives, the operands
// are gone, the document is modified, and the one undo step gives the record bytes back.
TEST_F(WeldCommands, ResultsMatchGeosInOneUndoStep)
{
    struct Case {
        const char* name;
        int command;
        Op op;
        double area;
        int pieces;
    } const cases[] = {
        { "weld", ID_WELD, Op::Union, 175, 1 },
        { "cut", ID_WELD_CUT, Op::Difference, 75, 1 },
        { "and", ID_WELD_AND, Op::Intersection, 25, 1 },
        { "xor", ID_WELD_XOR, Op::SymDifference, 150, 2 },
        // The glyph cut keeps both sides of the cutter's contour: the target, in two pieces.
        { "glyph cut", ID_GLYPH_CUT, Op::Whole, 100, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CSeg* a = Add(NewSquare(0, 0, 10), true);
        Add(NewSquare(50, 50, 5), false);
        CSeg* b = Add(NewSquare(5, 5, 10), true);
        Settle();
        const std::vector<uint8_t> before = Records(document);
        Geos geos;
        GEOSGeometry* expected = Expected(geos, c.op, geos.Of(a), geos.Of(b));
        ASSERT_TRUE(Enabled(c.command));
        ASSERT_TRUE(Run(c.command));
        ASSERT_EQ(document.GetSegArray().GetSize(), 2);
        CSeg* result = Last();
        EXPECT_TRUE(result->m_selected);
        EXPECT_EQ(SelectedCount(), 1);
        EXPECT_NEAR(geos.Area(expected), c.area, 1e-9);
        EXPECT_NEAR(geos.Area(geos.Of(result)), c.area, 1e-6);
        EXPECT_LT(geos.Mismatch(geos.Of(result), expected), 1e-6);
        EXPECT_EQ(Pieces(result), c.pieces);
        EXPECT_TRUE(document.IsModified());
        EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
        ASSERT_TRUE(Run(ID_EDIT_UNDO));
        EXPECT_EQ(Records(document), before);
        EXPECT_EQ(SelectedCount(), 2);
    }
}

// A group with a nested group welded to a glyph: every glyph of the group takes part.
TEST_F(WeldCommands, WeldOfAGroupTakesItsNestedGlyphs)
{
    auto* inner = new CGroupSeg;
    inner->AddChild(NewSquare(30, 0, 5));
    auto* group = new CGroupSeg;
    group->AddChild(NewSquare(0, 0, 10));
    group->AddChild(inner);
    Add(group, true);
    Add(NewSquare(5, 5, 10), true);
    Settle();
    ASSERT_TRUE(Run(ID_WELD));
    ASSERT_EQ(document.GetSegArray().GetSize(), 1);
    Geos geos;
    GEOSGeometry* expected = geos.Keep(GEOSUnion_r(*geos,
        geos.Keep(GEOSUnion_r(
            *geos, geos.Polygon(kestreltest::Square(0, 0, 10)), geos.Polygon(kestreltest::Square(5, 5, 10)))),
        geos.Polygon(kestreltest::Square(30, 0, 5))));
    EXPECT_NEAR(geos.Area(expected), 200, 1e-9);
    EXPECT_LT(geos.Mismatch(geos.Of(Last()), expected), 1e-6);
    EXPECT_EQ(Pieces(Last()), 2);
}

// The library missing: its message once per command, and the document as it was.
TEST_F(WeldCommands, LibraryMissingChangesNothing)
{
    CQUORVINXView::s_weldLibraryFile = "/nonexistent/folder/libkestrel.so";
    Add(NewSquare(0, 0, 10), true);
    Add(NewSquare(5, 0, 10), true);
    Settle();
    const std::vector<uint8_t> before = Records(document);
    for (int id : { ID_WELD, ID_WELD_CUT, ID_WELD_AND, ID_WELD_XOR, ID_GLYPH_CUT }) {
        SCOPED_TRACE(id);
        const MessageBoxCapture capture;
        ASSERT_TRUE(Run(id));
        EXPECT_EQ(capture.Shown().size(), 1u);
        EXPECT_EQ(Records(document), before);
        EXPECT_EQ(view.GetUndoStack().GetSize(), 0);
        EXPECT_FALSE(document.IsModified());
    }
}

// The library giving nothing back (nothing in common, nothing left) leaves both operands where
// they were, and no undo step.
TEST_F(WeldCommands, NoResultKeepsTheOperands)
{
    struct Case {
        const char* name;
        int command;
        float bx, by, side; // the second square; the first is (0, 0) with side 10
    } const cases[] = {
        { "and of apart squares", ID_WELD_AND, 30, 30, 10 },
        { "cut by a covering square", ID_WELD_CUT, -5, -5, 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        Add(NewSquare(0, 0, 10), true);
        Add(NewSquare(c.bx, c.by, c.side), true);
        Settle();
        const std::vector<uint8_t> before = Records(document);
        ASSERT_TRUE(Run(c.command));
        EXPECT_EQ(Records(document), before);
        EXPECT_EQ(view.GetUndoStack().GetSize(), 0);
        EXPECT_EQ(SelectedCount(), 2);
    }
}

// A block that gives no outline (an empty Text block) is no operand: nothing happens.
TEST_F(WeldCommands, AnOperandWithoutOutlineChangesNothing)
{
    Add(new CTextSeg, true);
    Add(NewSquare(0, 0, 10), true);
    Settle();
    const std::vector<uint8_t> before = Records(document);
    for (int id : { ID_WELD, ID_GLYPH_CUT }) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(Run(id));
        EXPECT_EQ(Records(document), before);
        EXPECT_EQ(view.GetUndoStack().GetSize(), 0);
    }
}

// A cutter of three contours: the status text for each once, in order, and the target in the
// pieces of the three cuts, as one undo step.
TEST_F(WeldCommands, GlyphCutReportsEachContour)
{
    CSeg* target = Add(NewSquare(0, 0, 30), true);
    Add(kestreltest::Polygons({ kestreltest::Square(-5, 5, 10), kestreltest::Square(10, 5, 10),
                                  kestreltest::Square(25, 25, 10) })
            .release(),
        true);
    Settle();
    Geos geos;
    GEOSGeometry* whole = geos.Keep(GEOSGeom_clone_r(*geos, geos.Of(target)));
    StatusTexts status;
    ASSERT_TRUE(Run(ID_GLYPH_CUT));
    EXPECT_EQ(status.texts,
        std::vector<std::string>(
            { "轮廓切割运算中... 1/3", "轮廓切割运算中... 2/3", "轮廓切割运算中... 3/3" }));
    ASSERT_EQ(document.GetSegArray().GetSize(), 1);
    // 5 x 10, 10 x 10 and 5 x 5 inside the contours, and what is left around them.
    EXPECT_LT(geos.Mismatch(geos.Of(Last()), whole), 1e-6);
    EXPECT_EQ(Pieces(Last()), 4);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
}

// A later contour the library cannot take (far beyond its coordinates) keeps the pieces of the
// earlier ones.
TEST_F(WeldCommands, GlyphCutKeepsEarlierPiecesWhenALaterCutGivesNone)
{
    std::unique_ptr<CGlyphSeg> target(NewSquare(0, 0, 30));
    auto cutter = kestreltest::Polygons({ kestreltest::Square(-5, 5, 10), kestreltest::Square(10, 5, 10),
        kestreltest::Square(1e13f, 1e13f, 10) });
    Geos geos;
    const std::unique_ptr<CSeg> result(view.GlyphCut(target.get(), cutter.get(), 1));
    ASSERT_NE(result, nullptr);
    EXPECT_LT(geos.Mismatch(geos.Of(result.get()), geos.Of(target.get())), 1e-6);
    EXPECT_EQ(Pieces(result.get()), 3);
}

// Untransform of the Transform block at index 0: its child, under the envelope's matrix, goes to
// the end of the list, selected; Undo puts the Transform block back at index 0, selected, with the
// record bytes it had. Without the library nothing happens.
TEST_F(WeldCommands, UntransformAtIndexZeroAndItsUndo)
{
    CTransformDll* kept = g_TransformDll;
    g_TransformDll = nullptr;
    CreateTransformDll();
    {
        const MessageBoxCapture capture;
        ASSERT_NE(g_TransformDll->Load(QVX_KESTREL_LIBRARY), nullptr);
    }
    auto* transform = new CTransformSeg(1, std::unique_ptr<CSeg>(NewSquare(10, 20, 30)));
    transform->RebuildResult();
    // Moved since it was made: the child comes out where the block stands.
    transform->ApplyMatrix(CMatrix(1, 0, 0, 1, 20, 5));
    Add(transform, true);
    Add(NewSquare(60, 60, 5), false);
    Settle();
    const std::vector<uint8_t> before = Records(document);
    ASSERT_TRUE(Run(ID_UNTRANSFORM));
    ASSERT_EQ(document.GetSegArray().GetSize(), 2);
    EXPECT_EQ(Last()->m_kind, SEG_GLYPH);
    EXPECT_NEAR(Last()->m_box.left, 30, 0.01);
    EXPECT_NEAR(Last()->m_box.top, 25, 0.01);
    EXPECT_TRUE(Last()->m_selected);
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(document.GetSegAt(0), transform);
    EXPECT_TRUE(transform->m_selected);
    EXPECT_EQ(Records(document), before);
    // The binding not loaded: no matrix to place the child by, so the block stays. (Its record
    // is compared once the library is back: without it the block writes what it was read with.)
    CTransformDll* loaded = g_TransformDll;
    g_TransformDll = new CTransformDll;
    Settle();
    ASSERT_TRUE(Run(ID_UNTRANSFORM));
    EXPECT_EQ(document.GetSegAt(0), transform);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 0);
    delete g_TransformDll;
    g_TransformDll = loaded;
    EXPECT_EQ(Records(document), before);
    Clear();
    DestroyTransformDll();
    g_TransformDll = kept;
}

// UnRotate turns a turned block back in one undo step, which gives the bytes back.
TEST_F(WeldCommands, UnRotateIsOneUndoStep)
{
    CGlyphSeg* glyph = NewSquare(10, 10, 20);
    glyph->ApplyMatrix(CMatrix(0.8660254f, 0.5f, -0.5f, 0.8660254f, 0, 0));
    Add(glyph, true);
    Settle();
    const std::vector<uint8_t> before = Records(document);
    ASSERT_TRUE(Run(ID_UNROTATE));
    EXPECT_NE(Records(document), before);
    EXPECT_NEAR(glyph->m_box.right - glyph->m_box.left, 20, 0.01);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(Records(document), before);
}

// The self weld replaces each cached character outline by its weld with itself (two overlapping
// squares become their union) and leaves characters without one, and the document's records,
// as they were.
TEST_F(WeldCommands, SelfWeldWeldsEachCachedOutline)
{
    auto* text = new CTextSeg;
    auto* drawn = new CCharBox('A', g_DefaultTextAttr);
    auto* undrawn = new CCharBox('B', g_DefaultTextAttr);
    text->Boxes().Add(drawn);
    text->Boxes().Add(undrawn);
    auto overlapping = std::make_unique<COutlinePath>();
    for (float at : { 0.0f, 5.0f }) {
        for (int k = 0; k < 4; ++k)
            overlapping->AddPoint(
                at + (k == 1 || k == 2 ? 10 : 0), at + (k >= 2 ? 10 : 0), k == 0 ? OF_MOVE : OF_ONCURVE);
        overlapping->AddPoint(at, at, OF_CLOSE_POINT);
    }
    overlapping->AddEnd();
    drawn->ReplaceCachedOutline(std::move(overlapping));
    Add(text, true);
    Settle();
    const std::vector<uint8_t> before = Records(document);
    ASSERT_TRUE(Enabled(ID_WORD_SELF_WELD));
    ASSERT_TRUE(Run(ID_WORD_SELF_WELD));
    ASSERT_NE(drawn->GetCachedOutline(), nullptr);
    MemoryHandle record;
    const uint32_t length = drawn->GetCachedOutline()->WriteRecord(record);
    ASSERT_GT(length, 0u);
    MemoryLock lock(record.get());
    const std::unique_ptr<CSeg> welded = CSeg::CreateFromRecord(lock.Data(), length);
    Geos geos;
    EXPECT_NEAR(geos.Area(geos.Of(welded.get())), 175, 1e-6);
    EXPECT_EQ(Pieces(welded.get()), 1);
    EXPECT_EQ(undrawn->GetCachedOutline(), nullptr);
    EXPECT_EQ(Records(document), before);
}
