// Undoing typing and deleting: the block's record comes back byte for byte, and no character
// is freed while a record still names it (run under the sanitizers too).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "TextSegTypingSupport.h"
#include "text/TextUndoRecords.h"

namespace {

// Steps: 'T' types the next character of the text, 'D' the Delete command, '<' the caret to
// the start, 'S' selects the second and third characters, 'U' undoes.
struct UndoCase {
    const char* what;
    const char* start; // typed and settled first; its record is the one to come back
    const char* steps;
    const char* typed;
};

// The offset of the first byte that differs, -1 when none does (a shorter record differs at
// its end).
int FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return static_cast<int>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<int>(n);
}

TEST(TextSegTypingUndoTest, UndoRestoresTheRecordBytes)
{
    const UndoCase cases[] = {
        { "type, undo", "AB", "TU", "C" },
        { "type three, undo three", "AB", "TTTUUU", "CDE" },
        { "type, delete it from before, undo both", "AB", "T<DUU", "C" },
        { "delete a started character, undo", "AB", "<DU", "" },
        { "type, caret home, delete, undo, undo", "AB", "TT<DUUU", "CD" },
        { "delete a selection, undo", "ABCD", "SDU", "" },
        { "type, delete a selection, undo all", "ABCD", "TSDUU", "E" },
    };
    for (const UndoCase& c : cases) {
        TypingFixture f;
        f.Type(c.start);
        f.Settle();
        const int steps = f.view.GetUndoStack().GetSize();
        const std::vector<uint8_t> before = f.Record();
        const std::string startText = TextOf(f.seg);
        std::string typed = c.typed;
        for (const char* s = c.steps; *s; ++s) {
            switch (*s) {
            case 'T':
                f.Type(typed.substr(0, 1));
                typed.erase(0, 1);
                break;
            case 'D': f.Delete(); break;
            case '<': f.seg.PlaceCaret(nullptr, 0, 1); break;
            case 'S': f.seg.SelectRange(1, 2); break;
            case 'U': EXPECT_TRUE(f.Undo()) << c.what; break;
            }
            f.Settle();
        }
        EXPECT_EQ(TextOf(f.seg), startText) << c.what;
        EXPECT_EQ(f.view.GetUndoStack().GetSize(), steps) << c.what;
        // Deleted characters come back selected, as they went; leaving text mode forgets that.
        EXPECT_TRUE(f.seg.LeaveTextMode(&f.view)) << c.what;
        EXPECT_EQ(FirstDifference(f.Record(), before), -1) << c.what;
    }
}

// The Delete command of a single character used to leave no record while the character's
// insert record still named it: undoing both freed it twice.
TEST(TextSegTypingUndoTest, DeletedTypedCharacterComesBackBeforeItsInsertIsUndone)
{
    TypingFixture f;
    f.Type("A");
    f.Settle();
    f.seg.PlaceCaret(nullptr, 0, 1);
    f.Delete();
    EXPECT_EQ(TextOf(f.seg), "");
    EXPECT_EQ(f.view.GetUndoStack().GetSize(), 2) << "the delete is a step of its own";
    ASSERT_TRUE(f.Undo());
    EXPECT_EQ(TextOf(f.seg), "A");
    EXPECT_EQ(f.seg.m_caretIndex, 0);
    EXPECT_EQ(f.seg.m_caretSide, 1);
    ASSERT_TRUE(f.Undo());
    EXPECT_EQ(TextOf(f.seg), "");
}

// Deleted outside any step, the character is kept behind the records that name it.
TEST(TextSegTypingUndoTest, DeleteOutsideAStepKeepsTheCharacterForOlderRecords)
{
    TypingFixture f;
    f.Type("AB");
    f.Settle();
    f.seg.PlaceCaret(nullptr, 1, 1);
    f.seg.TextDelete(&f.view);
    EXPECT_EQ(TextOf(f.seg), "A");
    EXPECT_EQ(f.view.GetUndoStack().GetSize(), 2);
    // The newest step, which inserted 'B', now also holds it: undone first, it puts 'B' back
    // for the insert record to take out and free.
    ASSERT_TRUE(f.view.GetUndoStack().GetStep(-1));
    EXPECT_EQ(f.view.GetUndoStack().GetStep(-1)->GetSize(), 3);
    ASSERT_TRUE(f.Undo());
    EXPECT_EQ(TextOf(f.seg), "A");
    ASSERT_TRUE(f.Undo());
    EXPECT_EQ(TextOf(f.seg), "");
}

