/*
 * Sends each arrange command through the CommandRouter to a real view and document, then compares
 * the block list, the boxes, the selection and the undo stack with expected values. The fixture
 * makes the view the router's only target, so a command acts on the blocks that Add put in the
 * document and selected in the tracker. Most checks compare block pointers as well as contents,
 * because the commands and Undo are expected to move the same objects about rather than copies.
 * Cases that share a document must clear the selection, the blocks and the undo steps before the
 * next one is built.
 */
#include <gtest/gtest.h>

#include <QTransform>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/LineSeg.h"
#include "model/SegArray.h"
#include "platform/CommandRouter.h"
#include "platform/InputState.h"
#include "resources/CommandIds.h"

namespace {

// The block comes back as a bare pointer that nothing owns until a document or a group takes it.
CGlyphSeg* NewSquare(const CFloatRect& r)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(r.left, r.top, r.right, r.bottom);
    // The end closes this contour only: NewTurnedPair adds another rectangle to the same glyph and
    // ends again.
    glyph->AddEnd();
    return glyph;
}

// The line runs from the top left to the bottom right corner, so its box equals r as long as r has
// left <= right and top <= bottom.
CLineSeg* NewLine(const CFloatRect& r)
{
    auto* line = new CLineSeg;
    line->m_start = { r.left, r.top };
    line->m_end = { r.right, r.bottom };
    // The end points are written straight into the fields, so the box has to be worked out
    // afterwards; the cases compare m_box.
    line->RecalcBox();
    return line;
}

// The 30-degree turn about (50, 50) of the rotated group and glyph below.
const QTransform kTurn = QTransform().translate(50, 50).rotate(30).translate(-50, -50);

// Passes the six affine values in the order m11, m12, m21, m22, dx, dy. The projective part is
// dropped, which loses nothing for a plain turn like kTurn.
CMatrix MatrixOf(const QTransform& t)
{
    return CMatrix(static_cast<float>(t.m11()), static_cast<float>(t.m12()), static_cast<float>(t.m21()),
        static_cast<float>(t.m22()), static_cast<float>(t.dx()), static_cast<float>(t.dy()));
}

// Gives the upright box around the turned rectangle, which is larger than r. For (20, 20, 40, 40)
// the centre (30, 30) goes to about (42.68, 22.68) and the side grows from 20 to 20 * (cos 30 +
// sin 30) = 27.32, so the box is about (29.02, 9.02, 56.34, 36.34).
CFloatRect Turned(const CFloatRect& r)
{
    const QRectF q = kTurn.mapRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
    return CFloatRect(static_cast<float>(q.left()), static_cast<float>(q.top()),
        static_cast<float>(q.right()), static_cast<float>(q.bottom()));
}

// The smallest box that holds both, the expected result where several outlines become one block.
CFloatRect Union(const CFloatRect& a, const CFloatRect& b)
{
    return CFloatRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom));
}

// A group turned by kTurn holding two squares.
CGroupSeg* NewTurnedGroup()
{
    auto* group = new CGroupSeg;
    // The turn lies in the group's matrix alone and the squares are given unturned, so the ungroup
    // case passes only if the command carries the matrix over to the blocks it leaves.
    group->m_matrix = MatrixOf(kTurn);
    group->AddChild(NewSquare(CFloatRect(20, 20, 40, 40)));
    group->AddChild(NewSquare(CFloatRect(60, 30, 80, 50)));
    return group;
}

// A glyph of two contours, its matrix pending.
CGlyphSeg* NewTurnedPair()
{
    CGlyphSeg* glyph = NewSquare(CFloatRect(20, 20, 40, 40));
    glyph->AddRectangle(60, 30, 80, 50);
    glyph->AddEnd();
    glyph->ApplyMatrix(MatrixOf(kTurn));
    return glyph;
}

