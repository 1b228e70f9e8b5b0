// Typing into a Text block: characters and byte pairs to character items, the caret's snapping,
// selection, deleting and the relayout after a pause.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BoxTestSupport.h"
#include "TextSegTypingSupport.h"
#include "model/DesignView.h"
#include "platform/CodePage.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"
#include "text/TextSegTimer.h"

namespace {

struct TypingCase {
    const char* what;
    uint8_t keyboardCharset;
    std::vector<uint32_t> codes;
    std::vector<std::pair<int, uint16_t>> items; // character set, code
    // The first byte of a pair still waiting for its second after the last code, or 0 when none
    // waits.
    uint8_t pendingLead;
};

TEST(TextSegTypingTest, CodesOfTheKeyboardCharsetBecomeCharacters)
{
    // Codes above 255 are taken as whole characters, while bytes are paired as lead * 256 + trail,
    // so 0xB0 and 0xA1 give 0xB0A1. The stored set can differ from the keyboard's: a single byte
    // under 128 or 134 is stored with set 0, and 0xA1A3 goes to the symbol set.
    const TypingCase cases[] = {
        { "Latin letter", 0, { 'A' }, { { 0, 'A' } }, 0 },
        { "control codes are ignored, CR is a line end", 0, { 9, 8, 13, 27 }, { { 0, 13 } }, 0 },
        { "GB2312 byte pair", 134, { 0xB0, 0xA1 }, { { 134, 0xB0A1 } }, 0 },
        { "GB2312 whole code from the input method", 134, { 0xB0A1 }, { { 134, 0xB0A1 } }, 0 },
        { "GB2312 symbol row", 134, { 0xA1, 0xA3 }, { { kGbSymbolCharset, 0xA1A3 } }, 0 },
        { "lead byte alone waits", 134, { 0xB0 }, {}, 0xB0 },
        { "single byte under Shift-JIS takes the second set", 128, { 65 }, { { 0, 65 } }, 0 },
        { "BIG5 pair then Latin", 136, { 0xA4, 0xA4, 'x' }, { { 136, 0xA4A4 }, { 0, 'x' } }, 0 },
        { "Cyrillic", 204, { 0xC0 }, { { 204, 0xC0 } }, 0 },
        { "Greek keeps its set", 161, { 0xC1 }, { { 161, 0xC1 } }, 0 },
        // A lead byte followed by a single-byte character is dropped: the next byte starts a
        // pair of its own instead of completing one with the stale lead.
        { "lone lead byte before a Latin letter", 134, { 0xB0, 'A', 0xA1 }, { { 0, 'A' } }, 0xA1 },
        { "lone lead byte before CR", 134, { 0xB0, 13, 0xB0, 0xA1 }, { { 0, 13 }, { 134, 0xB0A1 } }, 0 },
        { "input-method code clears a pending lead", 134, { 0xB0, 0xD6D0, 0xB0, 0xA1 },
            { { 134, 0xD6D0 }, { 134, 0xB0A1 } }, 0 },
    };
    for (const TypingCase& c : cases) {
        TypingFixture f;
        // The fixture starts with keyboard set 0, so the case's set has to be in place before the
        // first code is sent.
        f.view.m_keyboardCharset = c.keyboardCharset;
        for (const uint32_t code : c.codes)
            f.seg.OnEditChar(&f.view, code, 0);
        EXPECT_EQ(CharsOf(f.seg), c.items) << c.what;
        EXPECT_EQ(f.seg.m_pendingLead, c.pendingLead) << c.what;
    }
}

// The byte pairs a keyboard of each double-byte set sends, as the code pages give them.
TEST(TextSegTypingTest, CodePagePairsBecomeOneCharacter)
{
    const struct {
        uint8_t charset;
        char32_t ch;
        uint16_t code;
    } cases[] = {
        { 134, U'中', 0xD6D0 },
        { 134, U'啊', 0xB0A1 },
        { 136, U'中', 0xA4A4 },
        { 128, U'日', 0x93FA },
        { 129, U'한', 0xC7D1 },
    };
    for (const auto& c : cases) {
        // This ties the table to the code page conversion, so that the bytes sent below are those
        // the conversion gives for the character.
        EXPECT_EQ(UnicodeToCharCode(CodePageFromCharset(c.charset), c.ch), c.code) << c.code;
        TypingFixture f;
        f.view.m_keyboardCharset = c.charset;
        // The lead byte adds nothing yet and returns false; the trail byte completes the character
        // and returns true. For 0xD6D0 these are 0xD6 and then 0xD0.
        EXPECT_FALSE(f.seg.OnEditChar(&f.view, c.code >> 8, 0)) << c.code;
        EXPECT_TRUE(f.seg.OnEditChar(&f.view, c.code & 0xFF, 0)) << c.code;
        const std::vector<std::pair<int, uint16_t>> one { { c.charset, c.code } };
        EXPECT_EQ(CharsOf(f.seg), one);
    }
}

TEST(TextSegTypingTest, FirstCharacterComesAfterTheDefaultGaps)
{
    TypingFixture f;
    // The fixture resets the shared defaults, which then give no gap items, so the gaps are set
    // after it is built. Its destructor puts the saved defaults back.
    g_DefaultTextAttr.m_LineGap = 2;
    g_DefaultTextAttr.m_CharGap = 1;
    f.seg.OnEditChar(&f.view, 'A', 0);
    ASSERT_EQ(f.seg.Boxes().GetSize(), 3);
    EXPECT_EQ(static_cast<CCtrlBox*>(f.seg.Boxes()[0])->m_Code, CTRL_LINE_GAP);
    EXPECT_EQ(static_cast<CCtrlBox*>(f.seg.Boxes()[0])->GetGap(), 2);
    EXPECT_EQ(static_cast<CCtrlBox*>(f.seg.Boxes()[1])->m_Code, CTRL_CHAR_GAP);
    // The caret counts items and not characters: the line gap is 0, the character gap 1 and the
    // letter 2. Side 0 is after the item, side 1 before it.
    EXPECT_EQ(f.seg.m_caretIndex, 2);
    EXPECT_EQ(f.seg.m_caretSide, 0);
}

// Under a scaled or turned block a typed character still shows at the default size (10 x 10).
TEST(TextSegTypingTest, TypedSizeFollowsTheBlockMatrix)
{
    // The stored size is the default size divided by the block's scale along each axis: 10 / 2 = 5
    // and 10 / 3 for the second case. In the last case the diagonal of the matrix is 0 and the
    // scale of 4 sits in the other two elements, giving 10 / 4 = 2.5. Moving the block has no
    // effect.
    const struct {
        const char* what;
        CMatrix matrix;
        float width, height;
    } cases[] = {
        { "identity", CMatrix(), 10, 10 },
        { "scaled 2 x 3 and moved", CMatrix(2, 0, 0, 3, 40, 7), 5, 10.0f / 3 },
        { "turned a quarter", CMatrix(0, 1, -1, 0, 0, 0), 10, 10 },
        { "turned and scaled by 4", CMatrix(0, 4, -4, 0, 5, 5), 2.5f, 2.5f },
    };
    for (const auto& c : cases) {
        TypingFixture f;
        f.seg.m_matrix = c.matrix;
        f.Type("A");
        ASSERT_EQ(f.seg.Boxes().GetSize(), 1) << c.what;
        const auto* item = static_cast<const CCharBox*>(f.seg.Boxes()[0]);
        EXPECT_NEAR(item->m_Width, c.width, 1e-4) << c.what;
        EXPECT_NEAR(item->m_Height, c.height, 1e-4) << c.what;
    }
}

TEST(TextSegTypingTest, TypingGoesInAtTheCaret)
{
    TypingFixture f;
    f.Type("AC");
    // Index 1 with side 1 is just before the C, so the B takes index 1 and pushes the C to 2. The
    // caret then stands after the B.
    f.seg.PlaceCaret(nullptr, 1, 1);
    f.Type("B");
    EXPECT_EQ(TextOf(f.seg), "ABC");
    EXPECT_EQ(f.seg.m_caretIndex, 1);
    EXPECT_EQ(f.seg.m_caretSide, 0);
}

TEST(TextSegTypingTest, CaretSnapsToACharacter)
{
    // Items: control, 'A', control, 'B', control.
    const struct {
        const char* what;
        bool empty;
        int index, side;
        int snappedIndex, snappedSide;
    } cases[] = {
        { "none finds the first character", false, -1, 0, 1, 1 },
        { "past the end: after the last", false, 9, 1, 3, 0 },
        { "a character keeps its side", false, 3, 0, 3, 0 },
        { "a control: the next character", false, 2, 0, 3, 1 },
        { "a trailing control: after the previous", false, 4, 1, 3, 0 },
        { "empty text: no caret", true, 0, 0, -1, 1 },
    };
    for (const auto& c : cases) {
        CTextSeg seg;
        if (!c.empty) {
            seg.Boxes().Add(MakeCtrl(CTRL_LINE_GAP).release());
            seg.Boxes().Add(MakeChar(0, 'A', 5, 5, 1).release());
            seg.Boxes().Add(MakeCtrl(CTRL_CHAR_GAP).release());
            seg.Boxes().Add(MakeChar(0, 'B', 5, 5, 1).release());
            seg.Boxes().Add(MakeCtrl(CTRL_LINE_GAP).release());
        }
        // SetCaret takes both by reference and writes the snapped place back, so they must be
        // variables. The same place is stored in the block.
        int index = c.index, side = c.side;
        seg.SetCaret(index, side);
        EXPECT_EQ(index, c.snappedIndex) << c.what;
        EXPECT_EQ(side, c.snappedSide) << c.what;
        EXPECT_EQ(seg.m_caretIndex, c.snappedIndex) << c.what;
        EXPECT_EQ(seg.m_caretSide, c.snappedSide) << c.what;
    }
}

TEST(TextSegTypingTest, DeleteCommand)
{
    // A selection is deleted in preference to the character at the caret. Afterwards the caret
    // goes before whatever moved into the gap, or after the last character when nothing did:
    // cutting 1 to 2 from ABCD leaves it before the D at index 1, cutting 2 to 3 leaves it after
    // the B.
    const struct {
        const char* what;
        const char* text;
        int caret, side;
        int selectFrom, selectTo; // -1: nothing selected
        const char* left;
        int caretAfter, sideAfter;
    } cases[] = {
        { "after the only character: nothing follows", "A", 0, 0, -1, -1, "A", 0, 0 },
        { "before the only character: deleted", "A", 0, 1, -1, -1, "", -1, 1 },
        { "after a character: the next one goes", "ABC", 1, 0, -1, -1, "AB", 1, 0 },
        { "before a character: it goes", "ABC", 0, 1, -1, -1, "BC", 0, 1 },
        { "after the last of several", "ABC", 2, 0, -1, -1, "ABC", 2, 0 },
        { "a selection at the start", "ABCD", 3, 0, 0, 1, "CD", 0, 1 },
        { "a selection inside", "ABCD", 3, 0, 1, 2, "AD", 1, 1 },
        { "a selection at the end", "ABCD", 0, 1, 2, 3, "AB", 1, 0 },
    };
    for (const auto& c : cases) {
        TypingFixture f;
        f.Type(c.text);
        // The relayout from typing is run first, so that the deletion starts from a block with
        // nothing pending.
        f.Settle();
        f.seg.PlaceCaret(nullptr, c.caret, c.side);
        if (c.selectFrom >= 0)
            f.seg.SelectRange(c.selectFrom, c.selectTo);
        f.Delete();
        EXPECT_EQ(TextOf(f.seg), c.left) << c.what;
        EXPECT_EQ(f.seg.m_caretIndex, c.caretAfter) << c.what;
        EXPECT_EQ(f.seg.m_caretSide, c.sideAfter) << c.what;
    }
}

TEST(TextSegTypingTest, SelectionSkipsControlsAndCountsNoLineEnds)
{
    CTextSeg seg;
    seg.Boxes().Add(MakeChar(0, 'A', 5, 5, 1).release());
    seg.Boxes().Add(MakeCtrl(CTRL_CHAR_GAP).release());
    seg.Boxes().Add(MakeChar(0, 13, 5, 5, 1).release());
    seg.Boxes().Add(MakeChar(0, 'B', 5, 5, 1).release());
    seg.Boxes().Add(MakeChar(0, 'C', 5, 5, 1).release());
    // The ends come in reverse order and one lies below zero; the result is the range 0 to 3. The
    // line end at 2 is selected but not counted, which leaves A and B as the two.
    seg.SelectRange(3, -5);
    EXPECT_EQ(seg.m_selectedCount, 2);
    EXPECT_FALSE(seg.Boxes()[1]->IsSelected());
    int first = 0, last = 0;
    EXPECT_EQ(seg.GetFirstSelectedBox(first), seg.Boxes()[0]);
    EXPECT_EQ(seg.GetLastSelectedBox(last), seg.Boxes()[3]);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);