// Undoing a typed character lays the text out at once: the view stops its timers once nothing
// is edited, and a relayout left waiting for them kept the block from leaving text mode.
TEST(TextSegTypingUndoTest, UndoOfTypingRelayoutsWithoutTheTimer)
{
    const struct {
        const char* what;
        bool settleFirst;
    } cases[] = { { "after the relayout ran", true }, { "while a relayout is pending", false } };
    for (const auto& c : cases) {
        TypingFixture f;
        f.Type("AB");
        f.Settle();
        const std::vector<uint8_t> before = f.Record();
        f.Type("C");
        if (c.settleFirst)
            f.Settle();
        f.timers.running = false;
        ASSERT_TRUE(f.Undo()) << c.what;
        EXPECT_EQ(f.seg.m_relayoutAnchor, -1) << c.what;
        EXPECT_EQ(f.Record(), before) << c.what;
        EXPECT_EQ(f.seg.m_caretIndex, 1) << c.what;
        EXPECT_EQ(f.seg.m_caretSide, 0) << c.what;
        EXPECT_TRUE(f.seg.LeaveTextMode(&f.view)) << c.what;
    }
}

// The record as it stands, bounds and all: nothing is fitted to the characters first.
std::vector<uint8_t> RawRecord(CTextSeg& seg)
{
    MemoryHandle out;
    const uint32_t length = seg.WriteRecord(out);
    return length ? std::vector<uint8_t>(out->Data(), out->Data() + length) : std::vector<uint8_t> {};
}

// Leaving text mode fits the text frame and the layout box to the characters. Undoing typed
// characters afterwards used to leave both fitted to characters no longer there (and an emptied
// text kept the box of its last character and the gap items of its first).
TEST(TextSegTypingUndoTest, UndoGivesTheFrameAndLayoutBoxBack)
{
    const struct {
        const char* what;
        const char* start; // typed and settled first: the record to come back
        const char* more; // typed, then undone one step each
        float gaps; // default line and box gaps
        bool leave; // text mode left before the undo
    } cases[] = {
        { "one more, in text mode", "A", "B", 0, false },
        { "one more, text mode left", "A", "B", 0, true },
        { "two more, text mode left", "AB", "CD", 0, true },
        { "into an empty text, text mode left", "", "AB", 0, true },
        { "into an empty text with gap items", "", "A", 2, true },
    };
    for (const auto& c : cases) {
        TypingFixture f;
        g_DefaultTextAttr.m_LineGap = c.gaps;
        g_DefaultTextAttr.m_CharGap = c.gaps;
        f.Type(c.start);
        f.Settle();
        const std::vector<uint8_t> before = RawRecord(f.seg);
        f.Type(c.more);
        f.Settle();
        if (c.leave)
            ASSERT_TRUE(f.seg.LeaveTextMode(&f.view)) << c.what;
        for (const char* m = c.more; *m; ++m)
            ASSERT_TRUE(f.Undo()) << c.what;
        EXPECT_EQ(FirstDifference(RawRecord(f.seg), before), -1) << c.what;
    }
}

TEST(TextSegTypingUndoTest, AttributeAndLayoutRecordsWriteBack)
{
    TypingFixture f;
    f.Type("AB");
    f.Settle();
    const std::vector<uint8_t> before = f.Record();
    auto* a = static_cast<CCharBox*>(f.seg.Boxes()[0]);
    CUndoStack& stack = f.view.GetUndoStack();
    SetActiveDesignViewServices(&f.view);
    stack.BeginUndoStep();
    f.seg.SetCharRangeFlag(0, 9, CHAR_FILLED, CHAR_FILLED | CHAR_FIT_MASK);
    stack.AppendUndoItem(new CUndoCharAttr(&f.seg, a, true));
    a->m_Width = 30;
    a->m_Angle = 15;
    a->m_FontId = 7;
    stack.AppendUndoItem(new CUndoLayoutFlags(&f.seg));
    f.seg.GetLayout()->SetFlags(static_cast<uint16_t>(f.seg.GetLayout()->GetFlags() ^ 1));
    stack.EndUndoStep();
    SetActiveDesignViewServices(nullptr);
    EXPECT_NE(f.Record(), before);
    ASSERT_TRUE(f.Undo());
    // The character measures itself again in its old size.
    f.seg.Relayout(&f.view, 0);
    EXPECT_EQ(f.Record(), before);
}

} // namespace