// A group that tells when it goes.
class WatchedGroup : public CGroupSeg {
public:
    explicit WatchedGroup(bool* deleted)
        : m_deleted(deleted)
    {
    }
    // Writes through the pointer when the group goes, so the flag must outlive the group.
    ~WatchedGroup() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

// The blocks as record bytes. Comparing them before a command and after Undo also catches changes
// in recorded data that the order and the boxes don't show.
std::vector<uint8_t> Records(CQUORVINXDoc& document)
{
    std::vector<uint8_t> bytes;
    document.GetSegArray().AppendToBuffer(bytes);
    return bytes;
}

// One block of a case's document: its label, how it is made and whether it is selected.
struct Block {
    // Must be unique within a case, since the check takes the first block with a matching label,
    // and must not be '#' or ')', which the order string uses for new blocks.
    char label;
    // A function rather than a pointer, so that the table can be built and copied without making
    // blocks; each case makes its own when it runs.
    std::function<CSeg*()> make;
    bool selected;
};

Block Sq(char label, CFloatRect r, bool selected = false)
{
    // The rectangle is captured by value because the lambda runs long after the parameter is gone.
    return { label, [r] { return NewSquare(r); }, selected };
}
Block Ln(char label, CFloatRect r, bool selected = false)
{
    return { label, [r] { return NewLine(r); }, selected };
}

// A design view of a new document, on the route.
class ArrangeCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetKeyStates();
        document.OnNewDocument();
        view.show();
        view.resize(400, 400);
        view.OnInitialUpdate();
        // The earlier provider is kept so TearDown can put it back; the lambda holds this and must
        // not stay installed once the fixture is gone.
        m_previousRoute = CommandRouter::Instance().SetRouteProvider(
            [this] { return std::vector<CCmdTarget*> { &view }; });
        CommandRouter::Instance().RunPosted();
    }
    void TearDown() override { CommandRouter::Instance().SetRouteProvider(m_previousRoute); }

    // Adds the block before selecting it and returns it, so a test can recognise it later by its
    // address. Blocks lie in the list in the order they were added.
    CSeg* Add(CSeg* seg, bool selected)
    {
        document.AddSeg(seg);
        if (selected)
            view.m_segTracker.SelectSeg(seg);
        return seg;
    }

    CQUORVINXDoc document;
    // Declared after the document it points to, so it is built later and destroyed first.
    CQUORVINXView view { &document };
    CommandRouter::RouteProvider m_previousRoute;
};

// The tolerance takes up the rounding of turned coordinates, which pass through both double and
// float.
void ExpectBox(const CFloatRect& actual, const CFloatRect& expected, const std::string& where)
{
    EXPECT_NEAR(actual.left, expected.left, 0.01) << where;
    EXPECT_NEAR(actual.top, expected.top, 0.01) << where;
    EXPECT_NEAR(actual.right, expected.right, 0.01) << where;
    EXPECT_NEAR(actual.bottom, expected.bottom, 0.01) << where;
}

} // namespace