    OwnedBoxArray copy = seg.CopySelection();
    ASSERT_TRUE(copy);
    // A, the line end and B are taken. The gap control between them is not selected, so it stays
    // behind.
    EXPECT_EQ(copy->GetSize(), 3);
    EXPECT_EQ(seg.Boxes().GetSize(), 5);

    int lowest = -1;
    // The cut reports the lowest index it took from. The gap control and the C remain, and with
    // the selection gone a further copy or cut returns nothing.
    OwnedBoxArray cut = seg.CutSelection(nullptr, lowest);
    ASSERT_TRUE(cut);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(BlobOf(*cut), BlobOf(*copy)) << "cut and copy keep text order";
    EXPECT_EQ(seg.Boxes().GetSize(), 2);
    EXPECT_FALSE(seg.CopySelection());
    EXPECT_FALSE(seg.CutSelection(nullptr, lowest));
}

TEST(TextSegTypingTest, OneRelayoutOnTheFourthTickAfterTypingStops)
{
    TypingFixture f;
    auto owned = std::make_unique<CountingLayout>();
    CountingLayout* layout = owned.get();
    f.seg.SetLayout(std::move(owned));
    for (const char ch : std::string("Sign")) {
        f.Type(std::string(1, ch));
        // Three ticks after each letter are one short of a relayout, and the next letter starts
        // the count again. Twelve ticks therefore pass without a reflow while the one timer keeps
        // running.
        for (int i = 0; i < kRelayoutTicks - 1; ++i)
            f.timers.Tick(&f.view, f.seg);
    }
    EXPECT_TRUE(layout->reflows.empty());
    EXPECT_EQ(f.timers.starts, 1);
    f.timers.Tick(&f.view, f.seg);
    // The four letters went in at 0 to 3, and the reflow starts from the lowest of them.
    EXPECT_EQ(layout->reflows, std::vector<int> { 0 });
    for (int i = 0; i < 2 * kRelayoutTicks; ++i)
        f.timers.Tick(&f.view, f.seg);
    EXPECT_EQ(layout->reflows.size(), 1u);

    // Typing before earlier text relayouts from there.
    f.seg.PlaceCaret(nullptr, 3, 0);
    f.Type("s");
    f.seg.PlaceCaret(nullptr, 1, 1);
    // The s went in at index 4 and the x goes in at 1, both before a relayout could run, so a
    // single reflow from 1 covers them.
    f.Type("x");
    for (int i = 0; i < kRelayoutTicks; ++i)
        f.timers.Tick(&f.view, f.seg);
    EXPECT_EQ(layout->reflows, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(TextOf(f.seg), "Sxigns");
}

TEST(TextSegTypingTest, LeavingIsRefusedWhileARelayoutIsPending)
{
    TypingFixture f;
    f.Type("AB");
    // A refused call changes nothing: the block stays in text mode and the caret stays after the
    // B.
    EXPECT_FALSE(f.seg.LeaveTextMode(nullptr));
    EXPECT_EQ(f.seg.m_editMode, SEG_MODE_TEXT);
    EXPECT_EQ(f.seg.m_caretIndex, 1);
    f.Settle();
    EXPECT_TRUE(f.seg.LeaveTextMode(&f.view));
    EXPECT_EQ(f.seg.m_editMode, 0u);
    EXPECT_EQ(f.seg.m_caretIndex, -1);
}

TEST(TextSegTypingTest, DragSelectsOnlyPastThreePixels)
{
    TypingFixture f;
    f.Type("ABCD");
    f.Settle();
    // The boxes are read after Settle because the relayout gives the characters their places, and
    // the mouse positions below are worked out from them.
    const CFloatRect a = static_cast<CCharBox*>(f.seg.Boxes()[0])->m_Box;
    const CFloatRect c = static_cast<CCharBox*>(f.seg.Boxes()[2])->m_Box;
    ASSERT_GT(a.right, a.left);
    const float y = (a.top + a.bottom) / 2;
    // A quarter of the way into the A is clearly inside it and leaves the drag to the C longer
    // than the three pixels needed.
    const float x = a.left + (a.right - a.left) / 4;
    ASSERT_TRUE(f.seg.TextButtonDown(&f.view, 1, x, y));
    EXPECT_EQ(f.seg.m_caretIndex, 0);
    // The view's scale is one page unit per pixel here.
    EXPECT_TRUE(f.seg.TextMouseMove(&f.view, 1, x + 2, y));
    int first = -1;
    EXPECT_FALSE(f.seg.GetFirstSelectedBox(first));
    const float cx = (c.left + c.right) / 2;
    ASSERT_GT(cx - x, 3);
    // The drag selects from the character pressed on to the one under the mouse, both included, so
    // A to C are items 0 to 2 and the D stays out. The caret follows the mouse to item 2.
    EXPECT_TRUE(f.seg.TextMouseMove(&f.view, 1, cx, y));
    int last = -1;
    f.seg.GetFirstSelectedBox(first);
    f.seg.GetLastSelectedBox(last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(f.seg.m_caretIndex, 2);
    EXPECT_FALSE(f.seg.TextMouseMove(&f.view, 0, cx, y)) << "no button, no drag";
}

} // namespace
