/*
 * Tests groups of blocks: reading and writing their nested records, keeping the box, sorting,
 * dissolving, transforming and converting children to outlines. Small helpers build lines and bare
 * boxes, which go to a group through AddChild and are not deleted by the tests themselves. Much of
 * the checking follows one question: whether a transform sits in the group's matrix or has been
 * pushed down into the children. Some tests change shared state, namely the record reader table,
 * the transform library and the memory handle table, and they undo it or count what is left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "SegListFixtures.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/LineSeg.h"
#include "model/ReadFailures.h"
#include "model/TransformDll.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/HandleTable.h"

using namespace seglist;

namespace {

// The box is ordered by min and max, so the ends may be given in either direction.
LineLayout Line(float x1, float y1, float x2, float y2, uint32_t color = 0)
{
    LineLayout s;
    s.start = { x1, y1 };
    s.end = { x2, y2 };
    s.box = CFloatRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    s.color = color;
    return s;
}

// The box is derived from the ends, so it has to be recalculated once both are set; a group takes
// its own box from it.
CLineSeg* NewLine(float x1, float y1, float x2, float y2)
{
    auto* line = new CLineSeg;
    line->m_start = { x1, y1 };
    line->m_end = { x2, y2 };
    line->RecalcBox();
    return line;
}

// A block of a given box that writes no record.
CSeg* NewBox(float left, float top, float right, float bottom)
{
    auto* seg = new CSeg;
    seg->m_box = CFloatRect(left, top, right, bottom);
    return seg;
}

// Copies the pointers in list order, so tests can compare both identity and order.
std::vector<CSeg*> Children(const CGroupSeg& group)
{
    return std::vector<CSeg*>(group.m_children.begin(), group.m_children.end());
}

// Accepts null, so a failed read and a block of another kind both come out as nullptr.
CGroupSeg* AsGroup(CSeg* seg)
{
    return seg && seg->m_kind == SEG_GROUP ? static_cast<CGroupSeg*>(seg) : nullptr;
}

// Adds nothing to the base services; HitTest just needs a view to be passed.
class PixelView : public CDesignViewServices { };

// The stand-in library's transform: the group record it gets, moved right by 100 units.
uint32_t g_seenLength = 0;
CFloatRect g_seenTarget;
// Notes what it was asked, rebuilds the block from the record behind the handle, moves it and
// returns a handle to a newly written record. A result of 0 means no result. It leaves the input
// handle in the table, so releasing both blocks falls to the caller.
uint32_t MovingTransform(uint32_t transform, const TransformRequest* request)
{
    if (transform != 77)
        return 0;
    g_seenLength = request->length;
    g_seenTarget
        = CFloatRect(request->targetLeft, request->targetTop, request->targetRight, request->targetBottom);
    const MovableMemory* input = GlobalMemoryHandles().Get(request->record);
    if (!input)
        return 0;
    std::unique_ptr<CSeg> seg = CSeg::CreateFromRecord(input->Data(), input->Size());
    if (!seg)
        return 0;
    seg->Offset(100, 0);
    MemoryHandle out;
    seg->WriteRecord(out);
    return GlobalMemoryHandles().Add(std::move(out));
}

// Stands for a library call that fails, to test that the input block is still released then.
uint32_t NoResultTransform(uint32_t, const TransformRequest*)
{
    return 0;
}

} // namespace

// Children lie at x 10 to 70 and y 20 to 80; the matrix adds (5, 3), which gives the stored box
// 15, 23, 75, 83.
TEST(GroupSeg, HandMadeRecordReadsWritesBackIdenticalClonesEqualAndDraws)
{
    GroupLayout layout;
    layout.flags = 0x0004;
    layout.box = CFloatRect(15, 23, 75, 83); // the children's boxes through the matrix
    const float translate[9] = { 1, 0, 0, 0, 1, 0, 5, 3, 1 };
    std::copy(translate, translate + 9, layout.matrix);
    const std::vector<uint8_t> children = Buffer(
        { LineRecord(Line(10, 20, 70, 20, 0x00C00000)), LineRecord(Line(20, 40, 20, 80, 0x000000C0)) });
    const std::vector<uint8_t> bytes = GroupRecord(children, layout);
    // 60 bytes of group head, 6 around the child list (a tag, a 4-byte size and an end byte), two
    // line records of 49 and the group's end byte.
    ASSERT_EQ(bytes.size(), 60u + 6 + 98 + 1);

    std::unique_ptr<CSeg> seg = Read(bytes);
    CGroupSeg* group = AsGroup(seg.get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetChildCount(), 2);
    EXPECT_EQ(group->GetChild(0)->m_kind, SEG_LINE);
    // An index past the last child gives nullptr.
    EXPECT_EQ(group->GetChild(2), nullptr);
    EXPECT_EQ(group->m_stateFlags, 0x0004);
    EXPECT_EQ(group->m_box, CFloatRect(15, 23, 75, 83));
    EXPECT_EQ(group->m_matrix.m31, 5.0f);

    std::vector<uint8_t> after;
    EXPECT_EQ(Written(*group, &after), bytes);
    // The byte after the record in the written block, kept apart from the record itself.
    EXPECT_EQ(after, std::vector<uint8_t> { 0xFF });
    std::unique_ptr<CSeg> clone = group->Clone();
    ASSERT_NE(AsGroup(clone.get()), nullptr);
    EXPECT_EQ(Written(*clone), bytes);

    Bitmap page(100, 100);
    DeviceContext dc(page);
    group->Draw(dc, nullptr, nullptr);
    EXPECT_EQ(page.Pixel(45, 23), 0x00C00000u); // the first line, moved by the group matrix
    EXPECT_EQ(page.Pixel(25, 60), 0x000000C0u); // the second one
    EXPECT_EQ(page.Pixel(45, 20), 0xFFFFFFu); // where the first line lies unmoved
    EXPECT_EQ(page.Pixel(50, 60), 0xFFFFFFu);

    PixelView view;
    // The first line is drawn at y = 23, so this point misses it by one unit and still counts as a
    // hit.
    EXPECT_TRUE(group->HitTest(&view, 45, 24));
    EXPECT_FALSE(group->HitTest(&view, 50, 60)); // inside the box, near no child
}

// One child stands for the group, and stays where the group put it.
TEST(GroupSeg, RecordOfOneChildGivesTheChildWhereTheGroupPutIt)
{
    GroupLayout layout;
    const float translate[9] = { 1, 0, 0, 0, 1, 0, 5, 3, 1 };
    std::copy(translate, translate + 9, layout.matrix);
    std::unique_ptr<CSeg> seg = Read(GroupRecord(Buffer({ LineRecord(Line(10, 20, 70, 20)) }), layout));
    ASSERT_NE(seg, nullptr);
    ASSERT_EQ(seg->m_kind, SEG_LINE);
    auto* line = static_cast<CLineSeg*>(seg.get());
    // The group is gone, so its matrix has to end up in the child: 10 + 5 = 15 and 20 + 3 = 23.
    EXPECT_EQ(line->MappedStart().x, 15.0f);
    EXPECT_EQ(line->MappedStart().y, 23.0f);
    EXPECT_EQ(line->m_box, CFloatRect(15, 23, 75, 23));
}

TEST(GroupSeg, DamagedRecordsAreRefusedQuietly)
{
    // Has to exist before the reads, so that any message they raise lands here.
    CReadFailureCollector capture;
    const std::vector<uint8_t> two = Buffer({ LineRecord(), LineRecord() });
    std::vector<uint8_t> wrongCount = GroupRecord(two);
    // Offset 61 is the child list's size, just after the 60-byte head and the list's tag. One too
    // few no longer matches the list.
    StoreU32(wrongCount.data() + 61, static_cast<uint32_t>(two.size() - 1));
    std::vector<uint8_t> unknownChild = GroupRecord(Buffer({ LineRecord(), LineRecord() }));
    // Skips the head (60), the list's tag and size (5) and the first line (49), and so hits the
    // kind byte of the second child.
    unknownChild[60 + 5 + 49] = 'Z';
    std::vector<uint8_t> noEndByte = GroupRecord(two);
    noEndByte.back() = 0;
    // A well-formed list with nothing in it: a group must have a child to be read.
    std::vector<uint8_t> noChildren = GroupRecord(Buffer({}));
    for (const std::vector<uint8_t>* bytes : { &wrongCount, &unknownChild, &noEndByte, &noChildren })
        EXPECT_EQ(Read(*bytes), nullptr);
    // The list reader that meets the refused group tells the user once.
    EXPECT_TRUE(capture.Failures().empty());
}

// A block list holding groups nested depth deep around the core buffer, written from the outside
// in; every group has the given layout's matrix.
std::vector<uint8_t> NestedGroups(int depth,
    const std::vector<uint8_t>& core = Buffer({ LineRecord(), LineRecord() }), const GroupLayout& layout = {})
{
    // Written in loops, not by nesting GroupRecord calls, so a depth of 8000 costs no recursion
    // here. Heads go out from the outermost group inwards, then the core, then the closing bytes.
    ByteWriter w;
    for (int k = depth; k >= 1; --k) {
        // Each level adds 67 bytes: 5 for the list's tag and size, 60 for the group head and 2
        // closing bytes. Two lines make a core of 104, so the list at k = 1 is 171 long and its
        // group record 171 - 6 = 165, which is 60 + 104 + 1.
        const auto buffer = static_cast<uint32_t>(core.size() + 67 * static_cast<size_t>(k));
        w.U8(2);
        w.U32(buffer);
        w.U8(')');
        w.U32(buffer - 6);
        w.U8(129);
        w.U16(0);
        for (int i = 0; i < 4; ++i)
            w.F32(0);
        for (float v : layout.matrix)
            w.F32(v);
    }
    w.Append(core);
    for (int k = 1; k <= depth; ++k) {
        // Closes the group first, then the list that holds it.
        w.U8(0xF1);
        w.U8(0xFE);
    }
    return w.Take();
}

TEST(GroupSeg, NestingDeeperThanTheBoundIsDamage)
{
    // The bound itself must still be read and one more must not. 8000 is a depth far beyond it.
    for (int depth : { 1, kMaxGroupNesting, kMaxGroupNesting + 1, 8000 }) {
        SCOPED_TRACE(depth);
        const std::vector<uint8_t> bytes = NestedGroups(depth);
        CReadFailureCollector capture;
        SegBufferStatus status;
        std::unique_ptr<CSegArray> list = CSegArray::ReadFromMemory(bytes.data(), bytes.size(), &status);
        const bool allowed = depth <= kMaxGroupNesting;
        EXPECT_EQ(status.complete, allowed);
        EXPECT_EQ(list != nullptr, allowed);
        // One message for the whole list, however deep the refused nesting goes.
        ASSERT_EQ(capture.Failures().size(), allowed ? 0u : 1u);
        if (!allowed)
            EXPECT_EQ(capture.Failures()[0].text, kSegBufferDamagedText);
    }
}

// A block of a test kind ('~', 8 bytes) that counts the matrices applied to it.
class MatrixCountingSeg : public CSeg {
public:
    // Ignores the bytes; a fresh block starts its count at 0.
    static std::unique_ptr<CSeg> FromRecord(const uint8_t*, size_t)
    {
        return std::make_unique<MatrixCountingSeg>();
    }
    void ApplyMatrix(const CMatrix& matrix) override
    {
        ++applied;
        // Accumulates, so the final matrix shows the sum of the shifts while the counter shows how
        // many calls brought them.
        m_matrix *= matrix;
    }
    int applied = 0;
};

TEST(GroupSeg, AChainOfOneChildGroupsMovesItsChildOnce)
{
    // The reader table is shared, so the test kind is registered for this one read and taken out
    // again before the first assertion could end the test.
    CSeg::RegisterRecordReader('~', &MatrixCountingSeg::FromRecord);
    const std::vector<uint8_t> core = Buffer({ { '~', 8, 0, 0, 0, 0, 0, 0 } });
    GroupLayout shift;
    // Elements 6 and 7 are the translation, m31 and m32.
    shift.matrix[6] = 1;
    shift.matrix[7] = 2;
    // As deep as the bound allows, so the list is still accepted.
    const std::vector<uint8_t> bytes = NestedGroups(kMaxGroupNesting, core, shift);
    std::unique_ptr<CSegArray> list = CSegArray::ReadFromMemory(bytes.data(), bytes.size());
    CSeg::RegisterRecordReader('~', nullptr);
    ASSERT_TRUE(list);
    // Each one-child group gives way to its child, so the chain leaves a single block.
    ASSERT_EQ(list->GetSize(), 1);
    const auto* seg = dynamic_cast<const MatrixCountingSeg*>(list->GetAt(0));
    ASSERT_TRUE(seg);
    // Every level's shift, applied in one pass rather than one pass per level.
    EXPECT_EQ(seg->applied, 1);
    EXPECT_EQ(seg->m_matrix.m31, kMaxGroupNesting * 1.0f);
    EXPECT_EQ(seg->m_matrix.m32, kMaxGroupNesting * 2.0f);

    // Groups of two children on the way take their matrices as they always did.
    const std::vector<uint8_t> twoLines
        = NestedGroups(3, Buffer({ GroupRecord(Buffer({ LineRecord(), LineRecord() }), shift) }), shift);
    std::unique_ptr<CSegArray> plain = CSegArray::ReadFromMemory(twoLines.data(), twoLines.size());
    ASSERT_TRUE(plain);
    const auto* line = dynamic_cast<const CLineSeg*>(static_cast<CGroupSeg*>(plain->GetAt(0))->GetChild(0));
    ASSERT_TRUE(line);
    // Four shifts of (1, 2) reach the line, three from outside and one from its own group: 10 + 4
    // and 20 + 8.
    EXPECT_EQ(line->MappedStart().x, 10 + 4.0f);
    EXPECT_EQ(line->MappedStart().y, 20 + 8.0f);
}

// Both cases must return 0 and leave the handle empty: no children, and a child that itself writes
// no record.
TEST(GroupSeg, GroupWithoutRecordsWritesNone)
{
    CGroupSeg empty;
    MemoryHandle mem;
    EXPECT_EQ(empty.WriteRecord(mem), 0u);
    EXPECT_EQ(mem, nullptr);
    CGroupSeg silent;
    silent.AddChild(NewBox(0, 0, 1, 1));
    EXPECT_EQ(silent.WriteRecord(mem), 0u);
    EXPECT_EQ(mem, nullptr);
}

// A null child is ignored. The first child's box replaces the group's, since widening the initial
// box could pull in a corner no child has; the second then widens it to left 10, top -5, right
// 120, bottom 20.
TEST(GroupSeg, AddChildSetsThenWidensTheBox)
{
    CGroupSeg group;
    group.AddChild(static_cast<CSeg*>(nullptr));
    EXPECT_EQ(group.GetChildCount(), 0);
    group.AddChild(NewBox(10, 10, 20, 20));
    EXPECT_EQ(group.m_box, CFloatRect(10, 10, 20, 20));
    group.AddChild(NewBox(100, -5, 120, 15));
    EXPECT_EQ(group.m_box, CFloatRect(10, -5, 120, 20));
}

// Left edges 5, 1, 3 and top edges 3, 9, 1 call for different orders, so a sort by the wrong edge
// fails.
TEST(GroupSeg, SortsByLeftAndTopEdges)
{
    CGroupSeg group;
    CSeg* five = NewBox(5, 3, 6, 4);
    CSeg* one = NewBox(1, 9, 2, 10);
    CSeg* three = NewBox(3, 1, 4, 2);
    group.AddChild(five);
    group.AddChild(one);
    group.AddChild(three);
    group.SortChildrenByLeft();
    EXPECT_EQ(Children(group), (std::vector<CSeg*> { one, three, five }));
    group.SortChildrenByTop();
    EXPECT_EQ(Children(group), (std::vector<CSeg*> { three, five, one }));

    // Equal edges: not stable; the first of the maxima goes last.
    CGroupSeg ties;
    CSeg* a = NewBox(2, 0, 3, 1);
    CSeg* b = NewBox(2, 0, 3, 1);
    CSeg* c = NewBox(1, 0, 3, 1);
    ties.AddChild(a);
    ties.AddChild(b);
    ties.AddChild(c);
    ties.SortChildrenByLeft();
    // The first greatest edge is a, which changes places with c, giving c, b, a; b then stays put.
    // A stable sort would give c, a, b.
    EXPECT_EQ(Children(ties), (std::vector<CSeg*> { c, b, a }));
}

// The order the selection of the first greatest edge gives, swap by swap: what the sort must
// keep for equal edges (a cut job of letters in rows is full of them).
std::vector<CSeg*> SelectionOrder(std::vector<CSeg*> list, bool top)
{
    auto edge = [&](int i) { return top ? list[size_t(i)]->m_box.top : list[size_t(i)]->m_box.left; };
    for (int last = int(list.size()) - 1; last >= 1; --last) {
        int best = 0;
        for (int i = 1; i <= last; ++i)
            if (edge(i) > edge(best))
                best = i;
        std::swap(list[size_t(best)], list[size_t(last)]);
    }
    return list;
}

TEST(GroupSeg, SortKeepsTheSelectionOrderOfEqualEdgesOnRandomLists)
{
    // A fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(20261218);
    // Few distinct edges, so that most children tie; 0 and -0 are equal edges too.
    const float edges[] = { 0.0f, -0.0f, 1.5f, 1.5f, 7.0f, -3.0f, 250.0f };
    for (int round = 0; round < 300; ++round) {
        // From 0 to 299 children, so empty and one-child groups can come up too.
        const int n = int(random() % 300);
        const bool top = round % 2 == 0;
        CGroupSeg group;
        std::vector<CSeg*> added;
        for (int i = 0; i < n; ++i) {
            const float e = edges[random() % std::size(edges)];
            // The edge not sorted by gets the running number i, so sorting by the wrong edge would
            // show.
            added.push_back(
                top ? NewBox(float(i), e, float(i) + 1, e + 1) : NewBox(e, float(i), e + 1, float(i) + 1));
            group.AddChild(added.back());
        }
        const std::vector<CSeg*> expected = SelectionOrder(added, top);
        if (top)
            group.SortChildrenByTop();
        else
            group.SortChildrenByLeft();
        ASSERT_EQ(Children(group), expected) << "round " << round << ", " << n << " children";
    }
    // An edge that is not a number takes the place the selection gives it.
    CGroupSeg odd;
    // Comparisons with NaN are false, so it is never chosen over another edge, but it is kept as
    // best when it comes first. Here the swaps end in NaN, 1, the second 2, the first 2.
    std::vector<CSeg*> added
        = { NewBox(2, 0, 3, 1), NewBox(std::nanf(""), 0, 1, 1), NewBox(1, 0, 2, 1), NewBox(2, 0, 3, 1) };
    for (CSeg* seg : added)
        odd.AddChild(seg);
    odd.SortChildrenByLeft();
    EXPECT_EQ(Children(odd), SelectionOrder(added, false));
}

TEST(GroupSeg, DissolvesNestedGroupsKeepingTheirPlaces)
{
    CSeg* a = NewLine(0, 0, 1, 0);
    CSeg* b = NewLine(0, 1, 1, 1);
    CLineSeg* c = NewLine(0, 2, 1, 2);
    CSeg* d = NewLine(0, 3, 1, 3);
    CSeg* e = NewLine(0, 4, 1, 4);
    auto* inner = new CGroupSeg;
    inner->AddChild(c);
    inner->AddChild(d);
    inner->m_matrix = CMatrix(1, 0, 0, 1, 10, 0); // the inner group moves C and D right
    auto* middle = new CGroupSeg;
    middle->AddChild(b);
    middle->AddChild(inner);
    middle->m_matrix = CMatrix(1, 0, 0, 1, 0, 100); // and the middle one moves B, C, D down
    CGroupSeg outer;
    outer.AddChild(a);
    outer.AddChild(middle);
    outer.AddChild(e);

    // Plain children close up in their old order, and the children of a dissolved group go to the
    // end: a, e, b, inner, and then a, e, b, c, d.
    outer.DissolveSubgroups();
    EXPECT_EQ(Children(outer), (std::vector<CSeg*> { a, e, b, c, d }));
    // c starts at (0, 2); the inner matrix adds 10 to x and the middle one 100 to y.
    EXPECT_EQ(c->MappedStart().x, 10.0f);
    EXPECT_EQ(c->MappedStart().y, 102.0f);
    EXPECT_EQ(static_cast<CLineSeg*>(b)->MappedStart().y, 101.0f);
    EXPECT_EQ(static_cast<CLineSeg*>(a)->MappedStart().y, 0.0f);
}

TEST(GroupSeg, ApplyMatrixPushesTheTransformIntoTheChildren)
{
    CGroupSeg group;
    CLineSeg* left = NewLine(0, 0, 10, 0);
    CLineSeg* right = NewLine(100, 50, 110, 50);
    group.AddChild(left);
    group.AddChild(right);
    EXPECT_EQ(group.m_box, CFloatRect(0, 0, 110, 50));
    group.m_matrix = CMatrix(1, 0, 0, 1, 0, 5);
    std::unique_ptr<CMatrix> rotation(MakeRotationAboutPoint(0, 0, 90));
    // The group's own matrix acts first, then the one passed in, and the group is left with
    // identity, so nothing is applied twice.
    group.ApplyMatrix(*rotation);
    EXPECT_TRUE(group.m_matrix.IsIdentity());
    // (x, y) goes to (x, y + 5), then a quarter turn: (-(y + 5), x).
    EXPECT_EQ(left->MappedEnd().x, -5.0f);
    EXPECT_EQ(left->MappedEnd().y, 10.0f);
    EXPECT_EQ(right->MappedStart().x, -55.0f);
    EXPECT_EQ(right->MappedStart().y, 100.0f);
    // Rebuilt from the moved children: left covers x -5, y 0 to 10, and right covers x -55, y 100
    // to 110.
    EXPECT_EQ(group.m_box, CFloatRect(-55, 0, -5, 110));
}

// With an identity matrix the move goes into the children. With another it goes into the group's
// translation, because a child moved by 3 under a scale of 2 would appear 6 further on.
TEST(GroupSeg, OffsetMovesChildrenOnlyWithAnIdentityMatrix)
{
    CGroupSeg group;
    group.AddChild(NewLine(0, 0, 10, 0));
    group.AddChild(NewLine(0, 10, 10, 10));
    const std::vector<uint8_t> childBefore = Written(*group.GetChild(0));
    group.Offset(3, 4);
    EXPECT_NE(Written(*group.GetChild(0)), childBefore);
    EXPECT_EQ(group.m_box, CFloatRect(3, 4, 13, 14));

    CGroupSeg scaled;
    scaled.AddChild(NewLine(0, 0, 10, 0));
    scaled.AddChild(NewLine(0, 10, 10, 10));
    scaled.m_matrix = CMatrix(2, 0, 0, 2, 0, 0);
    const std::vector<uint8_t> scaledChild = Written(*scaled.GetChild(0));
    scaled.Offset(3, 4);
    EXPECT_EQ(Written(*scaled.GetChild(0)), scaledChild);
    EXPECT_EQ(scaled.m_matrix.m31, 3.0f);
    EXPECT_EQ(scaled.m_matrix.m32, 4.0f);
}

// Children at any depth are merged into one outline, lines included, with the group matrix worked
// into the points.
TEST(GroupSeg, CollapsesIntoOneGlyphWhereTheGroupStands)
{
    auto* square = new CGlyphSeg;
    square->AddRectangle(0, 0, 10, 10);
    square->AddEnd();
    square->m_color = 0x00FF0000;
    auto* inner = new CGroupSeg;
    auto* triangle = new CGlyphSeg;
    triangle->AddPoint(20, 0, OF_MOVE);
    triangle->AddPoint(30, 0, OF_ONCURVE);
    triangle->AddPoint(20, 10, OF_CLOSE_POINT);
    triangle->AddEnd();
    inner->AddChild(triangle);
    inner->AddChild(NewLine(40, 0, 50, 0));
    CGroupSeg group;
    group.AddChild(square);
    group.AddChild(inner);
    group.AddChild(NewLine(60, 0, 70, 0));
    group.m_matrix = CMatrix(1, 0, 0, 1, 0, 100);

    std::unique_ptr<CGlyphSeg> glyph = group.ConvertToSingleGlyph(-1);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->m_color, 0x00FF0000u); // the first outline's colour
    EXPECT_TRUE(glyph->m_matrix.IsIdentity());
    int starts = 0;
    float lowest = 0;
    // Stops at the end mark as well as at Count(), so points after the mark are not read.
    for (int32_t i = 0; i < glyph->Count() && glyph->Points()[i].flag != OF_END; ++i) {
        starts += (glyph->Points()[i].flag & OF_START) ? 1 : 0;
        lowest = std::max(lowest, glyph->Points()[i].y);
    }
    EXPECT_EQ(starts, 4); // square, triangle and two lines
    // The square and the triangle reach down to y = 10, and the matrix adds 100.
    EXPECT_EQ(lowest, 110.0f);
    EXPECT_EQ(glyph->m_box, CFloatRect(0, 100, 70, 110));

    // A filter that no line passes leaves the lines out.
    CGroupSeg plain;
    plain.AddChild(NewLine(0, 0, 10, 0));
    std::unique_ptr<CGlyphSeg> none = plain.ConvertToSingleGlyph(12345);
    // A filter that passes nothing gives a glyph without points, not nullptr, unlike
    // ConvertToGlyph.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Points(), nullptr);
}

TEST(GroupSeg, ConvertToGlyphGivesOneBlockAloneAndSeveralAsAGroup)
{
    CGroupSeg one;
    one.AddChild(NewLine(0, 0, 10, 0));
    one.AddChild(NewBox(0, 0, 5, 5)); // converts to nothing
    one.m_matrix = CMatrix(1, 0, 0, 1, 0, 7);
    std::unique_ptr<CSeg> single = one.ConvertToGlyph(-1);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->m_kind, SEG_GLYPH);
    // The group's matrix has to reach the lone result, since no group remains to hold it: 0 + 7.
    EXPECT_EQ(single->m_box.top, 7.0f);

    CGroupSeg two;
    two.AddChild(NewLine(0, 0, 10, 0));
    two.AddChild(NewLine(0, 5, 10, 5));
    std::unique_ptr<CSeg> both = two.ConvertToGlyph(-1);
    ASSERT_NE(AsGroup(both.get()), nullptr);
    EXPECT_EQ(AsGroup(both.get())->GetChildCount(), 2);
    // With no child passing the filter there is neither a block nor an empty group.
    EXPECT_EQ(two.ConvertToGlyph(99), nullptr);
}

TEST(GroupSeg, BreakApartMakesOnePiecePerSubpathKeepingAnUnendedLastOne)
{
    CGlyphSeg glyph;
    glyph.AddRectangle(0, 0, 10, 10);
    glyph.AddRectangle(20, 0, 30, 10);
    glyph.AddPoint(40, 0, OF_MOVE);
    glyph.AddPoint(50, 0, OF_ONCURVE);
    glyph.AddPoint(50, 10, OF_OPEN_POINT);
    // A clipped outline ends its last piece without an end point.
    glyph.AddPoint(60, 0, OF_MOVE);
    glyph.AddPoint(70, 5, OF_ONCURVE);
    glyph.AddEnd();
    glyph.m_color = 0x00FF00;
    glyph.m_stateFlags = SEG_FLAG_FILLED;
    glyph.m_matrix = CMatrix(1, 0, 0, 1, 0, 100);

    CGroupSeg group;
    BreakGlyphApart(glyph, group);
    // Two rectangles, the open path and the last one, which has neither a close nor an open end
    // point.
    ASSERT_EQ(group.GetChildCount(), 4);
    EXPECT_TRUE(glyph.m_matrix.IsIdentity()); // committed
    for (int i = 0; i < 4; ++i) {
        auto* piece = static_cast<CGlyphSeg*>(group.GetChild(i));
        EXPECT_EQ(piece->m_kind, SEG_GLYPH);
        // The pieces are of the outline's colour and filled as it was.
        EXPECT_EQ(piece->m_color, 0x00FF00u);
        EXPECT_EQ(piece->m_stateFlags, SEG_FLAG_FILLED);
        EXPECT_EQ(piece->Points()[0].flag & OF_START, OF_START);
    }
    EXPECT_EQ(group.GetChild(1)->m_box, CFloatRect(20, 100, 30, 110));
    EXPECT_EQ(group.GetChild(3)->m_box, CFloatRect(60, 100, 70, 105));
    EXPECT_EQ(group.m_box, CFloatRect(0, 100, 70, 110));

    // The Glyph block's own operation does the same.
    CGroupSeg viaMember;
    // The first call left the glyph's matrix at identity with the shift already in its points, so
    // a second pass over the same glyph gives equal pieces instead of moving them by another 100.
    glyph.BreakApart(viaMember);
    ASSERT_EQ(viaMember.GetChildCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Written(*viaMember.GetChild(i)), Written(*group.GetChild(i))) << i;
}

TEST(GroupSeg, OutsideTransformGoesThroughTheLibraryWhenThereIsOne)
{
    CGroupSeg group;
    group.AddChild(NewLine(0, 0, 10, 0));
    group.AddChild(NewLine(0, 5, 10, 5));
    const std::vector<uint8_t> before = Written(group);
    const CFloatRect target(1, 2, 3, 4);

    // No library: no result.
    EXPECT_EQ(group.ApplyOutsideTransform(77, target), nullptr);
    CreateTransformDll();
    EXPECT_EQ(group.ApplyOutsideTransform(77, target), nullptr); // loaded nothing: no entry

    // Taken before the call, so any block left in the table afterwards raises the count.
    const size_t blocksBefore = GlobalMemoryHandles().Count();
    g_TransformDll->dllDoTransform = &MovingTransform;
    std::unique_ptr<CSeg> result = group.ApplyOutsideTransform(77, target);
    ASSERT_NE(AsGroup(result.get()), nullptr);
    EXPECT_EQ(g_seenLength, before.size());
    EXPECT_EQ(g_seenTarget, target);
    EXPECT_EQ(result->m_box, CFloatRect(100, 0, 110, 5));
    EXPECT_EQ(Written(group), before); // the group itself is not changed
    EXPECT_EQ(GlobalMemoryHandles().Count(), blocksBefore); // every block handed over was freed

    // A failed transform must release the input block too.
    g_TransformDll->dllDoTransform = &NoResultTransform;
    EXPECT_EQ(group.ApplyOutsideTransform(77, target), nullptr);
    EXPECT_EQ(GlobalMemoryHandles().Count(), blocksBefore);
    // The library object is global, so it is taken down here rather than left for later tests.
    DestroyTransformDll();
}

TEST(GroupSeg, ScaleToRectScalesTheChildrenIntoTheRectangle)
{
    CGroupSeg group;
    CLineSeg* a = NewLine(0, 0, 10, 0);
    CLineSeg* b = NewLine(0, 10, 10, 10);
    group.AddChild(a);
    group.AddChild(b);
    group.ScaleToRect(100, 100, 120, 130, 0);
    // The 10 by 10 box becomes 20 by 30, so x goes to 100 + 2x and y to 100 + 3y; line b at y = 10
    // lands at 130.
    EXPECT_EQ(group.m_box, CFloatRect(100, 100, 120, 130));
    EXPECT_EQ(a->m_box, CFloatRect(100, 100, 120, 100));
    EXPECT_EQ(b->m_box, CFloatRect(100, 130, 120, 130));
    EXPECT_EQ(b->MappedEnd().x, 120.0f);
}