// Each command on a small document: the order afterwards (a label for a block that was there
// before, '#' for a new Glyph block, ')' for a new Group block), each block's box and selection,
// and one undo step that gives the document's record bytes back.
TEST_F(ArrangeCommandsTest, CommandsGiveTheOrderAndBoxesAndUndoRestoresTheBytes)
{
    // The boxes differ in width or height (20 x 20, 40 x 10, 20 x 15, and 50 x 25 for the line),
    // so aligning one edge gives other numbers than aligning the opposite edge or the centres.
    const CFloatRect a(10, 10, 30, 30);
    const CFloatRect b(50, 60, 90, 70);
    const CFloatRect c(0, 80, 20, 95);
    const CFloatRect line(0, 0, 50, 25);
    struct Case {
        const char* name;
        int command;
        std::vector<Block> blocks;
        std::string order;
        // One box for each character of order, in the same sequence; the check indexes them
        // together without testing the length.
        std::vector<CFloatRect> boxes;
        std::string selected; // '1' for each selected block afterwards
        // Zero means the command is enabled but must leave the document as it was.
        int steps; // undo steps made
    };
    std::vector<Block> ten;
    for (int i = 0; i < 10; ++i) {
        const float x = 10.0f * i;
        // Selects B, E and G, whose squares span 10 to 15, 40 to 45 and 60 to 65, hence the
        // group's box of 10 to 65 both ways.
        ten.push_back(
            Sq(static_cast<char>('A' + i), CFloatRect(x, x, x + 5, x + 5), i == 1 || i == 4 || i == 6));
    }
    const auto tenBox = [](int i) {
        const float x = 10.0f * i;
        return CFloatRect(x, x, x + 5, x + 5);
    };
    // Align left with A at 10 to 30 takes B from 50 to 90 to 10 to 50; centring on A's middle, 20,
    // puts the 40 wide B at 0 to 40. Converting to glyph always joins the selection into one Glyph
    // block, while converting to glyphs gives a group for two blocks and a lone Glyph block for
    // one. Combine joins Glyph blocks only: the selected line stays as it is and loses its
    // selection.
    const Case cases[] = {
        // Three of ten grouped: the group goes last, the others keep their order.
        { "group", ID_GROUP, ten, "ACDFHIJ)",
            { tenBox(0), tenBox(2), tenBox(3), tenBox(5), tenBox(7), tenBox(8), tenBox(9),
                CFloatRect(10, 10, 65, 65) },
            "00000001", 1 },
        { "group of one does nothing", ID_GROUP, { Sq('A', a, true), Sq('B', b) }, "AB", { a, b }, "10", 0 },
        { "ungroup of a turned group", ID_UNGROUP, { Sq('A', a), { 'G', NewTurnedGroup, true }, Sq('B', b) },
            "AB##", { a, b, Turned(CFloatRect(20, 20, 40, 40)), Turned(CFloatRect(60, 30, 80, 50)) }, "0011",
            1 },
        { "convert to glyph", ID_CONVERT_TO_GLYPH, { Ln('A', line, true), Sq('B', b), Sq('C', c, true) },
            "B#", { b, CFloatRect(0, 0, 50, 95) }, "01", 1 },
        { "convert to glyphs", ID_CONVERT_TO_GLYPHS, { Ln('A', line, true), Sq('B', b), Sq('C', c, true) },
            "B)", { b, CFloatRect(0, 0, 50, 95) }, "01", 1 },
        { "convert one to glyphs", ID_CONVERT_TO_GLYPHS, { Ln('A', line, true), Sq('B', b) }, "B#",
            { b, line }, "01", 1 },
        { "combine needs two glyphs", ID_COMBINE, { Sq('A', a, true), Ln('B', line, true) }, "AB",
            { a, line }, "11", 0 },
        { "combine", ID_COMBINE, { Sq('A', a, true), Ln('B', line, true), Sq('C', c, true) }, "B#",
            { line, CFloatRect(0, 10, 30, 95) }, "01", 1 },
        // The turned glyph comes back from Undo with its matrix still pending.
        { "combine a turned glyph", ID_COMBINE, { { 'A', NewTurnedPair, true }, Sq('B', b, true) }, "#",
            { Union(Union(Turned(CFloatRect(20, 20, 40, 40)), Turned(CFloatRect(60, 30, 80, 50))), b) }, "1",
            1 },
        { "separate", ID_SEPARATE, { { 'A', NewTurnedPair, true }, Sq('B', b) }, "B##",
            { b, Turned(CFloatRect(20, 20, 40, 40)), Turned(CFloatRect(60, 30, 80, 50)) }, "011", 1 },
        { "to back", ID_ORDER_BACK, { Sq('A', a, true), Sq('B', b), Sq('C', c) }, "BCA", { b, c, a }, "001",
            1 },
        // Selected blocks keep their order among themselves at the back.
        { "to back, last selected", ID_ORDER_BACK, { Sq('A', a, true), Sq('B', b), Sq('C', c, true) }, "BAC",
            { b, a, c }, "011", 1 },
        { "to back, all selected", ID_ORDER_BACK, { Sq('A', a, true), Sq('B', b, true), Sq('C', c, true) },
            "ABC", { a, b, c }, "111", 1 },
        { "to previous", ID_ORDER_PREV, { Sq('A', a), Sq('B', b, true), Sq('C', c) }, "BAC", { b, a, c },
            "100", 1 },
        // The front-most selected block (A) stays; B and the line meet it; C is not selected.
        { "align left", ID_ALIGN_LEFT,
            { Sq('C', c), Sq('A', a, true), Sq('B', b, true), Ln('L', line, true) }, "CABL",
            { c, a, CFloatRect(10, 60, 50, 70), CFloatRect(10, 0, 60, 25) }, "0111", 1 },
        { "align right", ID_ALIGN_RIGHT, { Sq('A', a, true), Sq('B', b, true) }, "AB",
            { a, CFloatRect(-10, 60, 30, 70) }, "11", 1 },
        { "align top", ID_ALIGN_TOP, { Sq('A', a, true), Sq('B', b, true) }, "AB",
            { a, CFloatRect(50, 10, 90, 20) }, "11", 1 },
        { "align bottom", ID_ALIGN_BOTTOM, { Sq('A', a, true), Sq('B', b, true) }, "AB",
            { a, CFloatRect(50, 20, 90, 30) }, "11", 1 },
        { "align horizontal centre", ID_ALIGN_HORZ_CENTER, { Sq('A', a, true), Sq('B', b, true) }, "AB",
            { a, CFloatRect(0, 60, 40, 70) }, "11", 1 },
        { "align vertical centre", ID_ALIGN_VERT_CENTER, { Sq('A', a, true), Sq('B', b, true) }, "AB",
            { a, CFloatRect(50, 15, 90, 25) }, "11", 1 },
        { "align centre", ID_ALIGN_CENTER, { Sq('A', a, true), Sq('B', b, true) }, "AB",
            { a, CFloatRect(0, 15, 40, 25) }, "11", 1 },
        // Widths 10, 20 and 10 across 0 to 100: gaps of 30, whatever the list order.
        { "horizontal evenly space", ID_HORZ_EVENLY_SPACE,
            { Sq('Z', CFloatRect(90, 0, 100, 10), true), Sq('X', CFloatRect(0, 5, 10, 15), true),
                Sq('Y', CFloatRect(20, 0, 40, 10), true) },
            "ZXY", { CFloatRect(90, 0, 100, 10), CFloatRect(0, 5, 10, 15), CFloatRect(40, 0, 60, 10) }, "111",
            1 },
        { "vertical evenly space", ID_VERT_EVENLY_SPACE,
            { Sq('Z', CFloatRect(0, 90, 10, 100), true), Sq('X', CFloatRect(5, 0, 15, 10), true),
                Sq('Y', CFloatRect(0, 20, 10, 40), true) },
            "ZXY", { CFloatRect(0, 90, 10, 100), CFloatRect(5, 0, 15, 10), CFloatRect(0, 40, 10, 60) }, "111",
            1 },
        { "evenly space needs three", ID_HORZ_EVENLY_SPACE, { Sq('A', a, true), Sq('B', b, true) }, "AB",
            { a, b }, "11", 0 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The selection goes first, while the blocks it refers to still exist.
        view.m_segTracker.DeselectAll(nullptr, true);
        document.GetSegArray().DeleteAll();
        // Emptied here so that the step count below is the command's own; adding the blocks makes
        // no step.
        view.GetUndoStack().RemoveAll();
        std::vector<CSeg*> before;
        for (const Block& block : k.blocks)
            before.push_back(Add(block.make(), block.selected));
        const std::vector<uint8_t> bytes = Records(document);

        // Cases that make no step go through this too: grouping a single block is enabled and
        // simply has no effect.
        ASSERT_TRUE(CommandRouter::Instance().Update(k.command).m_bEnabled);
        ASSERT_TRUE(CommandRouter::Instance().Execute(k.command));
        CSegArray& segs = document.GetSegArray();
        // Stops the test on a wrong count, because the loop below indexes order and boxes by list
        // position.
        ASSERT_EQ(segs.GetSize(), static_cast<int>(k.order.size()));
        std::string selected;
        for (int i = 0; i < segs.GetSize(); ++i) {
            CSeg* seg = segs.GetAt(i);
            const char token = k.order[static_cast<size_t>(i)];
            const std::string where = std::string("at ") + std::to_string(i);
            if (token == '#' || token == ')') {
                EXPECT_EQ(seg->m_kind, token == '#' ? SEG_GLYPH : SEG_GROUP) << where;
                // The replaced blocks are still alive, as Undo has to bring them back, so a new
                // block cannot have the address of an old one. Only top-level blocks are in
                // before, so a child released by Ungroup counts as new here.
                EXPECT_EQ(std::find(before.begin(), before.end(), seg), before.end()) << where;
            } else {
                const auto at = std::find_if(k.blocks.begin(), k.blocks.end(),
                    [token](const Block& block) { return block.label == token; });
                // A kept block must be the same object, not an equal copy. before runs parallel to
                // k.blocks, so the label's position there finds its pointer.
                EXPECT_EQ(seg, before[static_cast<size_t>(at - k.blocks.begin())]) << where;
            }
            ExpectBox(seg->m_box, k.boxes[static_cast<size_t>(i)], where);
            selected += seg->m_selected ? '1' : '0';
        }
        EXPECT_EQ(selected, k.selected);
        // The tracker keeps its own count beside the flags on the blocks, and the two must agree.
        EXPECT_EQ(static_cast<int>(view.m_segTracker.m_selectedCount),
            static_cast<int>(std::count(k.selected.begin(), k.selected.end(), '1')));
        // However many blocks a command touches, the user gets one step. It must be there before
        // Undo is run below.
        ASSERT_EQ(view.GetUndoStack().GetSize(), k.steps);
        if (k.steps == 0)
            continue;

        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
        EXPECT_EQ(Records(document), bytes);
        ASSERT_EQ(segs.GetSize(), static_cast<int>(before.size()));
        // Equal bytes could also come from rebuilt copies; this shows that the original blocks are
        // back at their indexes.
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(segs.GetAt(static_cast<int>(i)), before[i]) << "after Undo at " << i;
    }
    view.m_segTracker.DeselectAll(nullptr, true);
    view.GetUndoStack().RemoveAll();
}

// Separate keeps what the outline looked like: a red, filled outline gives red, filled pieces.
TEST_F(ArrangeCommandsTest, SeparatedPiecesKeepTheColourAndTheFill)
{
    constexpr uint32_t kRed = 0xFF0000;
    CGlyphSeg* pair = NewTurnedPair();
    pair->m_color = kRed;
    // Assigns the whole flag word, so it is done before the block is added and selected.
    pair->m_stateFlags = SEG_FLAG_FILLED;
    Add(pair, true);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_SEPARATE));
    CSegArray& segs = document.GetSegArray();
    ASSERT_EQ(segs.GetSize(), 2);
    for (int i = 0; i < segs.GetSize(); ++i) {
        auto* piece = static_cast<CGlyphSeg*>(segs.GetAt(i));
        ASSERT_EQ(piece->m_kind, SEG_GLYPH);
        EXPECT_EQ(piece->m_color, kRed) << i;
        // Masked, so other state flags on the pieces don't matter.
        EXPECT_EQ(piece->m_stateFlags & SEG_FLAG_FILLED, SEG_FLAG_FILLED) << i;
    }
    view.m_segTracker.DeselectAll(nullptr, true);
    view.GetUndoStack().RemoveAll();
}

// The group's children keep the list order; Undo puts them back at their indexes.
TEST_F(ArrangeCommandsTest, GroupKeepsTheChildrenInListOrder)
{
    std::vector<CSeg*> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back(Add(NewSquare(CFloatRect(i, 0, i + 1, 1)), i == 1 || i == 4 || i == 6));
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_GROUP));
    // Three of the ten blocks leave the list, so seven remain at 0 to 6 and the group comes last,
    // at 7.
    auto* group = static_cast<CGroupSeg*>(document.GetSegAt(7));
    ASSERT_EQ(group->m_kind, SEG_GROUP);
    ASSERT_EQ(group->GetChildCount(), 3);
    // The children are the original blocks, moved into the group and not copied.
    EXPECT_EQ(group->GetChild(0), blocks[1]);
    EXPECT_EQ(group->GetChild(1), blocks[4]);
    EXPECT_EQ(group->GetChild(2), blocks[6]);
}

// The group Ungroup takes out is freed alone, its children staying in the document: when its
// step is dropped, and at once when nothing records.
TEST_F(ArrangeCommandsTest, UngroupFreesTheGroupAlone)
{
    for (bool recording : { true, false }) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        view.m_segTracker.DeselectAll(nullptr, true);
        document.GetSegArray().DeleteAll();
        bool deleted = false;
        auto* group = new WatchedGroup(&deleted);
        // The group gets no matrix here, so the children's boxes are expected back unchanged.
        group->AddChild(NewSquare(CFloatRect(0, 0, 10, 10)));
        group->AddChild(NewSquare(CFloatRect(20, 0, 30, 10)));
        Add(group, true);
        if (!recording)
            view.GetUndoStack().DisableRecord();
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_UNGROUP));
        view.GetUndoStack().EnableRecord();
        // When recording, the step still holds the group and dropping it frees the group;
        // otherwise the group is already gone by now.
        view.GetUndoStack().RemoveAll();
        EXPECT_TRUE(deleted);
        ASSERT_EQ(document.GetSegArray().GetSize(), 2);
        // Reading the child's box after the group is gone shows that the child was not freed with
        // it.
        ExpectBox(document.GetSegAt(1)->m_box, CFloatRect(20, 0, 30, 10), "second child");
    }
}
